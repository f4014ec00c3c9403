/*
 * Tries a passphrase on a throwaway signature, then serves the same one to the real operation.
 * Each probe makes GPGME call getPassphrase, which asks through the prompt and keeps a copy in
 * kept_. Later requests are answered from that copy unless GPGME reports it bad.
 */
#include "pgp/gnupg/unlock.h"

#include "pgp/gnupg/errors.h"
#include "pgp/terminal/console.h"

#include <gpgme++/data.h>
#include <gpgme++/signingresult.h>

#include <cstdlib>
#include <cstring>

namespace pgpcmd {

CheckedPassphrase::~CheckedPassphrase()
{
    console::wipe(kept_);
}

PassphraseOutcome CheckedPassphrase::unlock(GpgME::Context &ctx, int tries, GpgME::Error *err)
{
    ctx.setPassphraseProvider(this);
    const PassphraseAttempt probe = [&]() -> std::optional<GpgME::Error> {
        // Without this a second try would be handed the rejected passphrase again instead of
        // asking.
        console::wipe(kept_);
        GpgME::Data text("x", 1, true);
        GpgME::Data signature;
        return ctx.sign(text, signature, GpgME::Detached).error();
    };
    return withPassphraseTries(prompt_, tries, probe, isBadPassphrase, err);
}

char *CheckedPassphrase::getPassphrase(const char *useridHint, const char *description, bool previousWasBad,
                                       bool &canceled)
{
    if (!kept_.isEmpty() && !previousWasBad) {
        // GPGME frees what we return, after wiping it.
        char *copy = static_cast<char *>(std::malloc(size_t(kept_.size()) + 1));
        if (copy) {
            std::memcpy(copy, kept_.constData(), size_t(kept_.size()));
            copy[kept_.size()] = '\0';
        }
        canceled = false;
        return copy;
    }
    char *typed = prompt_.getPassphrase(useridHint, description, previousWasBad, canceled);
    // Wiped before it is replaced; a null answer leaves kept_ empty.
    console::wipe(kept_);
    if (typed)
        kept_ = QByteArray(typed);
    return typed;
}

} // namespace pgpcmd
