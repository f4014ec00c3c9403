#include "pgp/messagecommands.h"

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
#include "pgp/rules/listing.h"
#include "pgp/rules/names.h"
#include "pgp/rules/reasons.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"
#include "platform/paths/names.h"

#include <gpgme.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

using console::say;

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(win::hostBytes(a).constData(), &sa) == 0 &&
           ::stat(win::hostBytes(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A wrong passphrase shows as "Bad passphrase", or, when decrypting, as a key that could
// not be used although we were asked for its passphrase.
bool wrongPassphrase(const GpgME::Error &err, const PassphrasePrompt &prompt)
{
    if (isBadPassphrase(err))
        return true;
    return prompt.asked() > 0 && (err.code() == GPG_ERR_NO_SECKEY || err.code() == GPG_ERR_DECRYPT_FAILED);
}

// Why -es or -p wrote nothing, after an operation that asked for a passphrase; failed tells
// any other failure.
int nothingWritten(PassphraseOutcome outcome, const QString &failed)
{
    switch (outcome) {
    case PassphraseOutcome::Canceled:
        return fail(QStringLiteral("cancelado; nada foi gravado"));
    case PassphraseOutcome::WrongPassphrase:
        return fail(QStringLiteral("senha incorreta; nada foi gravado"));
    case PassphraseOutcome::Done:
    case PassphraseOutcome::Failed:
    case PassphraseOutcome::NotTried:
        break;
    }
    return fail(failed);
}

// One pass of the data through GnuPG: from the file read, at its start, into the file written,
// shown on bar.
using DataPass = std::function<GpgME::Error(int input, int output, console::ProgressBar &bar)>;

// The data phase of -es and -p: pass runs from the start of the input into an emptied out,
// shown on the progress bar, and again after a wrong passphrase. 0, or the exit status after
// saying why nothing was written; failed words an error other than the passphrase.
int passData(OpenedInput &in, BesideFile &out, const DataPass &pass,
             const std::function<QString(const GpgME::Error &)> &failed)
{
    QString error;
    const PassphraseAttempt attempt = [&]() -> std::optional<GpgME::Error> {
        if (!out.reset(&error))
            return std::nullopt;
        console::ProgressBar bar(in.size);
        ::lseek(in.source.fd, 0, SEEK_SET);
        const GpgME::Error err = pass(in.source.fd, out.fd(), bar);
        if (!err)
            bar.complete();
        bar.finish();
        return err;
    };
    const WrongPassphraseTest wrong = [&](const GpgME::Error &err) {
        return wrongPassphrase(err, in.session.passphrase);
    };
    GpgME::Error err;
    const PassphraseOutcome outcome =
        withPassphraseTries(in.session.passphrase, kPassphraseTries, attempt, wrong, &err);
    if (outcome == PassphraseOutcome::Done)
        return 0;
    return nothingWritten(outcome, outcome == PassphraseOutcome::NotTried ? error : failed(err));
}

// Ask before replacing a file, unless the caller already has the user's word (+force); a
// folder in the way is never replaced.
bool mayWrite(const QString &hostPath, const QString &shown, QString *error, bool force = false)
{
    // By the name's own bytes: a name that is no UTF-8 would be looked up as another one.
    const QByteArray host = win::hostBytes(hostPath);
    struct stat st;
    if (::lstat(host.constData(), &st) != 0)
        return true;
    if (::stat(host.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("%1 é uma pasta").arg(terminalSafe(shown));
        return false;
    }
    if (force)
        return true;
    if (!console::askYesNo(QStringLiteral("O arquivo %1 já existe. Substituir").arg(terminalSafe(shown)))) {
        *error = QStringLiteral("o arquivo %1 não foi substituído").arg(terminalSafe(shown));
        return false;
    }
    return true;
}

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

// Says what the signatures are; false when one of them is bad.
bool reportSignatures(Session &s, const std::vector<SeenSignature> &signatures)
{
    if (signatures.empty()) {
        say(QStringLiteral("O arquivo não estava assinado."));
        return true;
    }
    // gpg names the signer on its status line; a key it named nobody by is looked up, all in
    // one listing (a look-up of its own, GPGME's key(), would start gpg twice more).
    QStringList fingerprints;
    for (const SeenSignature &sig : signatures) {
        if (sig.userId.isEmpty() && !sig.fingerprint.isEmpty() && sig.status != GPG_ERR_NO_PUBKEY)
            fingerprints << QString::fromLatin1(sig.fingerprint);
    }
    QString listError;
    const std::vector<GpgME::Key> signerKeys =
        fingerprints.isEmpty() || !s.openContext(&listError)
            ? std::vector<GpgME::Key>()
            : listKeys(*s.ctx, KeySet::Public, &listError, fingerprints);
    bool allGood = true;
    for (const SeenSignature &sig : signatures) {
        const QString fpr = QString::fromLatin1(sig.fingerprint);
        // The date and its time stay together on one line.
        const QString when = QDateTime::fromSecsSinceEpoch(sig.created)
                                 .toString(QStringLiteral("yyyy/MM/dd hh:mm"))
                                 .replace(QLatin1Char(' '), kNoBreak);
        // A key gpg does not have is known by its ID.
        const auto key = std::find_if(signerKeys.cbegin(), signerKeys.cend(), [&](const GpgME::Key &k) {
            for (const GpgME::Subkey &sub : k.subkeys()) {
                if (!fpr.isEmpty() && utf8(sub.fingerprint()).endsWith(fpr, Qt::CaseInsensitive))
                    return true;
            }
            return false;
        });
        const QString who = !sig.userId.isEmpty() ? QString::fromUtf8(sig.userId)
                            : key == signerKeys.cend() || key->numUserIDs() == 0
                                ? QStringLiteral("0x") + fpr.right(8)
                                : utf8(key->userID(0).id());
        switch (sig.status) {
        case GPG_ERR_NO_ERROR:
            say(QStringLiteral("Assinatura correta de \"%1\", feita em %2.").arg(printableUserId(who), when));
            if (sig.validity < GpgME::Signature::Full)
                say(QStringLiteral("ATENÇÃO: a chave que assinou não está certificada."));
            break;
        case GPG_ERR_BAD_SIGNATURE:
            allGood = false;
            say(QStringLiteral(
                    "ATENÇÃO: a assinatura de \"%1\" NÃO confere: o arquivo foi alterado ou não veio "
                    "dessa chave.")
                    .arg(printableUserId(who)));
            break;
        case GPG_ERR_NO_PUBKEY:
            say(QStringLiteral(
                    "Assinado por uma chave desconhecida (ID 0x%1): a assinatura não pôde ser conferida.")
                    .arg(fpr.right(8).toUpper()));
            break;
        default:
            say(QStringLiteral("Assinatura de \"%1\" com problema: %2.")
                    .arg(printableUserId(who), reason(GpgME::Error::fromCode(sig.status))));
            break;
        }
    }
    return allGood;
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

int decrypt(const Options &o)
{
    OpenedInput in;
    // gpg does the whole work and names the signers itself: GPGME is needed only for a key it
    // did not name.
    in.contextLater = true;
    QString error;
    if (!in.open(o.source, &error))
        return fail(error);
    const QString &message = in.input;
    Session &s = in.session;

    const QString folder = QDir::currentPath();
    BesideFile out(folder);
    if (!out.open(&error))
        return fail(error);
    GpgStatus seen(GpgStatus::Operation::Decrypt);
    const DataPass decryptAndVerify = [&](int cipher, int plain, console::ProgressBar &bar) {
        seen = GpgStatus(GpgStatus::Operation::Decrypt);
        return runGpg(decryptArguments(in.size, bar.shown()), cipher, plain, in.size, s.passphrase, bar,
                      seen);
    };
    const auto failure = [](const GpgME::Error &err) {
        return QStringLiteral("não foi possível decriptografar: %1; nada foi gravado")
            .arg(reasonText(err, Doing::Decrypting));
    };
    if (const int status = passData(in, out, decryptAndVerify, failure))
        return status;
    if (!reportSignatures(s, seen.signatures()))
        return fail(
            QStringLiteral("o arquivo decriptografado não foi gravado, porque a assinatura não confere"));

    QString name = outputName(storedNameText(seen.storedName()), o.source);
    if (sameFile(message, folder + QLatin1Char('/') + name))
        name += QStringLiteral(".dec");
    const QString target = folder + QLatin1Char('/') + name;
    if (!mayWrite(target, name, &error))
        return fail(error);
    if (!out.commit(target, &error))
        return fail(error);
    say(QStringLiteral("Arquivo decriptografado: %1").arg(terminalSafe(name)));
    return 0;
}

} // namespace pgpcmd
