#include "pgp/commands.h"

#include "pgp/agentcache.h"
#include "pgp/beside.h"
#include "pgp/certify.h"
#include "pgp/config.h"
#include "pgp/console.h"
#include "pgp/gnupg.h"
#include "pgp/gpgrun.h"
#include "pgp/inputs.h"
#include "pgp/keyring.h"
#include "pgp/keyringattrs.h"
#include "pgp/localtime.h"
#include "pgp/names.h"
#include "pgp/options.h"
#include "pgp/reasons.h"
#include "pgp/sampling.h"
#include "pgp/terminaltext.h"
#include "pgp/title.h"
#include "pgp/unlock.h"
#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"

#include <gpgme++/data.h>
#include <gpgme++/error.h>
#include <gpgme++/importresult.h>
#include <gpgme++/keygenerationresult.h>
#include <gpgme.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

using console::say;

constexpr int kPassphraseTries = 3;
// GnuPG reads and writes through pipes that GPGME feeds; bigger chunks mean fewer trips
// through its loop, which is what keeps us level with a plain gpg run on big files.
constexpr const char *kIoBufferSize = "1048576";

int fail(const QString &message)
{
    say(QStringLiteral("Erro: ") + message);
    return 1;
}

// One GnuPG session: the home, a context and the passphrase prompt it uses.
struct Session
{
    QString home;
    KeyringAttributes keyrings; // put back when the session ends, after GnuPG is done
    std::unique_ptr<GpgME::Context> ctx;
    PassphrasePrompt passphrase;

    bool open(QString *error, bool mayAsk = true)
    {
        std::optional<QString> h = prepareHome(error);
        if (!h)
            return false;
        home = *h;
        if (!checkKeyring(publicKeyring(), terminalSafe(shownPath(publicKeyring())), error))
            return false;
        keyrings.remember(home);
        ctx = openContext(home, error);
        if (!ctx)
            return false;
        // Without a provider a request for a passphrase fails at once: how -kxa never asks.
        if (mayAsk)
            ctx->setPassphraseProvider(&passphrase);
        return true;
    }

    QString publicKeyring() const { return home + QStringLiteral("/pubring.pgp"); }
};

// A file GnuPG reads, opened and checked by us.
struct FileSource
{
    int fd = -1;

    ~FileSource()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool openSource(const QString &hostPath, FileSource &src, qint64 *size, QString *error)
{
    src.fd = openRegularFile(hostPath, terminalSafe(shownPath(hostPath)), error);
    struct stat st;
    if (src.fd < 0)
        return false;
    if (::fstat(src.fd, &st) != 0) {
        *error = QStringLiteral("não foi possível abrir %1").arg(shownPath(hostPath));
        return false;
    }
    *size = st.st_size;
    return true;
}

GpgME::Data sinkData(int fd)
{
    gpgme_data_t dh = nullptr;
    if (gpgme_data_new_from_fd(&dh, fd) != 0)
        return GpgME::Data::null;
    gpgme_data_set_flag(dh, "io-buffer-size", kIoBufferSize);
    return GpgME::Data(dh);
}

// Deflate a few samples of the file: input that does not shrink is stored as it is.
bool sourceWorthCompressing(int fd, qint64 size)
{
    constexpr qint64 window = 64 * 1024;
    QList<QByteArray> samples;
    for (qint64 at : sampleOffsets(size, window, 8)) {
        QByteArray chunk(int(std::min(window, size - at)), Qt::Uninitialized);
        const ssize_t n = ::pread(fd, chunk.data(), size_t(chunk.size()), at);
        if (n <= 0)
            break;
        chunk.truncate(n);
        samples << chunk;
    }
    return worthCompressing(samples);
}

bool writeAllStdout(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

void showKey(const GpgME::Key &key, bool secret)
{
    for (const QString &line : keyLines(toListed(key), secret))
        say(line);
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

GpgME::UserID::Validity keyValidity(const GpgME::Key &key)
{
    GpgME::UserID::Validity best = GpgME::UserID::Unknown;
    for (const GpgME::UserID &uid : key.userIDs()) {
        if (!uid.isRevoked() && uid.validity() > best)
            best = uid.validity();
    }
    return best;
}

// A wrong passphrase shows as "Bad passphrase", or, when decrypting, as a key that could
// not be used although we were asked for its passphrase.
bool wrongPassphrase(const GpgME::Error &err, const PassphrasePrompt &prompt)
{
    if (isBadPassphrase(err))
        return true;
    return prompt.asked() > 0 && (err.code() == GPG_ERR_NO_SECKEY || err.code() == GPG_ERR_DECRYPT_FAILED);
}

// Ask before replacing a file; a folder in the way is never replaced.
bool mayWrite(const QString &hostPath, const QString &shown, QString *error)
{
    const QFileInfo info(hostPath);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir()) {
        *error = QStringLiteral("%1 é uma pasta").arg(terminalSafe(shown));
        return false;
    }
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
        say(QStringLiteral("ATENÇÃO: a chave que assina não serve para cifrar; você não poderá abrir "
                           "este arquivo depois."));
        return recipients;
    }
    say(QStringLiteral("Cifrando também para a sua chave de assinar, para que você possa abrir o arquivo."));
    recipients.push_back(signer);
    return recipients;
}

int listKeysCommand(const Options &o, bool secret)
{
    Session s;
    QString error;
    if (!s.open(&error, false))
        return fail(error);
    // The listing shows no validity. Under its own trust model gpg would weigh every key
    // against the trust database: a quarter of the listing of a big keyring.
    if (const GpgME::Error err = s.ctx->setFlag("trust-model", "always"))
        return fail(reason(err));
    std::vector<GpgME::Key> keys = listKeys(*s.ctx, secret ? KeySet::Secret : KeySet::Public, &error);
    if (!error.isEmpty())
        return fail(error);
    QList<ListedKey> listed;
    for (const GpgME::Key &key : keys) {
        ListedKey l = toListed(key);
        if (!o.userId.isEmpty()) {
            const bool hit = std::any_of(l.userIds.cbegin(), l.userIds.cend(), [&](const QString &uid) {
                return listedUserId(uid).contains(o.userId, Qt::CaseInsensitive);
            });
            if (!hit)
                continue;
        }
        listed << l;
    }
    const QString ring =
        secret ? s.home + QStringLiteral("/private-keys-v1.d") : s.home + QStringLiteral("/pubring.pgp");
    if (!writeAllStdout(win::toCp1252(listingText(shownPath(ring), listed, secret))))
        return fail(QStringLiteral("não foi possível escrever a listagem"));
    return 0;
}

int encryptSign(const Options &o)
{
    const QString source = hostPathOf(o.source, QDir::currentPath());
    const QString target = hostPathOf(o.target, QDir::currentPath());
    if (source.isEmpty() || target.isEmpty())
        return fail(QStringLiteral("unidade desconhecida em %1")
                        .arg(source.isEmpty() ? terminalSafe(o.source) : terminalSafe(o.target)));
    FileSource src;
    qint64 size = 0;
    QString error;
    if (!openSource(source, src, &size, &error))
        return fail(error);

    Session s;
    if (!s.open(&error))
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

    say(QStringLiteral("Cifrando %1 para a chave:").arg(terminalSafe(o.source)));
    showKey(*recipient, false);
    say(QStringLiteral("Assinando com a chave:"));
    showKey(*signer, true);
    if (!recipient->canEncrypt())
        return fail(QStringLiteral(
            "a chave de destino não serve para cifrar (revogada, vencida ou sem subchave de cifra)"));
    if (!signer->canSign())
        return fail(QStringLiteral("a chave que assina não serve para assinar (revogada ou vencida)"));
    const std::vector<GpgME::Key> recipients = withSelf(*recipient, *signer, readConfig(s.home));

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
    if (!mayWrite(target, o.target, &error))
        return fail(error);

    if (const GpgME::Error err = s.ctx->addSigningKey(*signer))
        return fail(reason(err));
    CheckedPassphrase passphrase(s.passphrase);
    GpgME::Error unlockErr;
    // With the passphrase in the agent's cache there is nothing to ask before the data, and the
    // probe would cost a whole signature more.
    const CheckedPassphrase::Outcome unlocked = signingPassphraseCached(s.home, *signer)
                                                    ? CheckedPassphrase::Outcome::Unlocked
                                                    : passphrase.unlock(*s.ctx, kPassphraseTries, &unlockErr);
    switch (unlocked) {
    case CheckedPassphrase::Outcome::Unlocked:
        break;
    case CheckedPassphrase::Outcome::WrongPassphrase:
        return fail(QStringLiteral("senha incorreta; nada foi gravado"));
    case CheckedPassphrase::Outcome::Canceled:
        return fail(QStringLiteral("cancelado; nada foi gravado"));
    case CheckedPassphrase::Outcome::Failed:
        return fail(QStringLiteral("não foi possível assinar: %1; nada foi gravado").arg(reason(unlockErr)));
    }

    if (!sourceWorthCompressing(src.fd, size))
        flags = GpgME::Context::EncryptionFlags(flags | GpgME::Context::NoCompress);

    BesideFile out(targetInfo.absolutePath());
    if (!out.open(&error))
        return fail(error);
    const QByteArray storedName = QFileInfo(source).fileName().toUtf8();

    for (int attempt = 1;; ++attempt) {
        if (!out.reset(&error))
            return fail(error);
        s.passphrase.resetCounters();
        console::ProgressBar bar(size);
        ::lseek(src.fd, 0, SEEK_SET);
        GpgStatus seen(GpgStatus::Operation::EncryptSign);
        const GpgME::Error err =
            runGpg(encryptSignArguments(encryptSignRequest(recipients, *signer, flags, storedName), size,
                                        bar.shown()),
                   src.fd, out.fd(), size, passphrase, bar, seen);
        bar.finish();
        // The prompt knows it was cancelled even when gpg, stopped, said nothing of it.
        if (s.passphrase.canceled() || err.isCanceled())
            return fail(QStringLiteral("cancelado; nada foi gravado"));
        if (!err)
            break;
        if (wrongPassphrase(err, s.passphrase) && attempt < kPassphraseTries) {
            say(QStringLiteral("Senha incorreta; tente de novo."));
            continue;
        }
        if (wrongPassphrase(err, s.passphrase))
            return fail(QStringLiteral("senha incorreta; nada foi gravado"));
        return fail(QStringLiteral("não foi possível cifrar: %1; nada foi gravado").arg(reason(err)));
    }
    if (!out.commit(target, &error))
        return fail(error);
    say(QStringLiteral("Arquivo cifrado e assinado: %1").arg(terminalSafe(o.target)));
    return 0;
}

// Says what the signatures are; false when one of them is bad.
bool reportSignatures(GpgME::Context &ctx, const std::vector<SeenSignature> &signatures)
{
    if (signatures.empty()) {
        say(QStringLiteral("O arquivo não estava assinado."));
        return true;
    }
    // The signers' keys in one listing on this context: a look-up of its own (GPGME's key())
    // would open a second context and start gpg twice more.
    QStringList fingerprints;
    for (const SeenSignature &sig : signatures) {
        if (!sig.fingerprint.isEmpty())
            fingerprints << QString::fromLatin1(sig.fingerprint);
    }
    QString listError;
    const std::vector<GpgME::Key> signerKeys = fingerprints.isEmpty()
                                                   ? std::vector<GpgME::Key>()
                                                   : listKeys(ctx, KeySet::Public, &listError, fingerprints);
    bool allGood = true;
    for (const SeenSignature &sig : signatures) {
        const QString fpr = QString::fromLatin1(sig.fingerprint);
        const QString when =
            QDateTime::fromSecsSinceEpoch(sig.created).toString(QStringLiteral("yyyy/MM/dd hh:mm"));
        // A key gpg does not have is known by its ID.
        const auto key = std::find_if(signerKeys.cbegin(), signerKeys.cend(), [&](const GpgME::Key &k) {
            for (const GpgME::Subkey &sub : k.subkeys()) {
                if (!fpr.isEmpty() && utf8(sub.fingerprint()).endsWith(fpr, Qt::CaseInsensitive))
                    return true;
            }
            return false;
        });
        const QString who = key == signerKeys.cend() || key->numUserIDs() == 0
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

int decrypt(const Options &o)
{
    const QString message = hostPathOf(o.source, QDir::currentPath());
    if (message.isEmpty())
        return fail(QStringLiteral("unidade desconhecida em %1").arg(terminalSafe(o.source)));
    FileSource src;
    qint64 size = 0;
    QString error;
    if (!openSource(message, src, &size, &error))
        return fail(error);
    Session s;
    if (!s.open(&error))
        return fail(error);

    const QString folder = QDir::currentPath();
    BesideFile out(folder);
    if (!out.open(&error))
        return fail(error);
    GpgStatus seen(GpgStatus::Operation::Decrypt);
    for (int attempt = 1;; ++attempt) {
        if (!out.reset(&error))
            return fail(error);
        s.passphrase.resetCounters();
        console::ProgressBar bar(size);
        ::lseek(src.fd, 0, SEEK_SET);
        seen = GpgStatus(GpgStatus::Operation::Decrypt);
        const GpgME::Error err =
            runGpg(decryptArguments(size, bar.shown()), src.fd, out.fd(), size, s.passphrase, bar, seen);
        bar.finish();
        // The prompt knows it was cancelled even when gpg, stopped, said nothing of it.
        if (s.passphrase.canceled() || err.isCanceled())
            return fail(QStringLiteral("cancelado; nada foi gravado"));
        if (!err)
            break;
        if (wrongPassphrase(err, s.passphrase) && attempt < kPassphraseTries) {
            say(QStringLiteral("Senha incorreta; tente de novo."));
            continue;
        }
        if (wrongPassphrase(err, s.passphrase))
            return fail(QStringLiteral("senha incorreta; nada foi gravado"));
        return fail(QStringLiteral("não foi possível decifrar: %1; nada foi gravado")
                        .arg(reasonText(err, Doing::Decrypting)));
    }
    if (!reportSignatures(*s.ctx, seen.signatures()))
        return fail(QStringLiteral("o arquivo decifrado não foi gravado, porque a assinatura não confere"));

    QString name = outputName(storedNameText(seen.storedName()), o.source);
    if (sameFile(message, folder + QLatin1Char('/') + name))
        name += QStringLiteral(".dec");
    const QString target = folder + QLatin1Char('/') + name;
    if (!mayWrite(target, name, &error))
        return fail(error);
    if (!out.commit(target, &error))
        return fail(error);
    say(QStringLiteral("Arquivo decifrado: %1").arg(terminalSafe(name)));
    return 0;
}

QString readAnswer(const QString &question)
{
    console::prompt(question);
    const std::optional<QByteArray> line = console::readVisibleLine();
    return line ? QString::fromUtf8(*line).trimmed() : QString();
}

bool hasControl(const QString &text)
{
    return printableUserId(text) != text;
}

// The passphrase of a new key, typed twice. A slip in the repeat asks for both again, so that
// the name and e-mail already given are not lost.
std::optional<QByteArray> askNewPassphrase(QString *error)
{
    for (int attempt = 1;; ++attempt) {
        std::optional<QByteArray> first = console::readSecret(QStringLiteral("Senha da nova chave: "));
        std::optional<QByteArray> second =
            first ? console::readSecret(QStringLiteral("Repita a senha: ")) : std::nullopt;
        if (!first || !second) {
            if (first)
                console::wipe(*first);
            *error = QStringLiteral("a senha não foi digitada");
            return std::nullopt;
        }
        const bool empty = first->isEmpty();
        const bool same = *first == *second;
        console::wipe(*second);
        if (same && !empty)
            return first;
        console::wipe(*first);
        *error =
            empty ? QStringLiteral("a senha não pode ser vazia") : QStringLiteral("as senhas não conferem");
        if (attempt == kPassphraseTries)
            return std::nullopt;
        say(empty ? QStringLiteral("A senha não pode ser vazia; digite de novo.")
                  : QStringLiteral("As senhas não conferem; digite de novo."));
    }
}

int generateKey(const Options &o)
{
    Session s;
    QString error;
    if (!s.open(&error))
        return fail(error);

    struct Kind
    {
        const char *primary;
        const char *encryption;
    };
    static constexpr Kind kinds[] = {{"ed25519", "cv25519"}, {"rsa3072", "rsa3072"}, {"rsa4096", "rsa4096"}};
    int choice = 1;
    if (!o.recommended) {
        say(QStringLiteral("Tipo de chave:"));
        say(QStringLiteral("  1) ed25519 para assinar e cv25519 para cifrar (recomendado)"));
        say(QStringLiteral("  2) RSA de 3072 bits"));
        say(QStringLiteral("  3) RSA de 4096 bits"));
        const QString answer = readAnswer(QStringLiteral("Escolha [1]: "));
        choice = answer.isEmpty() ? 1 : answer.toInt();
        if (choice < 1 || choice > 3)
            return fail(QStringLiteral("escolha inválida"));
    }

    say(QStringLiteral("Identificador de usuário da nova chave: o nome e o e-mail do dono."));
    const QString name = readAnswer(QStringLiteral("Nome: "));
    if (name.isEmpty() || hasControl(name) || name.contains(QLatin1Char('<')) ||
        name.contains(QLatin1Char('>')))
        return fail(QStringLiteral("nome inválido"));
    const QString email = readAnswer(QStringLiteral("E-mail: "));
    if (hasControl(email) || email.contains(QLatin1Char(' ')) || email.contains(QLatin1Char('<')) ||
        email.contains(QLatin1Char('>')) || (!email.isEmpty() && !email.contains(QLatin1Char('@'))))
        return fail(QStringLiteral("e-mail inválido"));
    const QString userId = email.isEmpty() ? name : name + QStringLiteral(" <") + email + QLatin1Char('>');

    const std::vector<GpgME::Key> keys = listKeys(*s.ctx, KeySet::Public, &error);
    if (!error.isEmpty())
        return fail(error);
    for (const GpgME::Key &key : keys) {
        for (const GpgME::UserID &uid : key.userIDs()) {
            if (utf8(uid.id()) == userId)
                return fail(QStringLiteral("já existe uma chave com o identificador \"%1\"").arg(userId));
        }
    }

    std::optional<QByteArray> passphrase = askNewPassphrase(&error);
    if (!passphrase)
        return fail(error);
    s.passphrase.setFixed(std::move(*passphrase));

    say(QStringLiteral("Gerando as chaves..."));
    const Kind kind = kinds[choice - 1];
    const QByteArray uidBytes = userId.toUtf8();
    const GpgME::KeyGenerationResult made =
        s.ctx->createKeyEx(uidBytes.constData(), kind.primary, 0, 0, GpgME::Key(),
                           GPGME_CREATE_SIGN | GPGME_CREATE_CERT | GPGME_CREATE_NOEXPIRE);
    if (made.error() || !made.fingerprint())
        return fail(QStringLiteral("não foi possível gerar a chave: %1").arg(reason(made.error())));
    GpgME::Error err;
    GpgME::Key key = s.ctx->key(made.fingerprint(), err, true);
    if (err || key.isNull())
        return fail(QStringLiteral("a chave gerada não foi encontrada: %1").arg(reason(err)));
    err = s.ctx->createSubkey(key, kind.encryption, 0, 0, GPGME_CREATE_ENCR | GPGME_CREATE_NOEXPIRE);
    s.passphrase.setFixed({});
    if (err)
        return fail(QStringLiteral("não foi possível gerar a subchave de cifra: %1").arg(reason(err)));
    key = s.ctx->key(made.fingerprint(), err, false);
    say(QStringLiteral("Par de chaves gerado:"));
    showKey(key, false);
    say(fingerprintText(key.primaryFingerprint()));
    return 0;
}

int exportArmored(const Options &o)
{
    const QString shown = o.target + QStringLiteral(".asc");
    const QString target = hostPathOf(shown, QDir::currentPath());
    if (target.isEmpty())
        return fail(QStringLiteral("unidade desconhecida em %1").arg(terminalSafe(o.target)));
    Session s;
    QString error;
    if (!s.open(&error, false))
        return fail(error);
    const std::vector<GpgME::Key> keys = listKeys(*s.ctx, KeySet::Public, &error);
    if (!error.isEmpty())
        return fail(error);
    const std::optional<GpgME::Key> key = chooseKey(keys, o.userId, false, &error);
    if (!key)
        return fail(error);
    const QFileInfo info(target);
    if (!QFileInfo(info.absolutePath()).isDir())
        return fail(QStringLiteral("a pasta de %1 não existe").arg(terminalSafe(shown)));
    if (info.isDir())
        return fail(QStringLiteral("%1 é uma pasta").arg(terminalSafe(shown)));

    BesideFile out(info.absolutePath());
    if (!out.open(&error))
        return fail(error);
    s.ctx->setArmor(true);
    GpgME::Data data = sinkData(out.fd());
    if (const GpgME::Error err = s.ctx->exportPublicKeys(key->primaryFingerprint(), data))
        return fail(QStringLiteral("não foi possível exportar a chave: %1").arg(reason(err)));
    struct stat st;
    if (::fstat(out.fd(), &st) != 0 || st.st_size == 0)
        return fail(QStringLiteral("o GnuPG não exportou a chave"));
    if (!out.commit(target, &error))
        return fail(error);
    say(QStringLiteral("Chave pública gravada em %1").arg(terminalSafe(shown)));
    return 0;
}

// The user's key that certifies: the only one with a secret part, or the one the user picks.
std::optional<GpgME::Key> chooseCertifier(Session &s)
{
    QString error;
    std::vector<GpgME::Key> own = listKeys(*s.ctx, KeySet::Secret, &error);
    std::erase_if(own, [](const GpgME::Key &k) { return !k.canCertify(); });
    if (own.empty()) {
        say(error.isEmpty()
                ? QStringLiteral("Não há chave sua que possa certificar; crie antes o seu par de chaves.")
                : error);
        return std::nullopt;
    }
    if (own.size() == 1)
        return own.front();
    say(QStringLiteral("Certificar com qual das suas chaves?"));
    for (size_t i = 0; i < own.size(); ++i)
        say(QStringLiteral("  %1) %2").arg(i + 1).arg(printableUserId(utf8(own[i].userID(0).id()))));
    const QString answer = readAnswer(QStringLiteral("Escolha [1]: "));
    const size_t choice = answer.isEmpty() ? 1 : size_t(answer.toUInt());
    if (choice < 1 || choice > own.size()) {
        say(QStringLiteral("Escolha inválida; a chave não foi certificada."));
        return std::nullopt;
    }
    return own[choice - 1];
}

// Offers to certify a key the user has just added; false when the certification failed.
bool offerCertification(Session &s, const GpgME::Key &key)
{
    if (key.isNull() || key.hasSecret() || keyValidity(key) >= GpgME::UserID::Full)
        return true;
    say(QStringLiteral("Esta chave não está certificada. Confira a impressão digital com o dono da chave "
                       "(por telefone, por exemplo) antes de certificá-la."));
    if (!console::askYesNo(QStringLiteral("Certificar esta chave com a sua chave de assinar")))
        return true;
    const std::optional<GpgME::Key> signer = chooseCertifier(s);
    if (!signer)
        return false;
    for (int attempt = 1;; ++attempt) {
        s.passphrase.resetCounters();
        const GpgME::Error err = certifyKey(key, *signer, s.passphrase);
        if (s.passphrase.canceled() || err.isCanceled()) {
            say(QStringLiteral("Cancelado; a chave não foi certificada."));
            return false;
        }
        if (!err) {
            say(QStringLiteral("Chave certificada."));
            return true;
        }
        if (isBadPassphrase(err) && attempt < kPassphraseTries) {
            say(QStringLiteral("Senha incorreta; tente de novo."));
            continue;
        }
        say(QStringLiteral("A chave não foi certificada: %1.").arg(reason(err)));
        return false;
    }
}

// Why an import wrote nothing, when the cause was the keyring and not the file: a full disk,
// or a keyring gpg could not write. Empty otherwise.
QString importWriteFailure(Session &s)
{
    GpgME::Data diagnostics;
    s.ctx->getAuditLog(diagnostics, GpgME::Context::DiagnosticAuditLog);
    const QString cause = keyringWriteFailure(QByteArray::fromStdString(diagnostics.toString()));
    if (cause.isEmpty())
        return {};
    struct statvfs fs;
    const bool full = ::statvfs(QFile::encodeName(s.home).constData(), &fs) == 0 && fs.f_bavail == 0;
    const QString ring = shownPath(s.publicKeyring());
    return full ? QStringLiteral("o disco de %1 está cheio").arg(ring)
                : QStringLiteral("o GnuPG não conseguiu gravar o chaveiro %1 (%2)").arg(ring, cause);
}

int addKeys(const Options &o)
{
    const QString path = hostPathOf(o.source, QDir::currentPath());
    if (path.isEmpty())
        return fail(QStringLiteral("unidade desconhecida em %1").arg(terminalSafe(o.source)));
    FileSource src;
    qint64 size = 0;
    QString error;
    if (!openSource(path, src, &size, &error))
        return fail(error);
    Session s;
    if (!s.open(&error))
        return fail(error);

    // GnuPG tells a keyring it cannot write only on its stderr; GPGME keeps that for us.
    s.ctx->setFlag("diagnostics", "1");
    GpgME::Data data(src.fd);
    const GpgME::ImportResult result = s.ctx->importKeys(data);
    if (result.error())
        return fail(QStringLiteral("não foi possível ler as chaves de %1: %2")
                        .arg(terminalSafe(o.source), reasonText(result.error(), Doing::AddingKeys)));
    if (result.numConsidered() == 0) {
        const QString failure = importWriteFailure(s);
        if (!failure.isEmpty())
            return fail(QStringLiteral("as chaves de %1 não foram acrescentadas: %2")
                            .arg(terminalSafe(o.source), failure));
        return fail(QStringLiteral("nenhuma chave encontrada em %1").arg(terminalSafe(o.source)));
    }

    bool certified = true;
    for (const GpgME::Import &imp : result.imports()) {
        GpgME::Error err;
        // With the secret mark: a key of the user's own is never offered for certification.
        s.ctx->setKeyListMode(GpgME::Local | GpgME::WithSecret);
        const GpgME::Key key = s.ctx->key(imp.fingerprint(), err, false);
        if (imp.error()) {
            say(QStringLiteral("Chave 0x%1 não acrescentada: %2")
                    .arg(utf8(imp.fingerprint()).right(8).toUpper(), reason(imp.error())));
            continue;
        }
        const unsigned st = imp.status();
        if (st & GpgME::Import::NewKey) {
            say(QStringLiteral("Chave nova:"));
        } else if (st &
                   (GpgME::Import::NewUserIDs | GpgME::Import::NewSignatures | GpgME::Import::NewSubkeys)) {
            QStringList what;
            if (st & GpgME::Import::NewUserIDs)
                what << QStringLiteral("identificadores de usuário");
            if (st & GpgME::Import::NewSubkeys)
                what << QStringLiteral("subchaves");
            if (st & GpgME::Import::NewSignatures)
                what << QStringLiteral("assinaturas");
            say(QStringLiteral("Chave atualizada (novos: %1):").arg(what.join(QStringLiteral(", "))));
        } else if (st & GpgME::Import::ContainedSecretKey) {
            say(QStringLiteral("Parte secreta acrescentada:"));
        } else {
            say(QStringLiteral("Chave já presente, sem mudanças:"));
        }
        if (key.isNull())
            continue;
        showKey(key, false);
        say(fingerprintText(key.primaryFingerprint()));
        if (!offerCertification(s, key))
            certified = false;
    }
    say(QStringLiteral("%1 chave(s) lida(s): %2 nova(s), %3 sem mudanças.")
            .arg(result.numConsidered())
            .arg(result.numImported())
            .arg(result.numUnchanged()));
    return result.notImported() > 0 || !certified ? 1 : 0;
}

enum class Removal
{
    Removed,
    Declined,
    Failed,
};

// Asks about one key (once more for a secret part) and removes it.
Removal removeOneKey(const GpgME::Key &key, QString *why)
{
    const QByteArray fpr(key.primaryFingerprint());
    const bool hasSecret = key.hasSecret();
    if (!console::askYesNo(QStringLiteral("Remover esta chave do chaveiro"))) {
        *why = QStringLiteral("nada foi removido");
        return Removal::Declined;
    }
    if (hasSecret) {
        say(QStringLiteral(
            "Esta chave tem parte secreta: sem ela não será mais possível decifrar o que foi cifrado "
            "para ela nem assinar com ela."));
        if (!console::askYesNo(QStringLiteral("Remover também a parte secreta"))) {
            *why = QStringLiteral("nada foi removido (a parte pública só sai junto com a secreta)");
            return Removal::Declined;
        }
    }

    // gpgmepp's deleteKey reports success for a key with a secret part and deletes nothing;
    // the C call with both flags does the work.
    gpgme_ctx_t c = nullptr;
    if (gpgme_new(&c) != 0) {
        *why = QStringLiteral("não foi possível iniciar o GPGME");
        return Removal::Failed;
    }
    gpgme_key_t k = nullptr;
    gpgme_error_t err = gpgme_set_pinentry_mode(c, GPGME_PINENTRY_MODE_LOOPBACK);
    if (!err)
        err = gpgme_get_key(c, fpr.constData(), &k, 0);
    if (!err)
        err = gpgme_op_delete_ext(c, k, GPGME_DELETE_FORCE | (hasSecret ? GPGME_DELETE_ALLOW_SECRET : 0));
    if (k)
        gpgme_key_unref(k);
    gpgme_release(c);
    if (err) {
        *why = QStringLiteral("não foi possível remover a chave: %1").arg(reason(GpgME::Error(err)));
        return Removal::Failed;
    }
    say(QStringLiteral("Chave removida."));
    return Removal::Removed;
}

int removeKey(const Options &o)
{
    Session s;
    QString error;
    if (!s.open(&error))
        return fail(error);
    const std::vector<GpgME::Key> keys = listKeys(*s.ctx, KeySet::PublicWithSecret, &error);
    if (!error.isEmpty())
        return fail(error);
    const std::vector<GpgME::Key> found = matchingKeys(keys, o.userId);
    if (found.size() <= 1) {
        const std::optional<GpgME::Key> key = chooseKey(keys, o.userId, false, &error);
        if (!key)
            return fail(error);
        showKey(*key, false);
        return removeOneKey(*key, &error) == Removal::Removed ? 0 : fail(error);
    }
    // Two keys of one user ID (an impostor's copy beside the partner's): the program only
    // knows user IDs, so here each key is shown with what tells it apart and asked about.
    say(QStringLiteral("\"%1\" corresponde a %2 chaves; cada uma é mostrada a seguir.")
            .arg(terminalSafe(o.userId))
            .arg(found.size()));
    int removed = 0;
    bool failed = false;
    for (const GpgME::Key &key : found) {
        say(QString());
        for (const QString &line : keyDetailLines(key, false))
            say(line);
        const Removal r = removeOneKey(key, &error);
        removed += r == Removal::Removed ? 1 : 0;
        if (r == Removal::Failed) {
            failed = true;
            fail(error);
        }
    }
    say(QStringLiteral("%1 de %2 chaves removida(s).").arg(removed).arg(found.size()));
    return removed > 0 && !failed ? 0 : 1;
}

bool isInteractive(Action action)
{
    return action == Action::EncryptSign || action == Action::Decrypt || action == Action::KeyGen ||
           action == Action::AddKeys || action == Action::RemoveKey;
}

int dispatch(const Options &o)
{
    switch (o.action) {
    case Action::Usage:
        break;
    case Action::ListPublic:
        return listKeysCommand(o, false);
    case Action::ListSecret:
        return listKeysCommand(o, true);
    case Action::EncryptSign:
        return encryptSign(o);
    case Action::Decrypt:
        return decrypt(o);
    case Action::KeyGen:
        return generateKey(o);
    case Action::ExportArmor:
        return exportArmored(o);
    case Action::AddKeys:
        return addKeys(o);
    case Action::RemoveKey:
        return removeKey(o);
    }
    console::prompt(usageText());
    return 0;
}

} // namespace

int run(const QStringList &args)
{
    const Options o = parseOptions(args);
    if (!o.ok()) {
        say(QStringLiteral("pgp: ") + o.error);
        console::prompt(usageText());
        return 2;
    }
    if (o.action == Action::Usage) {
        console::prompt(usageText());
        return args.isEmpty() ? 2 : 0;
    }
    console::keepSecretsOutOfDumps();
    console::installInterruptCleanup();
    showWindowTitle(o);
    adoptDosTimeZone();
    const bool interactive = isInteractive(o.action);
    if (interactive)
        console::beginQuietRun();
    const int status = dispatch(o);
    if (interactive) {
        console::holdWindow();
        console::endQuietRun();
    }
    return status;
}

} // namespace pgpcmd
