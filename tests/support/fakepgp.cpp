// Stand-in for the outside tool: records each start (argv, current folder, window mode and
// the tool's environment) as one JSON line in $FAKEPGP_LOG, then acts as told by FAKEPGP_*
// variables:
//   -kv / -kvs        print the file $FAKEPGP_PUBLIST / $FAKEPGP_SECLIST
//   -p FILE           write $FAKEPGP_PLAIN_NAME in the current folder, holding
//                     $FAKEPGP_PLAIN_CONTENT (or FILE's bytes when that is unset)
//   -kxa ID PATH      write PATH.asc unless $FAKEPGP_EXPORT is "0" (PATH a Windows path of
//                     the prefix, as the program passes it, or a host path)
//   FAKEPGP_HANG=N    sleep N seconds first; FAKEPGP_EXIT=N exit with N
//   FAKEPGP_STDERR    written to standard error as it is (the tool's messages)
#include "platform/paths/drives.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

QString env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QByteArray fileBytes(const QString &path)
{
    // Qt would warn of an empty name on standard error, which the program may show.
    if (path.isEmpty())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    QStringList argBytes; // each argument's exact bytes, in hex: a name need not be UTF-8
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
        argBytes.append(QString::fromLatin1(QByteArray(argv[i]).toHex()));
    }

    QJsonObject rec;
    rec[QStringLiteral("args")] = QJsonArray::fromStringList(args);
    rec[QStringLiteral("argBytes")] = QJsonArray::fromStringList(argBytes);
    rec[QStringLiteral("cwd")] = QDir::currentPath();
    const QString mode = env("FAKE_TERMINAL_MODE");
    rec[QStringLiteral("mode")] = mode.isEmpty() ? QStringLiteral("hidden") : mode;
    rec[QStringLiteral("stdinTty")] = bool(::isatty(0));
    QJsonObject e;
    for (const char *name : {"PGPPATH", "PATH", "TAVELIN_PREFIX", "TZ"})
        e[QString::fromLatin1(name)] = env(name);
    rec[QStringLiteral("env")] = e;
    const QString log = env("FAKEPGP_LOG");
    if (!log.isEmpty()) {
        QFile f(log);
        if (f.open(QIODevice::Append))
            f.write(QJsonDocument(rec).toJson(QJsonDocument::Compact) + '\n');
    }

    if (const int hang = env("FAKEPGP_HANG").toInt(); hang > 0)
        QThread::sleep(hang);

    const QString op = args.value(0);
    if (op.startsWith(QStringLiteral("-kv"))) {
        const QByteArray listing = fileBytes(env(op.contains(u's') ? "FAKEPGP_SECLIST" : "FAKEPGP_PUBLIST"));
        std::fwrite(listing.constData(), 1, size_t(listing.size()), stdout);
    } else if (op == QStringLiteral("-p") && !env("FAKEPGP_PLAIN_NAME").isEmpty()) {
        QByteArray content = qgetenv("FAKEPGP_PLAIN_CONTENT");
        if (!qEnvironmentVariableIsSet("FAKEPGP_PLAIN_CONTENT"))
            content = fileBytes(args.value(1));
        QFile out(QDir::current().filePath(env("FAKEPGP_PLAIN_NAME")));
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
    } else if (op == QStringLiteral("-kxa") && env("FAKEPGP_EXPORT") != QStringLiteral("0")) {
        // The program names the copy by its Windows path; the drive map of $TAVELIN_PREFIX
        // says where that is on this host.
        const QString target = args.value(2) + QStringLiteral(".asc");
        QFile out(target.startsWith(u'/') ? target : win::toHost(target));
        if (out.open(QIODevice::WriteOnly))
            out.write("-----BEGIN PGP PUBLIC KEY BLOCK-----\n-----END PGP PUBLIC KEY BLOCK-----\n");
    }
    const QByteArray said = qgetenv("FAKEPGP_STDERR");
    std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
    return env("FAKEPGP_EXIT").toInt();
}
