/*
 * Repeats an operation while its only trouble is a wrong passphrase, sorting each try's result
 * into an outcome that ends the loop or a message before the next try.
 */
#include "pgp/gnupg/passphrasetries.h"

#include "pgp/gnupg/prompt.h"
#include "pgp/terminal/console.h"

namespace pgpcmd {

PassphraseOutcome withPassphraseTries(PassphrasePrompt &prompt, int tries, const PassphraseAttempt &attempt,
                                      const WrongPassphraseTest &isWrong, GpgME::Error *err)
{
    for (int tried = 1;; ++tried) {
        prompt.resetCounters();
        const std::optional<GpgME::Error> result = attempt();
        // Without a result, err keeps its earlier value.
        if (!result)
            return PassphraseOutcome::NotTried;
        *err = *result;
        // A cancelled passphrase prompt can come back from GPGME without an error at all.
        if (prompt.canceled() || err->isCanceled())
            return PassphraseOutcome::Canceled;
        if (!*err)
            return PassphraseOutcome::Done;
        if (!isWrong(*err))
            return PassphraseOutcome::Failed;
        // Checked before the message, so that no further try is announced after the last: with
        // tries 3, the message appears at most twice.
        if (tried == tries)
            return PassphraseOutcome::WrongPassphrase;
        console::say(QStringLiteral("Senha incorreta; tente de novo."));
    }
}

} // namespace pgpcmd
