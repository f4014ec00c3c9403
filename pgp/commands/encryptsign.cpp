// -es: a file encrypted for a key and signed with the user's own.
#include "pgp/commands/handlers.h"

#include "pgp/files/beside.h"
#include "pgp/files/config.h"
#include "pgp/gnupg/context.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/gpgmedata.h"
#include "pgp/gnupg/keys.h"
#include "pgp/gnupg/passphrasetries.h"
#include "pgp/gnupg/prompt.h"
#include "pgp/gnupg/session.h"
#include "pgp/gnupg/unlock.h"
#include "pgp/gpgrun/agentcache.h"
#include "pgp/gpgrun/gpgrun.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"
#include "platform/paths/names.h"

#include <gpgme.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "pgp/commands/messagework.h"
#include <algorithm>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

using console::say;

// The recipients of -es: the destination key, and the signing key too when the settings ask
// for it, so that the sender can open what it sent.
std::vector<GpgME::Key> withSelf(const GpgME::Key &recipient, const GpgME::Key &signer, const Config &config)
{
    std::vector<GpgME::Key> recipients{recipient};
    if (!config.encryptToSelf || qstrcmp(recipient.primaryFingerprint(), signer.primaryFingerprint()) == 0)
        return recipients;
    if (!signer.canEncrypt()) {
        say(QStringLiteral("ATENÇÃO: a chave que assina não serve para criptografar; você não poderá abrir "
                           "este arquivo depois."));
        return recipients;
    }
    say(QStringLiteral(
        "Criptografando também para a sua chave de assinar, para que você possa abrir o arquivo."));
    recipients.push_back(signer);
    return recipients;
}

const QString kDestinationKey = QStringLiteral("a chave de destino");
const QString kOwnSigningKey = QStringLiteral("a sua chave de assinar");
const QString kRenewDestination = QStringLiteral("peça ao parceiro a chave renovada");
const QString kRenewSigning =
    QStringLiteral("crie um par novo (Cria nova chave/senha) e mande a cópia ao parceiro");

// Why a key chosen for -es cannot do its part, and what to do.
QString unusable(const GpgME::Key &key, KeyUse use)
{
    const bool encrypt = use == KeyUse::Encrypt;
    return QStringLiteral("%1 %2; %3")
        .arg(encrypt ? kDestinationKey : kOwnSigningKey, whyUnusable(key, use),
             encrypt ? kRenewDestination : kRenewSigning);
}

} // namespace

int encryptSign(const Options &o)
{
    OpenedInput in;
    in.contextLater = true;
    QString error;
    if (!in.open(o.source, &error, o.target))
        return fail(error);
    const QString &source = in.input;
    const QString &target = in.output;
    Session &s = in.session;
    // Asked now, the agent answers while GPGME starts and gpg lists the keys.
    AgentCacheQuery agent(s.home);
    if (!s.openContext(&error))
        return fail(error);

    // The two keys named, not the whole keyring: a listing costs gpg time per key.
    const bool lookUp = gpgSearchFindsAll(o.userId) && gpgSearchFindsAll(o.signUserId);
    const std::vector<GpgME::Key> publicKeys =
        listKeys(*s.ctx, KeySet::PublicWithSecret, &error,
                 lookUp ? QStringList{o.userId, o.signUserId} : QStringList());
    if (!error.isEmpty())
        return fail(error);
    const std::optional<GpgME::Key> recipient = chooseKey(publicKeys, o.userId, false, &error);
    if (!recipient)
        return fail(error);
    std::vector<GpgME::Key> secretKeys;
    std::copy_if(publicKeys.cbegin(), publicKeys.cend(), std::back_inserter(secretKeys),
                 [](const GpgME::Key &k) { return k.hasSecret(); });
    const std::optional<GpgME::Key> signer = chooseKey(secretKeys, o.signUserId, true, &error);
    if (!signer)
        return fail(error);

    say(QStringLiteral("Criptografando %1 para a chave:").arg(terminalSafe(o.source)));
    showKey(*recipient, false);
    say(QStringLiteral("Assinando com a chave:"));
    showKey(*signer, true);
    // Refused or warned about before anything is asked: an expired key cannot do its part, and
    // one that is about to expire needs a new copy in good time.
    const qint64 encryptUntil = usableUntil(*recipient, KeyUse::Encrypt);
    const qint64 signUntil = usableUntil(*signer, KeyUse::Sign);
    if (encryptUntil < 0 || !recipient->canEncrypt())
        return fail(unusable(*recipient, KeyUse::Encrypt));
    if (signUntil < 0 || !signer->canSign())
        return fail(unusable(*signer, KeyUse::Sign));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString &warning : {expiryWarning(kDestinationKey, encryptUntil, now, kRenewDestination),
                                   expiryWarning(kOwnSigningKey, signUntil, now, kRenewSigning)}) {
        if (!warning.isEmpty())
            say(warning);
    }
    const std::optional<Config> config = readConfig(s.home, &error);
    if (!config)
        return fail(error);
    const std::vector<GpgME::Key> recipients = withSelf(*recipient, *signer, *config);

    GpgME::Context::EncryptionFlags flags = GpgME::Context::None;
    if (keyValidity(*recipient) < GpgME::UserID::Full) {
        // The classic tool's question: the key may be anyone's, since nobody we trust signed it.
        say(QStringLiteral(
            "ATENÇÃO: a chave de destino não está certificada; nada garante que ela pertença a "
            "quem o nome diz."));
        if (!console::askYesNo(QStringLiteral("Usar esta chave assim mesmo")))
            return fail(QStringLiteral("cancelado; nada foi gravado"));
        flags = GpgME::Context::EncryptionFlags(flags | GpgME::Context::AlwaysTrust);
    }

    // Our own key was not weighed above, and need not be: it is the user's, whatever GnuPG
    // thinks of a secret key imported from elsewhere.
    if (recipients.size() > 1 && keyValidity(*signer) < GpgME::UserID::Full)
        flags = GpgME::Context::EncryptionFlags(flags | GpgME::Context::AlwaysTrust);

    const QFileInfo targetInfo(target);
    if (!QFileInfo(targetInfo.absolutePath()).isDir())
        return fail(QStringLiteral("a pasta de %1 não existe").arg(terminalSafe(o.target)));
    if (sameFile(source, target))
        return fail(QStringLiteral("a saída não pode ser o próprio arquivo de origem"));
    if (!mayWrite(target, o.target, &error, o.force))
        return fail(error);

    if (const GpgME::Error err = s.ctx->addSigningKey(*signer))
        return fail(reason(err));
    CheckedPassphrase passphrase(s.passphrase);
    GpgME::Error unlockErr;
    // With the passphrase in the agent's cache there is nothing to ask before the data, and the
    // probe would cost a whole signature more.
    const PassphraseOutcome unlocked = agent.signingPassphraseCached(*signer)
                                           ? PassphraseOutcome::Done
                                           : passphrase.unlock(*s.ctx, kPassphraseTries, &unlockErr);
    if (unlocked != PassphraseOutcome::Done)
        return nothingWritten(
            unlocked,
            QStringLiteral("não foi possível assinar: %1; nada foi gravado").arg(reason(unlockErr)));

    if (!sourceWorthCompressing(in.source.fd, in.size))
        flags = GpgME::Context::EncryptionFlags(flags | GpgME::Context::NoCompress);

    BesideFile out(targetInfo.absolutePath());
    if (!out.open(&error))
        return fail(error);
    const QByteArray storedName = QFileInfo(source).fileName().toUtf8();

    const EncryptSignRequest request = encryptSignRequest(recipients, *signer, flags, storedName);
    const DataPass signAndEncrypt = [&](int plain, int cipher, console::ProgressBar &bar) {
        GpgStatus seen(GpgStatus::Operation::EncryptSign);
        return runGpg(encryptSignArguments(request, in.size, bar.shown()), plain, cipher, in.size, passphrase,
                      bar, seen);
    };
    const auto failure = [](const GpgME::Error &err) {
        return QStringLiteral("não foi possível criptografar: %1; nada foi gravado").arg(reason(err));
    };
    if (const int status = passData(in, out, signAndEncrypt, failure))
        return status;
    if (!out.commit(target, &error))
        return fail(error);
    say(QStringLiteral("Arquivo criptografado e assinado: %1").arg(terminalSafe(o.target)));
    return 0;
}

} // namespace pgpcmd
