// -kr: a key shown and removed after asking.
#include "pgp/commands/handlers.h"

#include "pgp/files/beside.h"
#include "pgp/files/keyring.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/gpgmehandles.h"
#include "pgp/gnupg/home.h"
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
namespace {

using console::say;

enum class Removal
{
    Removed,
    Declined,
    Failed,
};

// GnuPG's own stderr lines for the last operation of a context.
QByteArray diagnosticsOf(gpgme_ctx_t ctx)
{
    gpgme_data_t data = nullptr;
    if (gpgme_data_new(&data) != 0)
        return {};
    if (gpgme_op_getauditlog(ctx, data, GPGME_AUDITLOG_DIAG) != 0) {
        gpgme_data_release(data);
        return {};
    }
    size_t size = 0;
    char *bytes = gpgme_data_release_and_get_mem(data, &size);
    const QByteArray out(bytes, qsizetype(size));
    gpgme_free(bytes);
    return out;
}

// Asks about one key (once more for a secret part) and removes it from the keyring ring.
Removal removeOneKey(const GpgME::Key &key, const QString &ring, QString *why)
{
    const QByteArray fpr(key.primaryFingerprint());
    const bool hasSecret = key.hasSecret();
    if (!console::askYesNo(QStringLiteral("Remover esta chave do chaveiro"))) {
        *why = QStringLiteral("nada foi removido");
        return Removal::Declined;
    }
    if (hasSecret) {
        say(QStringLiteral(
            "Esta chave tem parte secreta: sem ela não será mais possível decriptografar o que foi "
            "criptografado para ela nem assinar com ela."));
        if (!console::askYesNo(QStringLiteral("Remover também a parte secreta"))) {
            *why = QStringLiteral("nada foi removido (a parte pública só sai junto com a secreta)");
            return Removal::Declined;
        }
    }

    // gpgmepp's deleteKey reports success for a key with a secret part and deletes nothing;
    // the C call with both flags does the work.
    GpgmeContext c;
    gpgme_error_t err = newLoopbackContext(&c);
    if (!c) {
        *why = QStringLiteral("não foi possível iniciar o GPGME");
        return Removal::Failed;
    }
    GpgmeKey k;
    if (!err)
        err = getKey(c.get(), fpr.constData(), false, &k);
    if (!err)
        err = gpgme_op_delete_ext(c.get(), k.get(),
                                  GPGME_DELETE_FORCE | (hasSecret ? GPGME_DELETE_ALLOW_SECRET : 0));
    if (err) {
        recoverKeyring(ring);
        *why = QStringLiteral("não foi possível remover a chave: %1").arg(reason(GpgME::Error(err)));
        return Removal::Failed;
    }
    // GPGME reports success even when gpg could not write the keyring back (gpg itself ends
    // with an error): the key must be gone from a keyring that is there.
    const QString cause = keyringWriteFailure(diagnosticsOf(c.get()));
    const bool ringThere = QFileInfo::exists(ring);
    GpgmeKey still;
    if (!cause.isEmpty() || !ringThere ||
        gpgme_err_code(getKey(c.get(), fpr.constData(), false, &still)) != GPG_ERR_EOF) {
        recoverKeyring(ring);
        *why = QStringLiteral("a chave não foi removida: o GnuPG não conseguiu gravar o chaveiro %1 (%2)")
                   .arg(shownPath(ring), cause.isEmpty() ? QStringLiteral("motivo desconhecido") : cause);
        return Removal::Failed;
    }
    say(QStringLiteral("Chave removida."));
    return Removal::Removed;
}

} // namespace

int removeKey(const Options &o)
{
    Session s;
    QString error;
    if (!s.open(&error))
        return fail(error);
    const std::vector<GpgME::Key> keys = listKeys(*s.ctx, KeySet::PublicWithSecret, &error);
    if (!error.isEmpty())
        return fail(error);
    const std::vector<GpgME::Key> found = matchingKeys(keys, o.userId);
    if (found.size() <= 1) {
        const std::optional<GpgME::Key> key = chooseKey(keys, o.userId, false, &error);
        if (!key)
            return fail(error);
        showKey(*key, false);
        return removeOneKey(*key, s.publicKeyring(), &error) == Removal::Removed ? 0 : fail(error);
    }
    // Two keys of one user ID (an impostor's copy beside the partner's): the program only
    // knows user IDs, so here each key is shown with what tells it apart and asked about.
    say(QStringLiteral("\"%1\" corresponde a %2 chaves; cada uma é mostrada a seguir.")
            .arg(terminalSafe(o.userId))
            .arg(found.size()));
    int removed = 0;
    bool failed = false;
    for (const GpgME::Key &key : found) {
        say(QString());
        for (const QString &line : keyDetailLines(key, false))
            say(line);
        const Removal r = removeOneKey(key, s.publicKeyring(), &error);
        removed += r == Removal::Removed ? 1 : 0;
        if (r == Removal::Failed) {
            failed = true;
            fail(error);
        }
    }
    say(QStringLiteral("%1 de %2 chaves removida(s).").arg(removed).arg(found.size()));
    return removed > 0 && !failed ? 0 : 1;
}

} // namespace pgpcmd
