#include "platform/process/process.h"

#include "platform/paths/names.h"
#include "platform/paths/winfs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

double &scaleSetting()
{
    static double scale = 1.0;
    return scale;
}

// The pixel height of the face at scale 1: cells of 6 x 13 pixels, as xterm's own fixed font.
constexpr int kTerminalPixelSize = 10;

QString findProgram(const QString &program, const QProcessEnvironment &env)
{
    if (program.contains(u'/'))
        return QFileInfo(program).isExecutable() ? program : QString();
    const QStringList dirs = env.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    const QString found = QStandardPaths::findExecutable(program, dirs);
    return found.isEmpty() ? QStandardPaths::findExecutable(program) : found;
}

// Why a program that was found would not start, in a few Portuguese words: the toolkit's own
// reason is English.
QString startFailure(const QString &program)
{
    const QString reason =
        QFileInfo(program).isExecutable() ? QStringLiteral("o sistema não o executou") : systemReason(EACCES);
    return QStringLiteral("Não foi possível iniciar ") + program + QStringLiteral(": ") + reason;
}

// The terminal command line for a visible window: program and arguments stay separate argv
// entries all the way to the terminal, which runs them without a shell.
bool wrapInTerminal(const ProcessRequest &req, QString *program, QStringList *args, QString *error)
{
    const bool maximized = req.mode == WindowMode::Maximized;
    QString custom = req.environment.value(QStringLiteral("TAVELIN_TERMINAL"));
    if (custom.isEmpty())
        custom = qEnvironmentVariable("TAVELIN_TERMINAL");
    if (!custom.isEmpty()) {
        *program = findProgram(custom, req.environment);
        if (program->isEmpty()) {
            *error = QStringLiteral("O terminal indicado em TAVELIN_TERMINAL não foi encontrado: ") + custom;
            return false;
        }
        *args = QStringList{maximized ? QStringLiteral("maximized") : QStringLiteral("normal"), req.program} +
                req.arguments;
        return true;
    }
    for (const QString &candidate : {QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")}) {
        const QString found = findProgram(candidate, req.environment);
        if (found.isEmpty())
            continue;
        *program = found;
        args->clear();
        const bool isXterm = QFileInfo(QFileInfo(found).canonicalFilePath()).fileName().contains(u"xterm");
        if (isXterm)
            args->append(xtermFontArguments(terminalScale()));
        if (maximized && isXterm)
            args->append(QStringLiteral("-maximized"));
        args->append(QStringLiteral("-e"));
        args->append(req.program);
        args->append(req.arguments);
        return true;
    }
    *error = QStringLiteral("Nenhum terminal foi encontrado (x-terminal-emulator ou xterm). "
                            "Instale o xterm para ver a janela do programa de criptografia.");
    return false;
}

// A command line that QProcess cannot pass as it is: an argument holding bytes of a host name
// that are no UTF-8 (names.h keeps them as lone surrogates) would reach the program as U+FFFD
// and name another file. Such a command is started with its exact bytes, prepared here so
// that the child, between fork and exec, only calls what is safe there.
class ExactCommand
{
public:
    static bool needed(const QStringList &args)
    {
        return std::any_of(args.cbegin(), args.cend(),
                           [](const QString &a) { return hostBytes(a) != QFile::encodeName(a); });
    }

    ExactCommand(const QString &program, const QStringList &args, const QProcessEnvironment &env)
        : program_(QFile::encodeName(program))
    {
        bytes_.push_back(program_);
        for (const QString &a : args)
            bytes_.push_back(hostBytes(a));
        for (const QString &e : env.toStringList())
            environment_.push_back(QFile::encodeName(e));
        for (QByteArray &b : bytes_)
            argv_.push_back(b.data());
        argv_.push_back(nullptr);
        for (QByteArray &e : environment_)
            envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }

    // For a waited run, before QProcess starts it: the pipe on which the child tells why the
    // program could not run.
    bool openReport() { return ::pipe2(report_, O_CLOEXEC) == 0; }

    // In the child of a waited run, after QProcess has set up its files and folder. A program
    // that cannot run ends the child, its reason on the report pipe: QProcess's own exec must
    // not run it instead, with the arguments it would change.
    void execOrExit() const
    {
        ::execve(program_.constData(), argv_.data(), envp_.data());
        const int err = errno;
        [[maybe_unused]] const ssize_t n = ::write(report_[1], &err, sizeof err);
        ::_exit(127);
    }

    // In the parent once the child has started: whether its exec failed. The pipe's end closes
    // at the program's exec, or with the child.
    bool execFailed()
    {
        ::close(report_[1]);
        report_[1] = -1;
        int err = 0;
        ssize_t n;
        do
            n = ::read(report_[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        // A read that fails says nothing: a child whose exec failed ends with 127, which the
        // wait reports.
        return n > 0;
    }

    ~ExactCommand()
    {
        for (const int fd : report_) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    ExactCommand(const ExactCommand &) = delete;
    ExactCommand &operator=(const ExactCommand &) = delete;

    // Started apart from the program, as QProcess::startDetached would start it (which takes
    // no exact bytes): a child that starts the program and leaves at once, so that nothing is
    // left for us to wait on. With nullStdio the program's standard files are /dev/null.
    bool startDetached(const QByteArray &folder, bool nullStdio) const
    {
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return false;
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(report[0]);
            ::close(report[1]);
            return false;
        }
        if (child == 0) {
            ::close(report[0]);
            const pid_t grandchild = ::fork();
            if (grandchild > 0)
                ::_exit(0);
            int err = grandchild < 0 ? errno : 0;
            if (err == 0 && nullStdio) {
                const int null = ::open("/dev/null", O_RDWR);
                if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
                    err = errno;
            }
            if (err == 0 && !folder.isEmpty() && ::chdir(folder.constData()) != 0)
                err = errno;
            if (err == 0) {
                ::execve(program_.constData(), argv_.data(), envp_.data());
                err = errno;
            }
            // Only the failure is reported: a started program closes the pipe by its exec.
            [[maybe_unused]] const ssize_t n = ::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        ::close(report[1]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int err = 0;
        ssize_t n;
        do
            n = ::read(report[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        ::close(report[0]);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
    }

private:
    QByteArray program_;
    std::vector<QByteArray> bytes_;
    std::vector<QByteArray> environment_;
    std::vector<char *> argv_;
    std::vector<char *> envp_;
    int report_[2] = {-1, -1};
};

ProcessResult realStart(const ProcessRequest &request)
{
    ProcessResult result;
    ProcessRequest req = request;
    const QString resolved = findProgram(req.program, req.environment);
    if (resolved.isEmpty()) {
        result.error = QStringLiteral("Programa não encontrado: ") + req.program;
        return result;
    }
    req.program = resolved;

    QString program = req.program;
    QStringList args = req.arguments;
    if (req.mode != WindowMode::Hidden && !wrapInTerminal(req, &program, &args, &result.error))
        return result;

    QProcess proc;
    proc.setProgram(program);
    proc.setArguments(args);
    proc.setProcessEnvironment(req.environment);
    if (!req.workingFolder.isEmpty())
        proc.setWorkingDirectory(req.workingFolder);
    const bool keepErrors = req.mode == WindowMode::Hidden && req.wait && req.errorTailBytes > 0;
    if (req.mode == WindowMode::Hidden) {
        proc.setStandardInputFile(QProcess::nullDevice());
        proc.setStandardOutputFile(QProcess::nullDevice());
        if (!keepErrors)
            proc.setStandardErrorFile(QProcess::nullDevice());
    } else if (req.wait) {
        // A terminal window talks to its user through its own pty; what it might print to us
        // is passed on, and nothing waits on a pipe that nobody writes or reads.
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
        proc.setStandardInputFile(QProcess::nullDevice());
    }

    std::optional<ExactCommand> exact;
    if (ExactCommand::needed(args))
        exact.emplace(program, args, req.environment);

    if (!req.wait) {
        result.started =
            exact ? exact->startDetached(hostBytes(req.workingFolder), req.mode == WindowMode::Hidden)
                  : proc.startDetached();
        if (!result.started)
            result.error = startFailure(program);
        return result;
    }

    // A bounded run may be a script with the tool as its child: give it a process group of
    // its own, so that the timeout ends the tool too and nothing writes on behind our back.
    const bool bounded = req.timeoutMs >= 0;
    if (exact && !exact->openReport()) {
        result.error = startFailure(program);
        return result;
    }
    if (bounded || exact) {
        proc.setChildProcessModifier([bounded, &exact] {
            if (bounded)
                ::setpgid(0, 0);
            if (exact)
                exact->execOrExit();
        });
    }
    const auto endRun = [&proc, bounded] {
        if (bounded && proc.processId() > 0)
            ::kill(-pid_t(proc.processId()), SIGKILL);
        proc.kill();
    };

    // Read as it comes and only the end kept: a run that writes without end costs no memory.
    const auto keepErrorTail = [&proc, &result, &req] {
        result.errorTail += proc.readAllStandardError();
        if (result.errorTail.size() > req.errorTailBytes)
            result.errorTail.remove(0, result.errorTail.size() - req.errorTailBytes);
    };
    if (keepErrors)
        QObject::connect(&proc, &QProcess::readyReadStandardError, keepErrorTail);

    proc.start();
    if (!proc.waitForStarted(-1)) {
        result.error = startFailure(program);
        return result;
    }
    if (exact && exact->execFailed()) {
        proc.waitForFinished(-1);
        result.error = startFailure(program);
        return result;
    }
    result.started = true;
    if (QCoreApplication::instance()) {
        // Hold user input back but keep painting: the windows stay drawn while the user
        // works in the tool's own window.
        QEventLoop loop;
        QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer timer;
        if (bounded) {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                result.timedOut = true;
                endRun();
            });
            timer.start(req.timeoutMs);
        }
        if (proc.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else if (!proc.waitForFinished(req.timeoutMs)) {
        result.timedOut = true;
        endRun();
    }
    proc.waitForFinished(-1);
    if (keepErrors)
        keepErrorTail();
    result.exitCode = proc.exitStatus() == QProcess::NormalExit && !result.timedOut ? proc.exitCode() : -1;
    return result;
}

} // namespace

void setTerminalScale(double scale)
{
    scaleSetting() = scale > 0 ? scale : 1.0;
}

double terminalScale()
{
    return scaleSetting();
}

QStringList xtermFontArguments(double scale)
{
    // A fontconfig pattern: "Monospace" is the desktop's monospaced face (DejaVu Sans Mono on
    // Debian), sized in device pixels so that the screen's own dpi setting does not count twice.
    const int pixels = qMax(kTerminalPixelSize, qRound(kTerminalPixelSize * scale));
    return {QStringLiteral("-fa"), QStringLiteral("Monospace:pixelsize=%1").arg(pixels)};
}

ProcessResult launchProcess(const ProcessRequest &request)
{
    return realStart(request);
}

} // namespace win
