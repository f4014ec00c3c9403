// An operation that may ask for a passphrase, run again after a wrong one. GnuPG judges a
// passphrase only by using it, so each try is the whole operation: a signature, a key
// signature, a file encrypted or decrypted.
#pragma once

#include "pgp/gnupg/prompt.h"

#include <gpgme++/error.h>

#include <functional>
#include <optional>

namespace pgpcmd {

enum class PassphraseOutcome
{
    Done,
    Canceled,        // the passphrase was not given, or GnuPG gave up
    WrongPassphrase, // wrong at every try
    Failed,          // another error
    NotTried,        // a try could not be made; the attempt knows why
};

// One try: its error, or nullopt when it could not be made, which ends the tries.
using PassphraseAttempt = std::function<std::optional<GpgME::Error>()>;
// Whether an error means a wrong passphrase.
using WrongPassphraseTest = std::function<bool(const GpgME::Error &)>;

// Runs attempt up to tries times while the passphrase is wrong, saying "Senha incorreta; tente
// de novo." before each new try. The prompt's counters are reset before each try, so that a
// cancel is that try's own. The last error in *err.
PassphraseOutcome withPassphraseTries(PassphrasePrompt &prompt, int tries, const PassphraseAttempt &attempt,
                                      const WrongPassphraseTest &isWrong, GpgME::Error *err);

} // namespace pgpcmd
