// -kg: a new key pair, asked for on the terminal.
#include "pgp/commands/certify.h"
#include "pgp/commands/handlers.h"
#include "pgp/files/keyring.h"
#include "pgp/gnupg/context.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/fallbackkeyring.h"
#include "pgp/gnupg/keys.h"
#include "pgp/gnupg/session.h"
#include "pgp/gpgrun/child.h"
#include "pgp/rules/listing.h"
#include "pgp/terminal/console.h"

#include <gpgme++/keygenerationresult.h>
#include <gpgme.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

using console::say;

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

// Whether one of key's user IDs is userId, exactly.
bool namedAs(const GpgME::Key &key, const QString &userId)
{
    const std::vector<GpgME::UserID> uids = key.userIDs();
    return std::any_of(uids.cbegin(), uids.cend(),
                       [&userId](const GpgME::UserID &uid) { return utf8(uid.id()) == userId; });
}

// Removes the key of fingerprint from both keyrings, through gpg itself: GPGME's deletion
// leaves a key with a secret part in place. True when gpg did.
bool removeHalfMadeKey(const QByteArray &fingerprint)
{
    const QString gpg = gpgProgram();
    return !gpg.isEmpty() &&
           runQuietly(QFile::encodeName(gpg), {"gpg", "--batch", "--yes", "--no-tty",
                                               "--delete-secret-and-public-key", fingerprint}) == 0;
}

// A pair is made in two steps, and a run killed outright between them (SIGKILL, a crash, the
// machine off) leaves a primary key that receives no documents, under a user ID a new try
// then refuses. The run notes in the home what it is making, the note locked for its life;
// a later -kg that finds the note free removes what that run left half-made: keys of the
// noted user ID, made since the note, with no subkey to receive documents.
class GenerationNote
{
public:
    GenerationNote() = default;
    GenerationNote(const GenerationNote &) = delete;
    GenerationNote &operator=(const GenerationNote &) = delete;
    ~GenerationNote() { finish(); }

    // The run is over: the note goes. Before a held interruption ends the command, too.
    void finish()
    {
        if (m_fd >= 0) {
            ::unlink(m_path.constData());
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // Clears what a killed run left, then notes this one. False, with why, when another -kg
    // is at work in the home or the note cannot be written.
    bool open(GpgME::Context &ctx, const QString &home, const QString &userId, QString *why)
    {
        m_path = QFile::encodeName(home + QStringLiteral("/.pgp-kg-pending"));
        const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return noted(why);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            *why = QStringLiteral("outra geração de chave está em andamento");
            return false;
        }
        m_fd = fd;
        QFile note;
        if (note.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            clearLeftovers(ctx, note.readAll());
        const QByteArray line =
            userId.toUtf8() + '\t' + QByteArray::number(qint64(std::time(nullptr))) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, line.constData(), size_t(line.size()), 0) != line.size())
            return noted(why);
        return true;
    }

private:
    static bool noted(QString *why)
    {
        *why = QStringLiteral("não foi possível preparar a geração: %1")
                   .arg(reason(GpgME::Error(gpg_error(gpgme_err_code_from_errno(errno)))));
        return false;
    }

    static void clearLeftovers(GpgME::Context &ctx, const QByteArray &note)
    {
        const QList<QByteArray> head = note.split('\n').value(0).split('\t');
        bool ok = false;
        const qint64 since = head.value(1).toLongLong(&ok);
        if (head.size() != 2 || !ok)
            return;
        const QString userId = QString::fromUtf8(head[0]);
        QString unread;
        for (const GpgME::Key &key : listKeys(ctx, KeySet::Public, &unread)) {
            bool receives = false;
            for (const GpgME::Subkey &sub : key.subkeys())
                receives = receives || (sub.canEncrypt() && !sub.isRevoked() && !sub.isExpired());
            if (namedAs(key, userId) && !receives && key.primaryFingerprint() &&
                qint64(key.subkey(0).creationTime()) >= since - 1)
                removeHalfMadeKey(key.primaryFingerprint());
        }
    }

    QByteArray m_path;
    int m_fd = -1;
};

} // namespace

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
        say(QStringLiteral("  1) ed25519 para assinar e cv25519 para criptografar (recomendado)"));
        say(QStringLiteral("  2) RSA de 3072 bits"));
        say(QStringLiteral("  3) RSA de 4096 bits"));
        const QString answer = console::readAnswer(QStringLiteral("Escolha [1]: "));
        choice = answer.isEmpty() ? 1 : answer.toInt();
        if (choice < 1 || choice > 3)
            return fail(QStringLiteral("escolha inválida"));
    }

    say(QStringLiteral("Identificador de usuário da nova chave: o nome e o e-mail do dono."));
    const QString name = console::readAnswer(QStringLiteral("Nome: "));
    if (name.isEmpty() || hasControl(name) || name.contains(QLatin1Char('<')) ||
        name.contains(QLatin1Char('>')))
        return fail(QStringLiteral("nome inválido"));
    const QString email = console::readAnswer(QStringLiteral("E-mail: "));
    if (hasControl(email) || email.contains(QLatin1Char(' ')) || email.contains(QLatin1Char('<')) ||
        email.contains(QLatin1Char('>')) || (!email.isEmpty() && !email.contains(QLatin1Char('@'))))
        return fail(QStringLiteral("e-mail inválido"));
    const QString userId = email.isEmpty() ? name : name + QStringLiteral(" <") + email + QLatin1Char('>');

    GenerationNote note;
    if (!note.open(*s.ctx, s.home, userId, &error))
        return fail(error);
    const std::vector<GpgME::Key> keys = listKeys(*s.ctx, KeySet::Public, &error);
    if (!error.isEmpty())
        return fail(error);
    if (std::any_of(keys.cbegin(), keys.cend(),
                    [&userId](const GpgME::Key &k) { return namedAs(k, userId); }))
        return fail(QStringLiteral("já existe uma chave com o identificador \"%1\"").arg(userId));

    std::optional<QByteArray> passphrase = askNewPassphrase(&error);
    if (!passphrase)
        return fail(error);
    s.passphrase.setFixed(std::move(*passphrase));

    say(QStringLiteral("Gerando as chaves..."));
    // Ctrl+C or a closed terminal from here on ends the step under way (its gpg gets the signal
    // too) and then the command, through the failure path that removes a half-made key.
    const console::HeldInterruptions held;
    const QString interrupted = QStringLiteral("a geração foi interrompida");
    const Kind kind = kinds[choice - 1];
    const QByteArray uidBytes = userId.toUtf8();
    // GnuPG tells why it could not write the keyring or the trust database only on its
    // stderr ("General error" is all GPGME says); GPGME keeps those lines for us.
    s.ctx->setFlag("diagnostics", "1");
    const auto diagnosed = [&s] {
        recoverKeyring(s.publicKeyring());
        GpgME::Data diagnostics;
        s.ctx->getAuditLog(diagnostics, GpgME::Context::DiagnosticAuditLog);
        return keyringWriteFailure(QByteArray::fromStdString(diagnostics.toString()));
    };
    const auto why = [&diagnosed](const GpgME::Error &err) {
        const QString cause = diagnosed();
        return cause.isEmpty() ? reason(err) : cause;
    };
    const GpgME::KeyGenerationResult made =
        s.ctx->createKeyEx(uidBytes.constData(), kind.primary, 0, 0, GpgME::Key(),
                           GPGME_CREATE_SIGN | GPGME_CREATE_CERT | GPGME_CREATE_NOEXPIRE);
    // A failure once the primary key is made would leave a key that cannot receive documents,
    // and a new try would meet "já existe uma chave": the half-made key goes.
    // gpg may also write the new key and then fail (its trust database, its lock) without
    // naming it: the key of this user ID, which was not there before, is the half-made one.
    const auto failMade = [&s, &made, &userId, &note](const QString &message) {
        QByteArray fingerprint(made.fingerprint() ? made.fingerprint() : "");
        if (fingerprint.isEmpty()) {
            QString listing;
            for (const GpgME::Key &key : listKeys(*s.ctx, KeySet::Public, &listing)) {
                if (namedAs(key, userId) && key.primaryFingerprint())
                    fingerprint = key.primaryFingerprint();
            }
        }
        const bool removed = !fingerprint.isEmpty() && removeHalfMadeKey(fingerprint);
        recoverKeyring(s.publicKeyring());
        note.finish();
        if (fingerprint.isEmpty())
            return fail(message);
        return fail(message + (removed ? QStringLiteral("; a chave incompleta foi removida")
                                       : QStringLiteral("; a chave incompleta não pôde ser removida")));
    };
    // The new key as the keyring holds it, looked up on this context so that gpg's stderr is
    // kept: a lookup that finds nothing may be gpg failing to write its trust database.
    const auto lookUp = [&s, &made, &diagnosed](KeySet set, QString *failure) {
        QString unread;
        const std::vector<GpgME::Key> found =
            listKeys(*s.ctx, set, &unread, {QString::fromLatin1(made.fingerprint())});
        const QString cause = diagnosed();
        if (found.size() == 1 && unread.isEmpty() && cause.isEmpty())
            return found.front();
        *failure = !cause.isEmpty()    ? cause
                   : !unread.isEmpty() ? unread
                                       : QStringLiteral("o GnuPG não a encontrou no chaveiro");
        return GpgME::Key();
    };
    if (made.error() || !made.fingerprint())
        return failMade(QStringLiteral("não foi possível gerar a chave: %1")
                            .arg(console::HeldInterruptions::arrived() ? interrupted : why(made.error())));
    if (console::HeldInterruptions::arrived())
        return failMade(interrupted);
    QString failure;
    GpgME::Key key = lookUp(KeySet::Secret, &failure);
    if (key.isNull())
        return failMade(QStringLiteral("a chave gerada não foi encontrada: %1").arg(failure));
    const GpgME::Error err =
        s.ctx->createSubkey(key, kind.encryption, 0, 0, GPGME_CREATE_ENCR | GPGME_CREATE_NOEXPIRE);
    s.passphrase.setFixed({});
    if (err || console::HeldInterruptions::arrived())
        return failMade(QStringLiteral("não foi possível gerar a subchave de criptografia: %1")
                            .arg(console::HeldInterruptions::arrived() ? interrupted : why(err)));
    // gpg may report the subkey made and still fail to write the keyring it went to: the
    // pair is shown only as the keyring holds it.
    key = lookUp(KeySet::Public, &failure);
    if (!key.isNull() && key.numSubkeys() < 2) {
        key = GpgME::Key();
        failure = why(GpgME::Error(gpg_error(GPG_ERR_NOT_FOUND)));
    }
    if (key.isNull())
        return failMade(QStringLiteral("o par de chaves não ficou no chaveiro: %1").arg(failure));
    note.finish();
    if (fallbackKeyringsUsed())
        return fail(fallbackKeyringReason());
    say(QStringLiteral("Par de chaves gerado:"));
    showKey(key, false);
    say(fingerprintText(key.primaryFingerprint()));
    return 0;
}

} // namespace pgpcmd
