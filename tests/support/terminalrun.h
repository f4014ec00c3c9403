// A command on a pseudo-terminal, as the program's terminal window runs the tool: what it
// writes as the terminal receives it, keys typed to it, and the window closed under it.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tavtest {

class TerminalRun
{
public:
    TerminalRun() = default;
    ~TerminalRun();
    TerminalRun(const TerminalRun &) = delete;
    TerminalRun &operator=(const TerminalRun &) = delete;

    // program with args, in cwd, on a terminal of 24 lines and columns columns; it leads a
    // session of its own, as in a terminal window.
    bool start(const QString &program, const QStringList &args, const QProcessEnvironment &env,
               const QString &cwd, unsigned short columns = 80);

    // Reads until text stands in the output after position from; false if the run ends first
    // or shows nothing for two minutes.
    bool waitFor(const QByteArray &text, qsizetype from = 0);

    // Keys typed at the terminal; false when not all of them could be.
    bool type(const QByteArray &keys);

    // The window closed: the terminal hangs up, and the command's session gets SIGHUP.
    void closeTerminal();

    // Reads to the end and waits: the exit status, or -1 when a signal ended it.
    int finish();
    // The raw wait status once finished (WIFSIGNALED and the like).
    int waitStatus() const { return m_status; }

    pid_t pid() const { return m_pid; }
    const QByteArray &seen() const { return m_seen; }

private:
    pid_t m_pid = -1;
    int m_master = -1;
    int m_status = 0;
    QByteArray m_seen;
};

} // namespace tavtest
