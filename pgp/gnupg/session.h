// What every command shares: its GnuPG session, its opening (the paths it was given, the file it
// reads), its way of failing, and how it shows a key.
#pragma once

#include "pgp/files/keyringattrs.h"
#include "pgp/gnupg/context.h"
#include "pgp/gnupg/gpgmedata.h"
#include "pgp/gnupg/prompt.h"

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
    bool mayAsk = true;

    // withContext false leaves ctx to openContext, for a command that may need none: making
    // one costs a gpg run.
    bool open(QString *error, bool mayAsk = true, bool withContext = true);
    bool openContext(QString *error);

    QString publicKeyring() const { return home + QStringLiteral("/pubring.pgp"); }
};

// The host path of a path the user gave; empty when the drive map lacks its drive, with
// "unidade desconhecida em" and named (the path as given, unless said otherwise) in *error.
QString resolvePath(const QString &given, QString *error, const QString &named = {});

// The opening of a command that reads a file: the paths it was given, all resolved before
// anything is opened, then the file, then the session.
struct OpenedInput
{
    QString input;  // host path of the file read
    QString output; // host path of the file to write, when one was given
    FileSource source;
    qint64 size = 0;
    Session session;
    bool contextLater = false; // the session opens without its context (Session::open)

    bool open(const QString &givenInput, QString *error, const QString &givenOutput = {});
};

// A key's listing lines, and under them its dates (keyDatesText).
void showKey(const GpgME::Key &key, bool secret);
// The best validity of its user IDs that are not revoked.
GpgME::UserID::Validity keyValidity(const GpgME::Key &key);

enum class KeyUse
{
    Encrypt,
    Sign,
};
// Until when key serves for use, in seconds since the epoch: the end of its primary key or of
// the subkey gpg takes for it (the newest good one that can), whichever comes first; 0 when
// neither ends, -1 when it serves no more.
qint64 usableUntil(const GpgME::Key &key, KeyUse use);

// Why key serves no more for use, to follow "a chave": "venceu em 2025/01/31 e não serve mais
// para criptografar", "foi revogada e ...", "não tem subchave válida para ...".
QString whyUnusable(const GpgME::Key &key, KeyUse use);

// A key is warned about this long before it ends.
constexpr qint64 kExpiryWarningSeconds = 30 * 24 * 3600;
// "ATENÇÃO: <whichKey> vence em 2027/01/05 (daqui a 12 dias); <advice>." for a key that ends
// (until, 0: never) within kExpiryWarningSeconds of now; empty otherwise.
QString expiryWarning(const QString &whichKey, qint64 until, qint64 now, const QString &advice);

} // namespace pgpcmd
