// The bridge to GnuPG through GPGME: the home in $PGPPATH with its classic public keyring,
// one context per operation with the loopback pinentry, the keys as the listing and the key
// matching see them, and the passphrase prompt.
#pragma once

#include "pgp/rules/keymatch.h"
#include "pgp/rules/listing.h"

#include <gpgme++/context.h>
#include <gpgme++/interfaces/passphraseprovider.h>
#include <gpgme++/key.h>

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pgpcmd {

// The home folder: $PGPPATH (a Windows path through the drive map, or a host path), else
// c:\tavelin. Created when missing, with a gpg.conf that makes pubring.pgp a plain OpenPGP
// keyring. nullopt, with the reason, when it cannot be used.
std::optional<QString> prepareHome(QString *error);

// The home as the user knows it (the Windows path when a drive holds it).
QString shownPath(const QString &hostPath);

// Points GnuPG at home, for GPGME's contexts and for any gpg started directly. Starts nothing.
void useHome(const QString &home);
// A context on the home useHome named, binary output, loopback pinentry. Making one starts
// gpg once, for its version.
std::unique_ptr<GpgME::Context> openContext(const QString &home, QString *error);
// The gpg GPGME starts, without asking GPGME: the first on PATH (GPGME's own search when it
// does not ask gpgconf); empty when PATH has none.
QString gpgOnPath();
// The gpg GPGME starts: the one on PATH, else the one GPGME knows; empty when there is none.
QString gpgProgram();

enum class KeySet
{
    Public,           // every key of the public keyring
    PublicWithSecret, // the same, each marked whether its secret part is here (one gpg run)
    Secret,           // only the keys with a secret part
};
// With patterns, only the keys gpg finds for any of them (gpg's own search, one run).
std::vector<GpgME::Key> listKeys(GpgME::Context &ctx, KeySet set, QString *error,
                                 const QStringList &patterns = {});

// Whether gpg's search for query surely finds every key matchKey would take for it, so that
// listing only those is the same as listing all.
bool gpgSearchFindsAll(const QString &query);

ListedKey toListed(const GpgME::Key &key);
KeyDates toDates(const GpgME::Key &key);
KeyCandidate toCandidate(const GpgME::Key &key);
QString utf8(const char *text);

// The keys a key argument names, by the rules of matchKey: none, one, or several.
std::vector<GpgME::Key> matchingKeys(const std::vector<GpgME::Key> &keys, const QString &query);
// A key's listing lines followed by its long key ID and its fingerprint: what tells apart two
// keys of the same user ID.
QStringList keyDetailLines(const GpgME::Key &key, bool secret);

// Resolve a key argument among keys; on failure the message names the candidates, each with
// its key ID, which identifies it exactly.
std::optional<GpgME::Key> chooseKey(const std::vector<GpgME::Key> &keys, const QString &query, bool secret,
                                    QString *error);

// A library error as the user reads it.
QString reason(const GpgME::Error &err);
bool isBadPassphrase(const GpgME::Error &err);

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
