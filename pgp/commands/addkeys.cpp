// -ka: the keys of a file added, each shown, and certification offered.
#include "pgp/commands/handlers.h"

#include "pgp/commands/certify.h"
#include "pgp/files/beside.h"
#include "pgp/files/keyring.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/fallbackkeyring.h"
#include "pgp/gnupg/gpgmehandles.h"
#include "pgp/gnupg/home.h"
#include "pgp/gnupg/keys.h"
#include "pgp/gnupg/listingcache.h"
#include "pgp/gnupg/session.h"
#include "pgp/rules/reasons.h"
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

// Why an import wrote nothing, when the cause was the keyring and not the file: a full disk,
// or a keyring gpg could not write. Empty otherwise.
QString importWriteFailure(Session &s)
{
    GpgME::Data diagnostics;
    s.ctx->getAuditLog(diagnostics, GpgME::Context::DiagnosticAuditLog);
    const QString cause = keyringWriteFailure(QByteArray::fromStdString(diagnostics.toString()));
    if (cause.isEmpty())
        return {};
    struct statvfs fs;
    const bool full = ::statvfs(QFile::encodeName(s.home).constData(), &fs) == 0 && fs.f_bavail == 0;
    const QString ring = shownPath(s.publicKeyring());
    return full ? QStringLiteral("o disco de %1 está cheio").arg(ring)
                : QStringLiteral("o GnuPG não conseguiu gravar o chaveiro %1 (%2)").arg(ring, cause);
}

// A key just added that serves no more, or not for long: said before anything is asked.
void warnIfEnded(const GpgME::Key &key)
{
    const QString renew = QStringLiteral("peça ao dono a chave renovada");
    const KeyUse use = key.hasSecret() ? KeyUse::Sign : KeyUse::Encrypt;
    const qint64 until = usableUntil(key, use);
    if (until < 0) {
        say(QStringLiteral("ATENÇÃO: esta chave %1; %2.").arg(whyUnusable(key, use), renew));
        return;
    }
    const QString soon =
        expiryWarning(QStringLiteral("esta chave"), until, QDateTime::currentSecsSinceEpoch(), renew);
    if (!soon.isEmpty())
        say(soon);
}

} // namespace

int addKeys(const Options &o)
{
    OpenedInput in;
    QString error;
    if (!in.open(o.source, &error))
        return fail(error);
    Session &s = in.session;

    // GnuPG tells a keyring it cannot write only on its stderr; GPGME keeps that for us.
    s.ctx->setFlag("diagnostics", "1");
    GpgME::Data data(in.source.fd);
    const GpgME::ImportResult result = s.ctx->importKeys(data);
    if (result.error()) {
        recoverKeyring(s.publicKeyring());
        return fail(QStringLiteral("não foi possível ler as chaves de %1: %2")
                        .arg(terminalSafe(o.source), reasonText(result.error(), Doing::AddingKeys)));
    }
    if (result.numConsidered() == 0) {
        recoverKeyring(s.publicKeyring());
        const QString failure = importWriteFailure(s);
        if (!failure.isEmpty())
            return fail(QStringLiteral("as chaves de %1 não foram acrescentadas: %2")
                            .arg(terminalSafe(o.source), failure));
        return fail(QStringLiteral("nenhuma chave encontrada em %1").arg(terminalSafe(o.source)));
    }
    // Keys gpg took into a keyring of its own are not the office's: nothing is shown as added.
    if (fallbackKeyringsUsed())
        return fail(fallbackKeyringReason());

    bool certified = true;
    for (const GpgME::Import &imp : result.imports()) {
        GpgME::Error err;
        // With the secret mark: a key of the user's own is never offered for certification.
        s.ctx->setKeyListMode(GpgME::Local | GpgME::WithSecret);
        const GpgME::Key key = s.ctx->key(imp.fingerprint(), err, false);
        if (imp.error()) {
            say(QStringLiteral("Chave 0x%1 não acrescentada: %2")
                    .arg(utf8(imp.fingerprint()).right(8).toUpper(), reason(imp.error())));
            continue;
        }
        const unsigned st = imp.status();
        if (st & GpgME::Import::NewKey) {
            say(QStringLiteral("Chave nova:"));
        } else if (st &
                   (GpgME::Import::NewUserIDs | GpgME::Import::NewSignatures | GpgME::Import::NewSubkeys)) {
            QStringList what;
            if (st & GpgME::Import::NewUserIDs)
                what << QStringLiteral("identificadores de usuário");
            if (st & GpgME::Import::NewSubkeys)
                what << QStringLiteral("subchaves");
            if (st & GpgME::Import::NewSignatures)
                what << QStringLiteral("assinaturas");
            say(QStringLiteral("Chave atualizada (novos: %1):").arg(what.join(QStringLiteral(", "))));
        } else if (st & GpgME::Import::ContainedSecretKey) {
            say(QStringLiteral("Parte secreta acrescentada:"));
        } else {
            say(QStringLiteral("Chave já presente, sem mudanças:"));
        }
        if (key.isNull())
            continue;
        showKey(key, false);
        say(fingerprintText(key.primaryFingerprint()));
        warnIfEnded(key);
        if (!offerCertification(s, key))
            certified = false;
    }
    say(QStringLiteral("%1 chave(s) lida(s): %2 nova(s), %3 sem mudanças.")
            .arg(result.numConsidered())
            .arg(result.numImported())
            .arg(result.numUnchanged()));
    return result.notImported() > 0 || !certified ? 1 : 0;
}

} // namespace pgpcmd
