/*
 * Builds the environment for the built pgp command and runs it through runProcess, either straight
 * from the build tree or linked into a prefix whose folder becomes its home.
 */
#include "tests/support/pgprun.h"

#include <QFile>
#include <QFileInfo>

namespace tavtest {

QString builtPgp()
{
    return qEnvironmentVariable("TAVELIN_BUILD_DIR") + QStringLiteral("/pgp/pgp");
}

QProcessEnvironment pgpEnvironment(const QString &home, const QString &prefix,
                                   const QProcessEnvironment &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPPATH"), home);
    env.insert(QStringLiteral("TAVELIN_PREFIX"), prefix);
    env.remove(QStringLiteral("GNUPGHOME"));
    // Inserted last, so a key in extra replaces the home, the prefix or an inherited value, and
    // can even bring GNUPGHOME back.
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    return env;
}

QString installBuiltPgp(const TempPrefix &prefix, GnuPGHome &home)
{
    const QString folder = prefix.host(QStringLiteral("c:\\tavelin"));
    // QFile::link does not overwrite, so a second call on the same prefix returns empty and adopts
    // nothing.
    if (!QFileInfo(builtPgp()).isExecutable() || !QFile::link(builtPgp(), folder + QStringLiteral("/pgp")))
        return {};
    home.adopt(folder);
    return folder;
}

ProcessRun runPgp(const QProcessEnvironment &env, const QStringList &args, const QByteArray &input,
                  const QString &folder, int limitSeconds)
{
    if (limitSeconds <= 0)
        return runProcess(builtPgp(), args, input, env, folder);
    return runProcess(QStringLiteral("timeout"),
                      QStringList{QString::number(limitSeconds), builtPgp()} + args, input, env, folder);
}

} // namespace tavtest
