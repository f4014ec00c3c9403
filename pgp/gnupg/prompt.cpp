#include "pgp/gnupg/prompt.h"

#include "pgp/gnupg/keys.h"
#include "pgp/rules/listing.h"
#include "pgp/terminal/console.h"

#include <cstdlib>
#include <cstring>

namespace pgpcmd {

void PassphrasePrompt::setFixed(QByteArray &&passphrase)
{
    if (fixed_)
        console::wipe(*fixed_);
    fixed_.reset();
    if (!passphrase.isEmpty())
        fixed_ = std::move(passphrase);
}

char *PassphrasePrompt::getPassphrase(const char *useridHint, const char *, bool, bool &canceled)
{
    ++asked_;
    // One buffer, never copied by us: the fixed passphrase itself, or the one just typed.
    std::optional<QByteArray> typed;
    const QByteArray *secret = fixed_ ? &*fixed_ : nullptr;
    if (!secret) {
        // The hint is "LONGKEYID user id"; the user knows the key by its user ID.
        QString who = utf8(useridHint);
        const qsizetype space = who.indexOf(QLatin1Char(' '));
        if (space > 0)
            who = who.mid(space + 1);
        typed = console::readSecret(QStringLiteral("Senha da chave \"%1\": ").arg(printableUserId(who)));
        if (!typed) {
            canceled = canceled_ = true;
            return nullptr;
        }
        secret = &*typed;
    }
    // GPGME takes the copy, writes it to GnuPG and wipes and frees it.
    char *copy = static_cast<char *>(std::malloc(size_t(secret->size()) + 1));
    if (copy) {
        std::memcpy(copy, secret->constData(), size_t(secret->size()));
        copy[secret->size()] = '\0';
    }
    if (typed)
        console::wipe(*typed);
    canceled = false;
    return copy;
}

} // namespace pgpcmd
