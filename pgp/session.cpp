/*
 * Opens the GnuPG session and holds helpers for paths and keys. Session::open prepares the home,
 * checks the public keyring, has the keyring attributes remembered and only then puts the home in
 * use and creates the context, unless that is left to a later openContext. OpenedInput::open
 * resolves its paths first, then opens the source, then the session.
 */
#include "pgp/session.h"

#include "pgp/console.h"
#include "pgp/keyring.h"
#include "pgp/listing.h"
#include "pgp/names.h"
#include "pgp/terminaltext.h"

#include <QDir>

namespace pgpcmd {

using console::say;

int fail(const QString &message)
{
    say(QStringLiteral("Erro: ") + message);
    return 1;
}

bool Session::open(QString *error, bool mayAskForPassphrase, bool withContext)
{
    mayAsk = mayAskForPassphrase;
    std::optional<QString> h = prepareHome(error);
    if (!h)
        return false;
    home = *h;
    if (!checkKeyring(publicKeyring(), terminalSafe(shownPath(publicKeyring())), error))
        return false;
    keyrings.remember(home);
    useHome(home);
    return !withContext || openContext(error);
}

bool Session::openContext(QString *error)
{
    // An existing context is kept, so a repeated call succeeds without making another.
    if (ctx)
        return true;
    ctx = pgpcmd::openContext(home, error);
    if (!ctx)
        return false;
    // Without a provider a request for a passphrase fails at once: how -kxa never asks.
    if (mayAsk)
        ctx->setPassphraseProvider(&passphrase);
    return true;
}

QString resolvePath(const QString &given, QString *error, const QString &named)
{
    const QString host = hostPathOf(given, QDir::currentPath());
    if (host.isEmpty())
        *error =
            QStringLiteral("unidade desconhecida em %1").arg(terminalSafe(named.isEmpty() ? given : named));
    return host;
}

bool OpenedInput::open(const QString &givenInput, QString *error, const QString &givenOutput)
{
    input = resolvePath(givenInput, error);
    if (input.isEmpty())
        return false;
    if (!givenOutput.isEmpty()) {
        output = resolvePath(givenOutput, error);
        if (output.isEmpty())
            return false;
    }
    // A source that cannot be opened ends it here, before the GnuPG home is prepared.
    return openSource(input, source, &size, error) && session.open(error, true, !contextLater);
}

void showKey(const GpgME::Key &key, bool secret)
{
    for (const QString &line : keyLines(toListed(key), secret))
        say(line);
}

GpgME::UserID::Validity keyValidity(const GpgME::Key &key)
{
    GpgME::UserID::Validity best = GpgME::UserID::Unknown;
    for (const GpgME::UserID &uid : key.userIDs()) {
        // Only a strictly better validity replaces the best so far; a key without user IDs, or
        // with all of them revoked, stays Unknown.
        if (!uid.isRevoked() && uid.validity() > best)
            best = uid.validity();
    }
    return best;
}

} // namespace pgpcmd
