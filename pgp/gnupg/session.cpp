/*
 * Opens the GnuPG home and the files a command works on, and works out how long a key still
 * serves. Session::open settles the home, its configuration and its public keyring in that order;
 * a failing step ends the opening with false. The context comes last, at once or through a later
 * openContext. OpenedInput::open resolves the paths, opens the input and only then opens its
 * session. usableUntil and expiryWarning share one scale: seconds since the epoch, with 0 for no
 * end.
 */
#include "pgp/gnupg/session.h"

#include "pgp/files/keyring.h"
#include "pgp/gnupg/context.h"
#include "pgp/gnupg/fallbackkeyring.h"
#include "pgp/gnupg/home.h"
#include "pgp/gnupg/keys.h"
#include "pgp/rules/listing.h"
#include "pgp/rules/names.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"

#include <QDateTime>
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
    // Kept in the session because openContext, which reads it, may run long after this call.
    mayAsk = mayAskForPassphrase;
    std::optional<QString> h = prepareHome(error);
    if (!h)
        return false;
    // publicKeyring() is built from home, so home is set before the keyring is recovered and
    // checked.
    home = *h;
    if (!readConfigAndNoteFallbacks(home, error))
        return false;
    // A gpg killed while it replaced the keyring left it set aside as NAME~.
    recoverKeyring(publicKeyring());
    if (!checkKeyring(publicKeyring(), terminalSafe(shownPath(publicKeyring())), error))
        return false;
    keyrings.remember(home);
    useHome(home);
    // With withContext false this succeeds while ctx is still null; openContext has to run before
    // ctx is used.
    return !withContext || openContext(error);
}

bool Session::openContext(QString *error)
{
    // A context already made is kept, so calling this again costs nothing.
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
    // The && stops at the first failure: an input that cannot be opened starts no session.
    // contextLater is read here, so it must be set before the call.
    return openSource(input, source, &size, error) && session.open(error, true, !contextLater);
}

void showKey(const GpgME::Key &key, bool secret)
{
    for (const QString &line : keyLines(toListed(key), secret))
        say(line);
    say(keyDatesText(toDates(key)));
}

GpgME::UserID::Validity keyValidity(const GpgME::Key &key)
{
    // Unknown is the lowest value of the enum, so a key whose user IDs are all revoked, or that
    // has none, gives Unknown.
    GpgME::UserID::Validity best = GpgME::UserID::Unknown;
    for (const GpgME::UserID &uid : key.userIDs()) {
        if (!uid.isRevoked() && uid.validity() > best)
            best = uid.validity();
    }
    return best;
}

qint64 usableUntil(const GpgME::Key &key, KeyUse use)
{
    if (key.isNull() || key.isRevoked() || key.isExpired() || key.isDisabled() || key.isInvalid())
        return -1;
    // gpg takes the newest subkey that can do the work and is still good.
    const GpgME::Subkey *chosen = nullptr;
    // A named copy, because chosen points into it and is still read after the loop.
    const std::vector<GpgME::Subkey> subkeys = key.subkeys();
    for (const GpgME::Subkey &sub : subkeys) {
        const bool can = use == KeyUse::Encrypt ? sub.canEncrypt() : sub.canSign();
        if (!can || sub.isRevoked() || sub.isExpired() || sub.isDisabled() || sub.isInvalid())
            continue;
        // With equal creation times the subkey listed first stays chosen.
        if (!chosen || sub.creationTime() > chosen->creationTime())
            chosen = &sub;
    }
    if (!chosen)
        return -1;
    // Subkey 0 is the primary key itself.
    const qint64 primaryEnd = key.subkey(0).neverExpires() ? 0 : qint64(key.subkey(0).expirationTime());
    const qint64 subkeyEnd = chosen->neverExpires() ? 0 : qint64(chosen->expirationTime());
    // 0 means no end, so a plain qMin would let it hide a real one. With ends 0 and 1800000000 the
    // larger, 1800000000, is right; with two zeros the result is 0.
    if (primaryEnd == 0 || subkeyEnd == 0)
        return qMax(primaryEnd, subkeyEnd);
    return qMin(primaryEnd, subkeyEnd);
}

QString whyUnusable(const GpgME::Key &key, KeyUse use)
{
    const QString work = use == KeyUse::Encrypt ? QStringLiteral("criptografar") : QStringLiteral("assinar");
    // The first match decides: a key both revoked and expired is told as revoked.
    if (key.isRevoked())
        return QStringLiteral("foi revogada e não serve mais para %1").arg(work);
    if (key.isExpired())
        return QStringLiteral("venceu em %1 e não serve mais para %2")
            .arg(toDates(key).expires.toString(QStringLiteral("yyyy/MM/dd")), work);
    if (key.isDisabled())
        return QStringLiteral("está desativada no chaveiro");
    return QStringLiteral("não tem subchave válida para %1 (vencida ou revogada)").arg(work);
}

QString expiryWarning(const QString &whichKey, qint64 until, qint64 now, const QString &advice)
{
    if (until <= 0 || until - now > kExpiryWarningSeconds)
        return {};
    // Days as the calendar counts them, in the days the dates are shown in.
    const QDate end = QDateTime::fromSecsSinceEpoch(until, Qt::UTC).date();
    // Calendar days, not spans of 24 hours: from 23:00 to 01:00 the next day is two hours, yet
    // daysTo gives 1 and the text says "amanhã".
    const qint64 days = QDateTime::fromSecsSinceEpoch(now, Qt::UTC).date().daysTo(end);
    const QString left = days <= 0   ? QStringLiteral("hoje")
                         : days == 1 ? QStringLiteral("amanhã")
                                     : QStringLiteral("daqui a %1 dias").arg(days);
    return QStringLiteral("ATENÇÃO: %1 vence em %2 (%3); %4.")
        .arg(whichKey, end.toString(QStringLiteral("yyyy/MM/dd")), left, advice);
}

} // namespace pgpcmd
