// The terminal side of the command: messages, questions and passphrases. Everything the user
// reads goes to standard error, so that standard output carries only a listing. Without a
// terminal every answer is one line of standard input, which is how the tests drive us.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pgpcmd::console {

bool stdinIsTerminal();
bool stderrIsTerminal();
// The columns of the terminal on standard error; 0 when there is none.
int terminalWidth();

// One line to standard error, laid out to the terminal's width. Like everything written
// here it starts on a line of its own, after a progress bar or an unanswered question.
void say(const QString &text);
// Text without a line end, flushed: the start of an answer line.
void prompt(const QString &text);
// Ends a line left open by a bar or a question that got no answer.
void endLine();
// The terminal window's title (an xterm escape sequence), the text in it neutralised.
void setWindowTitle(const QString &title);

// One line of standard input without its line end (LF or CR LF); nullopt at end of input.
std::optional<QByteArray> readLine();
// A passphrase: on a terminal typed with echo off; else one line of standard input.
// nullopt when the input ended.
std::optional<QByteArray> readSecret(const QString &promptText);
// Typed characters stay unseen for the whole run, also while a long file goes through, as
// the classic tool had it; only answers meant to be seen are echoed while they are typed.
// No-ops without a terminal. endQuietRun puts the terminal back as it was.
void beginQuietRun();
void endQuietRun();
// The question, then one line of standard input, echoed while it is typed.
std::optional<QByteArray> readVisibleLine(const QString &question);
// The question, then the answer as typed, trimmed; empty when the input ended.
QString readAnswer(const QString &question);

// A yes/no question whose default is No: only "s", "sim", "y" or "yes" mean Yes.
bool askYesNo(const QString &question);

// On a terminal, "Pressione Enter para fechar." and wait, so the window that runs us does not
// close before the user has read the outcome.
void holdWindow();

// Wipe a secret before its memory goes back: the whole buffer, in place, also when other
// QByteArrays share it (they hold the same secret and are wiped with it).
void wipe(QByteArray &secret);

// No core dump of this process, and no reading of its memory by other processes.
void keepSecretsOutOfDumps();

// On interrupt, hangup or termination: put the terminal's echo back and remove the file being
// written, then die of the same signal. Install once at start.
void installInterruptCleanup();
// The temporary file to remove if we are killed (empty: none). Kept in a fixed buffer
// because the signal handler may not allocate.
void setPendingFile(const QByteArray &hostPath);

// While a HeldInterruptions lives, an interrupt, hangup or termination is kept for later:
// work that must not be cut between two of its steps (a key pair made in two) ends them, and
// its own failure path cleans up, before the command dies of the signal at the end of the
// scope. A gpg in the same terminal gets the signal too, so the step under way ends soon.
class HeldInterruptions
{
public:
    HeldInterruptions();
    ~HeldInterruptions();
    HeldInterruptions(const HeldInterruptions &) = delete;
    HeldInterruptions &operator=(const HeldInterruptions &) = delete;
    // Whether a signal came since the scope began.
    static bool arrived();
};

// The bar's text at percent, width characters between its brackets: "[####....]  45%".
QByteArray barText(int percent, int width);
// The bar's width for a terminal so many columns wide (0: unknown), so that it fits a line.
int barWidth(int terminalColumns);

// A bar on standard error while a long file goes through; silent without a terminal. It
// shows at most 99% until complete() says the work is done.
class ProgressBar
{
public:
    explicit ProgressBar(qint64 total);
    ~ProgressBar();
    void update(qint64 done);
    void complete();
    void finish();
    // Whether the bar is on the terminal at all (a long file, a terminal to show it on).
    bool shown() const { return enabled_; }

private:
    void draw(int percent);

    qint64 total_;
    int shown_ = -1;
    bool enabled_;
    int width_;
};

} // namespace pgpcmd::console
