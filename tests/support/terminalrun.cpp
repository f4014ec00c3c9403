/*
 * Runs a command on a pseudo-terminal made by forkpty and gathers what it writes in m_seen. start
 * comes first; waitFor then reads the master side on demand, type writes to it, and finish drains
 * it before reaping the child. finish sets m_pid to -1 and closeTerminal does the same to
 * m_master, so the destructor neither kills a reaped process nor closes a descriptor twice.
 */
#include "tests/support/terminalrun.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavtest {

TerminalRun::~TerminalRun()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0)
        ::close(m_master);
}

bool TerminalRun::start(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                        const QString &cwd, unsigned short columns)
{
    QList<QByteArray> argv{QFile::encodeName(program)};
    for (const QString &a : args)
        argv << a.toUtf8();
    QList<QByteArray> envp;
    for (const QString &entry : env.toStringList())
        envp << entry.toUtf8();
    // execve takes null-terminated arrays of pointers. These point into argv and envp, which must
    // stay unchanged until the fork.
    std::vector<char *> av, ev;
    for (QByteArray &a : argv)
        av.push_back(a.data());
    av.push_back(nullptr);
    for (QByteArray &e : envp)
        ev.push_back(e.data());
    ev.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(cwd);
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = columns;
    m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid == 0) {
        if (::chdir(dir.constData()) == 0)
            ::execve(av[0], av.data(), ev.data());
        ::_exit(127);
    }
    return m_pid > 0;
}

bool TerminalRun::waitFor(const QByteArray &text, qsizetype from)
{
    while (m_seen.indexOf(text, from) < 0) {
        if (m_master < 0)
            return false;
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 120000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Linux reports an error on the master once the command's side is closed, so an error ends
        // the run as end of file does.
        if (n <= 0)
            return false;
        m_seen.append(buffer, n);
    }
    return true;
}

bool TerminalRun::type(const QByteArray &keys)
{
    return m_master >= 0 && ::write(m_master, keys.constData(), size_t(keys.size())) == keys.size();
}

void TerminalRun::closeTerminal()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

int TerminalRun::finish()
{
    while (waitFor("\x01never")) {
    }
    const pid_t pid = m_pid;
    m_pid = -1;
    if (pid <= 0 || ::waitpid(pid, &m_status, 0) != pid)
        return -1;
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

} // namespace tavtest
