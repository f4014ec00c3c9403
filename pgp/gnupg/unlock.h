// The signing key's passphrase, asked and checked before the data goes through. GnuPG asks for
// it only when it makes the signature, after the whole file: on a big file the user waited for
// the question, and every wrong try went through the file again.
#pragma once

#include "pgp/gnupg/context.h"
#include "pgp/gnupg/passphrasetries.h"
#include "pgp/gnupg/prompt.h"

#include <gpgme++/error.h>
#include <gpgme++/interfaces/passphraseprovider.h>

#include <QByteArray>

namespace pgpcmd {

// Stands in for the prompt during a signing operation. unlock() signs a few bytes with the
// context's signing keys, so that GnuPG itself judges the passphrase; the one that passed is
// handed over again when the real operation asks, and wiped at the end.
class CheckedPassphrase : public GpgME::PassphraseProvider
{
public:
    explicit CheckedPassphrase(PassphrasePrompt &prompt) : prompt_(prompt) {}
    ~CheckedPassphrase() override;
    CheckedPassphrase(const CheckedPassphrase &) = delete;
    CheckedPassphrase &operator=(const CheckedPassphrase &) = delete;

    // The context must have its signing keys and no passphrase provider of its own; it keeps
    // this one afterwards. After a wrong passphrase "Senha incorreta; tente de novo.", up to
    // tries in all; Done when unlocked, the reason of a failure in *err.
    PassphraseOutcome unlock(GpgME::Context &ctx, int tries, GpgME::Error *err);

    char *getPassphrase(const char *useridHint, const char *description, bool previousWasBad,
                        bool &canceled) override;

private:
    PassphrasePrompt &prompt_;
    QByteArray kept_;
};

} // namespace pgpcmd
