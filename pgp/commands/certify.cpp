#include "pgp/commands/certify.h"

#include "pgp/gnupg/context.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/gpgmehandles.h"
#include "pgp/gnupg/keys.h"
#include "pgp/gnupg/passphrasetries.h"
#include "pgp/gpgrun/child.h"
#include "pgp/rules/listing.h"
#include "pgp/terminal/console.h"

#include <gpgme.h>

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <cstdlib>
#include <cstring>

namespace pgpcmd {
namespace {

using console::say;

struct PassphraseHook
{
    GpgME::PassphraseProvider *provider;
    QByteArray signer; // "KEYID user ID", as GnuPG names a key when it asks
};

// gpgmepp has no call for a key signature, so the C API does the work; this hands its
// passphrase requests to the same prompt every other operation uses. GnuPG does not say
// which key it wants unlocked here, so the hint names the signing key.
gpgme_error_t passphraseToGnupg(void *hook, const char *useridHint, const char *info, int previousWasBad,
                                int fd)
{
    auto *h = static_cast<PassphraseHook *>(hook);
    bool canceled = false;
    char *secret = h->provider->getPassphrase(useridHint && *useridHint ? useridHint : h->signer.constData(),
                                              info, previousWasBad != 0, canceled);
    const size_t length = secret ? std::strlen(secret) : 0;
    bool written = true;
    if (secret && !canceled)
        written = gpgme_io_writen(fd, secret, length) == 0;
    if (secret) {
        std::memset(secret, 0, length);
        std::free(secret);
    }
    gpgme_io_writen(fd, "\n", 1);
    if (canceled || !secret)
        return gpgme_error(GPG_ERR_CANCELED);
    return written ? 0 : gpgme_error_from_syserror();
}

// The user's key that certifies, among own: the only one that can, or the one the user picks.
std::optional<GpgME::Key> chooseCertifier(std::vector<GpgME::Key> own, const QString &listError)
{
    std::erase_if(own, [](const GpgME::Key &k) { return !k.canCertify(); });
    if (own.empty()) {
        say(listError.isEmpty()
                ? QStringLiteral("Não há chave sua que possa certificar; crie antes o seu par de chaves.")
                : listError);
        return std::nullopt;
    }
    if (own.size() == 1)
        return own.front();
    say(QStringLiteral("Certificar com qual das suas chaves?"));
    for (size_t i = 0; i < own.size(); ++i)
        say(QStringLiteral("  %1) %2").arg(i + 1).arg(printableUserId(utf8(own[i].userID(0).id()))));
    const QString answer = console::readAnswer(QStringLiteral("Escolha [1]: "));
    const size_t choice = answer.isEmpty() ? 1 : size_t(answer.toUInt());
    if (choice < 1 || choice > own.size()) {
        say(QStringLiteral("Escolha inválida; a chave não foi certificada."));
        return std::nullopt;
    }
    return own[choice - 1];
}

// Whether key, as the keyring holds it now, carries a certification by one of own that gpg
// checked and that is neither expired nor taken back by a later revocation.
bool carriesCertification(Session &s, const GpgME::Key &key, const std::vector<GpgME::Key> &own)
{
    // A certification by a key of ours that has ended makes nothing valid any more.
    QSet<QByteArray> ownIds;
    for (const GpgME::Key &k : own) {
        if (k.isExpired() || k.isRevoked())
            continue;
        for (const GpgME::Subkey &sub : k.subkeys())
            ownIds << QByteArray(sub.keyID()).toUpper();
    }
    if (ownIds.isEmpty())
        return false;
    // With the signatures gpg checks each one (--check-sigs): a certification copied from
    // elsewhere, or made up, does not pass.
    s.ctx->setKeyListMode(GpgME::Local | GpgME::Signatures);
    GpgME::Error err;
    const GpgME::Key listed = s.ctx->key(key.primaryFingerprint(), err, false);
    if (err || listed.isNull())
        return false;
    for (const GpgME::UserID &uid : listed.userIDs()) {
        if (uid.isRevoked())
            continue;
        // Our latest word on this user ID decides: a certification, or its revocation.
        std::optional<GpgME::UserID::Signature> latest;
        for (const GpgME::UserID::Signature &sig : uid.signatures()) {
            if (!ownIds.contains(QByteArray(sig.signerKeyID()).toUpper()) || sig.isInvalid() ||
                sig.status() != GpgME::UserID::Signature::NoError)
                continue;
            if (!latest || sig.creationTime() >= latest->creationTime())
                latest = sig;
        }
        if (latest && !latest->isRevokation() && !latest->isExpired())
            return true;
    }
    return false;
}

// Has gpg weigh every key afresh. The trust database keeps a key's validity past the key's
// removal, so a key removed and added again would read as certified without our
// certification on it.
void recomputeValidity()
{
    const QByteArray gpg = QFile::encodeName(gpgProgram());
    if (!gpg.isEmpty() && runQuietly(gpg, {"gpg", "--batch", "--yes", "--no-tty", "--check-trustdb"}) == 0)
        return;
    say(QStringLiteral("ATENÇÃO: o GnuPG não conseguiu rever a validade das chaves; o que ele diz desta "
                       "chave pode estar desatualizado."));
}

} // namespace

QString fingerprintText(const char *fingerprint)
{
    const QString hex = QString::fromLatin1(fingerprint ? fingerprint : "").toUpper();
    QString grouped;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        if (i > 0)
            grouped += i == hex.size() / 2 ? QStringLiteral("  ") : QStringLiteral(" ");
        grouped += hex.mid(i, 4);
    }
    return QStringLiteral("Impressão digital: ") + grouped;
}

GpgME::Error certifyKey(const GpgME::Key &key, const GpgME::Key &signer, GpgME::PassphraseProvider &provider)
{
    PassphraseHook hook{&provider, QByteArray(signer.keyID()) + ' ' + QByteArray(signer.userID(0).id())};
    GpgmeContext ctx;
    gpgme_error_t err = newLoopbackContext(&ctx);
    if (!ctx)
        return GpgME::Error(err);
    gpgme_set_passphrase_cb(ctx.get(), passphraseToGnupg, &hook);
    GpgmeKey target;
    GpgmeKey certifier;
    if (!err)
        err = getKey(ctx.get(), key.primaryFingerprint(), false, &target);
    if (!err)
        err = getKey(ctx.get(), signer.primaryFingerprint(), true, &certifier);
    if (!err)
        err = gpgme_signers_add(ctx.get(), certifier.get());
    if (!err)
        err = gpgme_op_keysign(ctx.get(), target.get(), nullptr, 0, GPGME_KEYSIGN_NOEXPIRE);
    return GpgME::Error(err);
}

bool offerCertification(Session &s, const GpgME::Key &key)
{
    // A key of the user's own needs no certification; an expired or revoked one serves no more.
    if (key.isNull() || key.hasSecret() || key.isExpired() || key.isRevoked())
        return true;
    // What the key carries decides, not what the trust database remembers of it.
    QString listError;
    const std::vector<GpgME::Key> own = listKeys(*s.ctx, KeySet::Secret, &listError);
    const bool certified = carriesCertification(s, key, own);
    if (certified != (keyValidity(key) >= GpgME::UserID::Full))
        recomputeValidity();
    if (certified)
        return true;
    say(QStringLiteral("Esta chave não está certificada. Confira a impressão digital com o dono da chave "
                       "(por telefone, por exemplo) antes de certificá-la."));
    if (!console::askYesNo(QStringLiteral("Certificar esta chave com a sua chave de assinar"))) {
        say(QStringLiteral("A chave ficou sem certificação: ao criptografar para ela, a ferramenta vai "
                           "avisar e perguntar."));
        return true;
    }
    const std::optional<GpgME::Key> signer = chooseCertifier(own, listError);
    if (!signer)
        return false;
    GpgME::Error err;
    const PassphraseAttempt certify = [&]() -> std::optional<GpgME::Error> {
        return certifyKey(key, *signer, s.passphrase);
    };
    switch (withPassphraseTries(s.passphrase, kPassphraseTries, certify, isBadPassphrase, &err)) {
    case PassphraseOutcome::Done:
        say(QStringLiteral("Chave certificada."));
        return true;
    case PassphraseOutcome::Canceled:
        say(QStringLiteral("Cancelado; a chave não foi certificada."));
        return false;
    case PassphraseOutcome::WrongPassphrase:
    case PassphraseOutcome::Failed:
    case PassphraseOutcome::NotTried:
        break;
    }
    say(QStringLiteral("A chave não foi certificada: %1.").arg(reason(err)));
    return false;
}

} // namespace pgpcmd
