// The pgp command of the build tree, run the way the program runs it, for the tests that drive
// the real command on real GnuPG.
#pragma once

#include "tests/support/runprocess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tavtest {

// Where the build put the pgp command (TAVELIN_BUILD_DIR/pgp/pgp).
QString builtPgp();

// The caller's environment with pgp's home (PGPPATH) and prefix (TAVELIN_PREFIX), and extra
// on top; the caller's GNUPGHOME is left out, so only the home named is touched.
QProcessEnvironment pgpEnvironment(const QString &home, const QString &prefix,
                                   const QProcessEnvironment &extra = {});

// pgp run to its end in folder. With limitSeconds, a run that hangs is ended by timeout(1)
// after that many seconds (status 124) rather than by runProcess's own limit.
ProcessRun runPgp(const QProcessEnvironment &env, const QStringList &args, const QByteArray &input,
                  const QString &folder, int limitSeconds = 0);

} // namespace tavtest
