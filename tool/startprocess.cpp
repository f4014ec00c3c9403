#include "tool/startprocess.h"

#include "platform/paths/drives.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"

#include <QFileInfo>

namespace tav {
namespace {

// A program given with a drive letter or a backslash is a Windows path; a bare name is looked
// up through PATH by the launcher.
bool isWindowsPath(const QString &program)
{
    return program.contains(u'\\') || (program.size() >= 2 && program[1] == u':');
}

bool isBatchScript(const QString &program)
{
    return program.endsWith(QStringLiteral(".bat"), Qt::CaseInsensitive);
}

} // namespace

QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On this platform nothing reads the start-up file, so the program hands the tool what
    // its three lines would have set.
    const QString home = win::toHost(paths::InstallFolder);
    env.insert(QStringLiteral("PGPPATH"), home);
    const QString inherited = env.value(QStringLiteral("PATH"));
    // An empty entry would put the current folder on PATH: leave the colon out then.
    env.insert(QStringLiteral("PATH"), inherited.isEmpty() ? home : home + u':' + inherited);
    env.insert(QStringLiteral("TZ"), QStringLiteral("-3"));
    env.insert(QStringLiteral("TAVELIN_PREFIX"), win::Drives::prefix());
    return env;
}

win::ProcessResult StartProcess(const QString &program, const QStringList &arguments, WindowMode mode,
                                bool wait, int timeoutMs, qsizetype errorTailBytes)
{
    win::ProcessRequest request;
    request.arguments = arguments;
    request.mode = mode;
    request.wait = wait;
    request.timeoutMs = timeoutMs;
    request.errorTailBytes = errorTailBytes;
    request.environment = toolEnvironment();
    request.workingFolder = win::toHost(win::Drives::currentFolder());

    if (isWindowsPath(program)) {
        const QString host = win::toHost(program);
        if (host.isEmpty() || !QFileInfo(host).isFile()) {
            win::ProcessResult missing;
            missing.error = (isBatchScript(program) ? QStringLiteral("Arquivo de comandos não encontrado: ")
                                                    : QStringLiteral("Programa não encontrado: ")) +
                            program;
            win::msgBox(missing.error, OkStyle);
            return missing;
        }
        if (isBatchScript(program)) {
            // The scripts are POSIX sh: run them through the shell so that they need no run
            // bit (a copy from a diskette or a zip loses it).
            request.program = QStringLiteral("/bin/sh");
            request.arguments.prepend(host);
        } else {
            request.program = host;
        }
    } else {
        request.program = program;
    }

    win::ProcessResult result = win::launchProcess(request);
    if (!result.started) {
        if (result.error.isEmpty())
            result.error = QStringLiteral("Não foi possível iniciar ") + program;
        win::msgBox(result.error, OkStyle);
    }
    return result;
}

win::ProcessResult runTool(const ToolCall &call)
{
    return StartProcess(call.program, call.arguments, call.mode, call.wait, call.timeoutMs,
                        call.errorTailBytes);
}

} // namespace tav
