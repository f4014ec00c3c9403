/*
 * Runs a child process synchronously and returns its status and output; also makes short-named
 * home folders.
 */
#include "tests/support/runprocess.h"

#include <QFile>
#include <QProcess>

#include <cstdlib>

namespace tavtest {

ProcessRun runProcess(const QString &program, const QStringList &args, const QByteArray &input,
                      const QProcessEnvironment &env, const QString &workingFolder)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start();
    ProcessRun r;
    if (!p.waitForStarted(30000))
        return r;
    p.write(input);
    // Sends end of file once the input is written; a command that reads to the end would otherwise
    // wait on.
    p.closeWriteChannel();
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // After a crash the output gathered so far is still returned, with code -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

QString shortHome(const char *tag)
{
    QByteArray pattern = QByteArray("/tmp/") + tag + ".XXXXXX";
    // mkdtemp replaces the X's inside pattern itself, so pattern holds the real name afterwards.
    return ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
}

} // namespace tavtest
