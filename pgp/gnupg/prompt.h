// The passphrase prompt GPGME calls when GnuPG needs a key's passphrase.
#pragma once

#include <gpgme++/interfaces/passphraseprovider.h>

#include <QByteArray>

#include <optional>

namespace pgpcmd {

// Asks the user for a key's passphrase, or hands over one fixed passphrase (key generation,
// where we asked twice before). The retries after a wrong passphrase are the caller's.
class PassphrasePrompt : public GpgME::PassphraseProvider
{
public:
    char *getPassphrase(const char *useridHint, const char *description, bool previousWasBad,
                        bool &canceled) override;

    PassphrasePrompt() = default;
    PassphrasePrompt(const PassphrasePrompt &) = delete;
    PassphrasePrompt &operator=(const PassphrasePrompt &) = delete;
    ~PassphrasePrompt() override { setFixed({}); }
    // Takes the passphrase (the caller's buffer is left empty); an empty one ends the fixed
    // passphrase, wiping it.
    void setFixed(QByteArray &&passphrase);
    int asked() const { return asked_; }
    bool canceled() const { return canceled_; }
    void resetCounters()
    {
        asked_ = 0;
        canceled_ = false;
    }

private:
    std::optional<QByteArray> fixed_;
    int asked_ = 0;
    bool canceled_ = false;
};

} // namespace pgpcmd
