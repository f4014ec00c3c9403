// The pgp command of the build tree, run the way the program runs it, for the tests that drive
// the real command on real GnuPG.
#pragma once

#include "tests/support/gnupghome.h"
#include "tests/support/runprocess.h"
#include "tests/support/tempprefix.h"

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

// The built pgp at c:\tavelin\pgp of the prefix, where the program looks for it first, and
// c:\tavelin its home: `home` adopts that folder, so that the agent started there is stopped.
// The folder, or empty when pgp is not built or the link could not be made.
QString installBuiltPgp(const TempPrefix &prefix, GnuPGHome &home);

// pgp run to its end in folder. With limitSeconds, a run that hangs is ended by timeout(1)
// after that many seconds (status 124) rather than by runProcess's own limit.
ProcessRun runPgp(const QProcessEnvironment &env, const QStringList &args, const QByteArray &input,
                  const QString &folder, int limitSeconds = 0);

} // namespace tavtest
