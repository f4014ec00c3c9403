// -kxa: a public key written armoured, asking nothing.
#include "pgp/commands/handlers.h"

#include "pgp/files/beside.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/gpgmedata.h"
#include "pgp/gnupg/gpgmehandles.h"
#include "pgp/gnupg/keys.h"
#include "pgp/gnupg/listingcache.h"
#include "pgp/gnupg/session.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"
#include "platform/paths/cp1252.h"

#include <gpgme++/data.h>
#include <gpgme++/importresult.h>
#include <gpgme.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pgpcmd {

using console::say;

int exportArmored(const Options &o)
{
    // The suffix is added whatever the name ends in, so CAMINHO "ana.asc" becomes "ana.asc.asc".
    // From here on, messages show this name, while the file work uses the resolved path.
    const QString shown = o.target + QStringLiteral(".asc");
    QString error;
    const QString target = resolvePath(shown, &error, o.target);
    if (target.isEmpty())
        return fail(error);
    Session s;
    if (!s.open(&error, false))
        return fail(error);
    const std::vector<GpgME::Key> keys = listKeys(*s.ctx, KeySet::Public, &error);
    if (!error.isEmpty())
        return fail(error);
    // The user's words serve only to settle on one key. The export below asks for that key by its
    // primary fingerprint, since a user ID given to gpg could match several keys.
    const std::optional<GpgME::Key> key = chooseKey(keys, o.userId, false, &error);
    if (!key)
        return fail(error);
    const QFileInfo info(target);
    if (!QFileInfo(info.absolutePath()).isDir())
        return fail(QStringLiteral("a pasta de %1 não existe").arg(terminalSafe(shown)));
    if (info.isDir())
        return fail(QStringLiteral("%1 é uma pasta").arg(terminalSafe(shown)));

    // The output is built in the target's own folder and reaches the target name only at commit,
    // so each earlier return comes before that name is written.
    BesideFile out(info.absolutePath());
    if (!out.open(&error))
        return fail(error);
    // Must come before the export: without it GPGME writes binary OpenPGP data.
    s.ctx->setArmor(true);
    GpgME::Data data = sinkData(out.fd());
    if (const GpgME::Error err = s.ctx->exportPublicKeys(key->primaryFingerprint(), data))
        return fail(QStringLiteral("não foi possível exportar a chave: %1").arg(reason(err)));
    // GPGME can report success with nothing exported. The size, read through the descriptor the
    // export wrote to, catches that before an empty file is committed.
    struct stat st;
    if (::fstat(out.fd(), &st) != 0 || st.st_size == 0)
        return fail(QStringLiteral("o GnuPG não exportou a chave"));
    if (!out.commit(target, &error))
        return fail(error);
    say(QStringLiteral("Chave pública gravada em %1").arg(terminalSafe(shown)));
    return 0;
}

} // namespace pgpcmd
