/*
 * Lets the user certify another person's key with one of their own. offerCertification decides
 * whether to ask, has chooseCertifier pick the signing key, and runs certifyKey under the shared
 * passphrase retry logic. certifyKey opens its own GPGME context through the C API, and
 * passphraseToGnupg answers that context's passphrase requests from the session's provider.
 */
#include "pgp/certify.h"

#include "pgp/console.h"
#include "pgp/gnupg.h"
#include "pgp/gpgmehandles.h"
#include "pgp/listing.h"
#include "pgp/passphrasetries.h"

#include <gpgme.h>

#include <QByteArray>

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
    // The returned string belongs to this function and is released with std::free, so a provider
    // has to allocate it with malloc or a relative such as strdup.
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
    // GnuPG reads the passphrase as one line, so the newline goes out even when there is no
    // passphrase to send.
    gpgme_io_writen(fd, "\n", 1);
    if (canceled || !secret)
        return gpgme_error(GPG_ERR_CANCELED);
    return written ? 0 : gpgme_error_from_syserror();
}

// The user's key that certifies: the only one with a secret part, or the one the user picks.
std::optional<GpgME::Key> chooseCertifier(Session &s)
{
    QString error;
    std::vector<GpgME::Key> own = listKeys(*s.ctx, KeySet::Secret, &error);
    // Filtering comes before the count, so a user with two secret keys of which one can certify is
    // not asked to choose.
    std::erase_if(own, [](const GpgME::Key &k) { return !k.canCertify(); });
    if (own.empty()) {
        say(error.isEmpty()
                ? QStringLiteral("Não há chave sua que possa certificar; crie antes o seu par de chaves.")
                : error);
        return std::nullopt;
    }
    if (own.size() == 1)
        return own.front();
    say(QStringLiteral("Certificar com qual das suas chaves?"));
    for (size_t i = 0; i < own.size(); ++i)
        say(QStringLiteral("  %1) %2").arg(i + 1).arg(printableUserId(utf8(own[i].userID(0).id()))));
    const QString answer = console::readAnswer(QStringLiteral("Escolha [1]: "));
    // Text that is not a number becomes 0 and fails the range check below. With three keys, Enter
    // picks 1, while "x" and "4" are refused.
    const size_t choice = answer.isEmpty() ? 1 : size_t(answer.toUInt());
    if (choice < 1 || choice > own.size()) {
        say(QStringLiteral("Escolha inválida; a chave não foi certificada."));
        return std::nullopt;
    }
    return own[choice - 1];
}

} // namespace

// Groups the digits in fours with a wider gap at the middle, the way GnuPG prints them: 40 digits
// give ten groups, with two spaces before the one that starts at digit index 20. A null
// fingerprint leaves only the label.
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
    // The context keeps a bare pointer to hook, so hook is declared first and outlives it.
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
    // Here true asks for the secret key, since the signer must be able to sign; the target above
    // needs only its public part.
    if (!err)
        err = getKey(ctx.get(), signer.primaryFingerprint(), true, &certifier);
    if (!err)
        err = gpgme_signers_add(ctx.get(), certifier.get());
    // The null user ID means that all user IDs of the target are signed; the flag makes the
    // signature one without an expiry date.
    if (!err)
        err = gpgme_op_keysign(ctx.get(), target.get(), nullptr, 0, GPGME_KEYSIGN_NOEXPIRE);
    return GpgME::Error(err);
}

// False means that a certification the user agreed to did not happen. Declining returns true, as
// does a key that needs no certification: a null one, the user's own, or one already at full
// validity.
bool offerCertification(Session &s, const GpgME::Key &key)
{
    if (key.isNull() || key.hasSecret() || keyValidity(key) >= GpgME::UserID::Full)
        return true;
    say(QStringLiteral("Esta chave não está certificada. Confira a impressão digital com o dono da chave "
                       "(por telefone, por exemplo) antes de certificá-la."));
    if (!console::askYesNo(QStringLiteral("Certificar esta chave com a sua chave de assinar")))
        return true;
    const std::optional<GpgME::Key> signer = chooseCertifier(s);
    if (!signer)
        return false;
    GpgME::Error err;
    // Safe to repeat after a wrong passphrase, because each call builds a new context and fetches
    // both keys again.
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
