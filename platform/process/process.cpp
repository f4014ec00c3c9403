#include "platform/process/process.h"

#include "platform/paths/winfs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace win {
namespace {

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

    if (!req.wait) {
        result.started = proc.startDetached();
        if (!result.started)
            result.error = startFailure(program);
        return result;
    }

    // A bounded run may be a script with the tool as its child: give it a process group of
    // its own, so that the timeout ends the tool too and nothing writes on behind our back.
    const bool bounded = req.timeoutMs >= 0;
    if (bounded)
        proc.setChildProcessModifier([] { ::setpgid(0, 0); });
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

ProcessResult launchProcess(const ProcessRequest &request)
{
    return realStart(request);
}

} // namespace win
