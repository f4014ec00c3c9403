#include "pgp/terminal/console.h"

#include "pgp/terminal/terminaltext.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace pgpcmd::console {
namespace {

// The handler reads these, so they are plain storage set before the moment they matter.
char g_pendingFile[4096];
volatile sig_atomic_t g_echoOff = 0;
struct termios g_savedTerminal;
// Between beginQuietRun and endQuietRun: the terminal as it was is in g_savedTerminal.
bool g_quietRun = false;

// What holds the terminal's last line: nothing (the cursor at a line's start), the progress
// bar, or a question waiting for its answer. Whatever comes next starts a line of its own.
enum class OpenLine
{
    None,
    Bar,
    Question,
};
OpenLine g_openLine = OpenLine::None;

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// Set while interruptions are held; the signal that came meanwhile, or 0.
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_heldSignal = 0;

void onFatalSignal(int sig)
{
    if (g_holding) {
        if (!g_heldSignal)
            g_heldSignal = sig;
        return;
    }
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_savedTerminal);
    if (g_pendingFile[0] != '\0')
        ::unlink(g_pendingFile);
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The terminal as it was, with echo off (and the line end still shown, for a passphrase).
void setEcho(bool on, bool lineEnd)
{
    struct termios t = g_savedTerminal;
    if (!on) {
        t.c_lflag &= ~tcflag_t(ECHO);
        if (lineEnd)
            t.c_lflag |= ECHONL;
        else
            t.c_lflag &= ~tcflag_t(ECHONL);
    }
    g_echoOff = on ? 0 : 1;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
}

// Back to what the run keeps between questions.
void restoreRunEcho()
{
    setEcho(!g_quietRun, false);
}

} // namespace

bool stdinIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int terminalWidth()
{
    // Asked each time: the user may widen the window while we run.
    struct winsize size = {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

namespace {

// Our own line ends stay; every other control in the text, and every bidirectional control,
// is shown instead of acted on. Then the lines are laid out to the width (0: as they are).
QByteArray forTerminal(const QString &text, int width)
{
    QString out;
    bool first = true;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        out += terminalSafe(line);
    }
    out = wrapForTerminal(out, width);
    out.replace(kNoBreak, QLatin1Char(' '));
    return out.toLocal8Bit();
}

// Text on a line of its own: a bar or a question left open is ended first.
void writeText(const QString &text)
{
    QByteArray bytes = forTerminal(text, terminalWidth());
    if (bytes.isEmpty())
        return;
    if (g_openLine != OpenLine::None)
        bytes.prepend('\n');
    writeAll(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
    g_openLine = bytes.endsWith('\n') ? OpenLine::None : OpenLine::Question;
}

} // namespace

void endLine()
{
    if (g_openLine == OpenLine::None)
        return;
    writeAll(STDERR_FILENO, "\n", 1);
    g_openLine = OpenLine::None;
}

void say(const QString &text)
{
    writeText(text + QLatin1Char('\n'));
}

void prompt(const QString &text)
{
    writeText(text);
}

void setWindowTitle(const QString &title)
{
    // The one escape sequence we send ourselves; what goes inside it is made harmless first.
    const QByteArray bytes = "\x1b]0;" + forTerminal(title, 0) + '\x07';
    writeAll(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
}

namespace {

// Byte by byte: no buffer of ours holds input beyond the line (a passphrase may follow),
// and the few lines we ever read make the cost irrelevant. For a secret the buffer grows
// by hand, wiping the old one, so that no reallocation leaves a piece of it behind.
std::optional<QByteArray> readLineInto(bool secret)
{
    QByteArray line;
    if (secret)
        line.reserve(256);
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (line.isEmpty())
                return std::nullopt;
            break;
        }
        if (c == '\n')
            break;
        if (secret && line.size() + 1 >= line.capacity()) {
            QByteArray bigger;
            bigger.reserve(line.capacity() * 2);
            bigger.append(line);
            wipe(line);
            line.swap(bigger);
        }
        line.append(c);
        c = 0;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    // A terminal has shown the line end typed (echo, or ECHONL for a secret); a line read from
    // elsewhere leaves the question open.
    if (stdinIsTerminal())
        g_openLine = OpenLine::None;
    return line;
}

} // namespace

std::optional<QByteArray> readLine()
{
    return readLineInto(false);
}

std::optional<QByteArray> readSecret(const QString &promptText)
{
    if (!stdinIsTerminal() || (!g_quietRun && tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)) {
        prompt(promptText);
        return readLineInto(true);
    }
    // The terminal is set before the question shows: keys typed as soon as it is seen meet
    // the echo meant for them.
    setEcho(false, true);
    prompt(promptText);
    std::optional<QByteArray> secret = readLineInto(true);
    restoreRunEcho();
    return secret;
}

void beginQuietRun()
{
    if (g_quietRun || !stdinIsTerminal() || tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        return;
    g_quietRun = true;
    setEcho(false, false);
}

void endQuietRun()
{
    if (!g_quietRun)
        return;
    g_quietRun = false;
    setEcho(true, false);
}

std::optional<QByteArray> readVisibleLine(const QString &question)
{
    if (!g_quietRun) {
        prompt(question);
        return readLine();
    }
    // Echo on before the question shows, as for a passphrase.
    setEcho(true, false);
    prompt(question);
    std::optional<QByteArray> line = readLine();
    restoreRunEcho();
    return line;
}

QString readAnswer(const QString &question)
{
    const std::optional<QByteArray> line = readVisibleLine(question);
    return line ? QString::fromUtf8(*line).trimmed() : QString();
}

bool askYesNo(const QString &question)
{
    const std::optional<QByteArray> answer = readVisibleLine(question + QStringLiteral(" (s/N)? "));
    if (!answer) {
        endLine();
        return false;
    }
    const QByteArray a = answer->trimmed().toLower();
    return a == "s" || a == "sim" || a == "y" || a == "yes";
}

void holdWindow()
{
    if (!stdinIsTerminal())
        return;
    // Keys pressed while the work ran are not the answer to this.
    tcflush(STDIN_FILENO, TCIFLUSH);
    prompt(QStringLiteral("Pressione Enter para fechar."));
    readLine();
}

void wipe(QByteArray &secret)
{
    // In place, through the shared buffer: data() would first copy a buffer shared with
    // another QByteArray and wipe only the copy. Every holder of the buffer holds the same
    // secret, and each is done with it once it is wiped.
    if (!secret.isEmpty() && secret.data_ptr().isMutable())
        ::explicit_bzero(const_cast<char *>(secret.constData()), size_t(secret.capacity()));
    secret.clear();
}

void keepSecretsOutOfDumps()
{
    // No core file, and no ptrace or /proc/PID/mem from other processes of the user: a
    // passphrase is in our memory while GnuPG takes it. GnuPG's own processes are started
    // by exec and get their usual state back.
    const struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void installInterruptCleanup()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(sig, onFatalSignal);
}

HeldInterruptions::HeldInterruptions()
{
    g_heldSignal = 0;
    g_holding = 1;
}

HeldInterruptions::~HeldInterruptions()
{
    g_holding = 0;
    if (const int sig = g_heldSignal) {
        g_heldSignal = 0;
        onFatalSignal(sig);
    }
}

bool HeldInterruptions::arrived()
{
    return g_heldSignal != 0;
}

void setPendingFile(const QByteArray &hostPath)
{
    // The first byte goes in last, so that a signal in between sees either no name or the
    // whole one.
    g_pendingFile[0] = '\0';
    if (hostPath.isEmpty() || hostPath.size() >= qsizetype(sizeof g_pendingFile))
        return;
    std::memcpy(g_pendingFile + 1, hostPath.constData() + 1, size_t(hostPath.size() - 1));
    g_pendingFile[hostPath.size()] = '\0';
    g_pendingFile[0] = hostPath[0];
}

QByteArray barText(int percent, int width)
{
    const int filled = percent * width / 100;
    QByteArray bar = "[";
    bar += QByteArray(filled, '#');
    bar += QByteArray(width - filled, '.');
    bar += "] ";
    bar += QByteArray::number(percent).rightJustified(3, ' ');
    bar += '%';
    return bar;
}

int barWidth(int terminalColumns)
{
    // "[", the bar, "] 100%" and a column to spare, so that the terminal never wraps it (a
    // wrapped bar would repeat itself down the window).
    return terminalColumns <= 0 ? 40 : std::clamp(terminalColumns - 8, 10, 40);
}

ProgressBar::ProgressBar(qint64 total)
    : total_(total), enabled_(total >= (8 << 20) && stderrIsTerminal()), width_(barWidth(terminalWidth()))
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update(qint64 done)
{
    if (!enabled_ || total_ <= 0)
        return;
    // 100% is the work's end, which only complete() knows: gpg has read the whole file before
    // it makes the signature, and it reads to the end a message it could not open.
    draw(int(std::clamp<qint64>(done * 100 / total_, 0, 99)));
}

void ProgressBar::complete()
{
    if (enabled_)
        draw(100);
}

void ProgressBar::draw(int percent)
{
    if (percent == shown_ && g_openLine == OpenLine::Bar)
        return;
    shown_ = percent;
    QByteArray bytes = barText(percent, width_);
    // On its own line: after a question the bar starts again below it.
    bytes.prepend(g_openLine == OpenLine::Question ? '\n' : '\r');
    writeAll(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
    g_openLine = OpenLine::Bar;
}

void ProgressBar::finish()
{
    if (enabled_ && g_openLine == OpenLine::Bar) {
        writeAll(STDERR_FILENO, "\n", 1);
        g_openLine = OpenLine::None;
    }
    enabled_ = false;
}

} // namespace pgpcmd::console
