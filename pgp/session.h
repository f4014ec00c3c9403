// What every command shares: its GnuPG session, its way of failing, and how it shows a key.
#pragma once

#include "pgp/gnupg.h"
#include "pgp/keyringattrs.h"

#include <gpgme++/context.h>
#include <gpgme++/key.h>

#include <QString>

#include <memory>

namespace pgpcmd {

// A passphrase is asked this many times in all.
constexpr int kPassphraseTries = 3;

// "Erro: " and the message; the exit status of a failure.
int fail(const QString &message);

// One GnuPG session: the home, a context and the passphrase prompt it uses.
struct Session
{
    QString home;
    KeyringAttributes keyrings; // put back when the session ends, after GnuPG is done
    std::unique_ptr<GpgME::Context> ctx;
    PassphrasePrompt passphrase;

    bool open(QString *error, bool mayAsk = true);

    QString publicKeyring() const { return home + QStringLiteral("/pubring.pgp"); }
};

// A key's listing lines.
void showKey(const GpgME::Key &key, bool secret);
// The best validity of its user IDs that are not revoked.
GpgME::UserID::Validity keyValidity(const GpgME::Key &key);

} // namespace pgpcmd
