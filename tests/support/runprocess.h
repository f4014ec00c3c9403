// Runs a command to its end with some standard input, for the tests that drive the real tool
// and stock GnuPG beside the program.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tavtest {

struct ProcessRun
{
    int code = -1; // -1: did not start, crashed or was ended after five minutes
    QByteArray out;
    QByteArray err;
};

ProcessRun runProcess(const QString &program, const QStringList &args, const QByteArray &input,
                      const QProcessEnvironment &env, const QString &workingFolder = QString());

// A new folder under /tmp with a short name: GnuPG keeps its agent's sockets in its home when
// /run/user is missing, and a socket path may not be long. Empty on failure.
QString shortHome(const char *tag);

} // namespace tavtest
