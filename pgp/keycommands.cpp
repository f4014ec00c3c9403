#include "pgp/keycommands.h"

#include "pgp/certify.h"
#include "pgp/files/beside.h"
#include "pgp/files/keyring.h"
#include "pgp/gnupg/context.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/gpgmedata.h"
#include "pgp/gnupg/gpgmehandles.h"
#include "pgp/gnupg/home.h"
#include "pgp/gnupg/keys.h"
#include "pgp/gnupg/listingcache.h"
#include "pgp/gnupg/session.h"
#include "pgp/rules/listing.h"
#include "pgp/rules/reasons.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"
#include "platform/paths/cp1252.h"

#include <gpgme++/data.h>
#include <gpgme++/importresult.h>
#include <gpgme.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

using console::say;

bool writeAllStdout(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The listing goes to a file through standard output (the listing scripts): a full disk
// must be named as such, not taken for a fault of the listing.
QString listingNotWritten()
{
    const int err = errno;
    return QStringLiteral("não foi possível escrever a listagem: %1")
        .arg(reason(GpgME::Error(gpg_error(gpgme_err_code_from_errno(err ? err : EIO)))));
}

// Why an import wrote nothing, when the cause was the keyring and not the file: a full disk,
// or a keyring gpg could not write. Empty otherwise.
QString importWriteFailure(Session &s)
{
    // Must be given the session that ran the import: its context holds the diagnostics, which
    // addKeys switched on beforehand.
    GpgME::Data diagnostics;
    s.ctx->getAuditLog(diagnostics, GpgME::Context::DiagnosticAuditLog);
    const QString cause = keyringWriteFailure(QByteArray::fromStdString(diagnostics.toString()));
    if (cause.isEmpty())
        return {};
    struct statvfs fs;
    // f_bavail counts the blocks open to ordinary users, so a disk with only root's reserve left
    // is full here. When statvfs fails, gpg's own cause is told instead.
    const bool full = ::statvfs(QFile::encodeName(s.home).constData(), &fs) == 0 && fs.f_bavail == 0;
    const QString ring = shownPath(s.publicKeyring());
    return full ? QStringLiteral("o disco de %1 está cheio").arg(ring)
                : QStringLiteral("o GnuPG não conseguiu gravar o chaveiro %1 (%2)").arg(ring, cause);
}

// A key just added that serves no more, or not for long: said before anything is asked.
void warnIfEnded(const GpgME::Key &key)
{
    const QString renew = QStringLiteral("peça ao dono a chave renovada");
    // A key with a secret part is judged by whether it can still sign, any other by whether one
    // can still encrypt to it.
    const KeyUse use = key.hasSecret() ? KeyUse::Sign : KeyUse::Encrypt;
    const qint64 until = usableUntil(key, use);
    if (until < 0) {
        say(QStringLiteral("ATENÇÃO: esta chave %1; %2.").arg(whyUnusable(key, use), renew));
        return;
    }
    const QString soon =
        expiryWarning(QStringLiteral("esta chave"), until, QDateTime::currentSecsSinceEpoch(), renew);
    if (!soon.isEmpty())
        say(soon);
}

// Declined and Failed are kept apart for removeKey: among several keys a refusal is a normal
// answer, while one failure makes the whole command end with 1.
enum class Removal
{
    Removed,
    Declined,
    Failed,
};

// GnuPG's own stderr lines for the last operation of a context.
QByteArray diagnosticsOf(gpgme_ctx_t ctx)
{
    gpgme_data_t data = nullptr;
    if (gpgme_data_new(&data) != 0)
        return {};
    if (gpgme_op_getauditlog(ctx, data, GPGME_AUDITLOG_DIAG) != 0) {
        gpgme_data_release(data);
        return {};
    }
    size_t size = 0;
    char *bytes = gpgme_data_release_and_get_mem(data, &size);
    const QByteArray out(bytes, qsizetype(size));
    gpgme_free(bytes);
    return out;
}

// Asks about one key (once more for a secret part) and removes it from the keyring ring.
Removal removeOneKey(const GpgME::Key &key, const QString &ring, QString *why)
{
    const QByteArray fpr(key.primaryFingerprint());
    const bool hasSecret = key.hasSecret();
    if (!console::askYesNo(QStringLiteral("Remover esta chave do chaveiro"))) {
        *why = QStringLiteral("nada foi removido");
        return Removal::Declined;
    }
    if (hasSecret) {
        say(QStringLiteral(
            "Esta chave tem parte secreta: sem ela não será mais possível decriptografar o que foi "
            "criptografado para ela nem assinar com ela."));
        if (!console::askYesNo(QStringLiteral("Remover também a parte secreta"))) {
            *why = QStringLiteral("nada foi removido (a parte pública só sai junto com a secreta)");
            return Removal::Declined;
        }
    }

    // gpgmepp's deleteKey reports success for a key with a secret part and deletes nothing;
    // the C call with both flags does the work.
    GpgmeContext c;
    gpgme_error_t err = newLoopbackContext(&c);
    if (!c) {
        *why = QStringLiteral("não foi possível iniciar o GPGME");
        return Removal::Failed;
    }
    GpgmeKey k;
    if (!err)
        err = getKey(c.get(), fpr.constData(), false, &k);
    if (!err)
        err = gpgme_op_delete_ext(c.get(), k.get(),
                                  GPGME_DELETE_FORCE | (hasSecret ? GPGME_DELETE_ALLOW_SECRET : 0));
    if (err) {
        restoreKeyringBackup(ring);
        *why = QStringLiteral("não foi possível remover a chave: %1").arg(reason(GpgME::Error(err)));
        return Removal::Failed;
    }
    // GPGME reports success even when gpg could not write the keyring back (gpg itself ends
    // with an error): the key must be gone from a keyring that is there.
    const QString cause = keyringWriteFailure(diagnosticsOf(c.get()));
    const bool ringThere = QFileInfo::exists(ring);
    GpgmeKey still;
    if (!cause.isEmpty() || !ringThere ||
        gpgme_err_code(getKey(c.get(), fpr.constData(), false, &still)) != GPG_ERR_EOF) {
        restoreKeyringBackup(ring);
        *why = QStringLiteral("a chave não foi removida: o GnuPG não conseguiu gravar o chaveiro %1 (%2)")
                   .arg(shownPath(ring), cause.isEmpty() ? QStringLiteral("motivo desconhecido") : cause);
        return Removal::Failed;
    }
    say(QStringLiteral("Chave removida."));
    return Removal::Removed;
}

} // namespace

int listKeysCommand(const Options &o, bool secret)
{
    QString error;
    const std::optional<QString> home = prepareHome(&error);
    if (!home)
        return fail(error);
    const QString ring =
        *home + (secret ? QStringLiteral("/private-keys-v1.d") : QStringLiteral("/pubring.pgp"));
    // An unchanged home is listed from the cache without starting gpg at all.
    const ListingCache cache(*home, secret, o.userId, shownPath(ring));
    if (const std::optional<QByteArray> kept = cache.lookup())
        return writeAllStdout(*kept) ? 0 : fail(listingNotWritten());

    Session s;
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
    const QByteArray bytes = win::toCp1252(listingText(shownPath(ring), listed, secret));
    if (!writeAllStdout(bytes))
        return fail(listingNotWritten());
    cache.store(bytes, keys, *s.ctx);
    return 0;
}

// Writes one public key to the target's name with ".asc" added, so "chave" gives "chave.asc".
// Every check and the export itself come before commit, so a failure on the way does not touch a
// file already there.
int exportArmored(const Options &o)
{
    const QString shown = o.target + QStringLiteral(".asc");
    QString error;
    const QString target = resolvePath(shown, &error, o.target);
    if (target.isEmpty())
        return fail(error);
    Session s;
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
    // Has to be set before the export, which would otherwise write binary data into the .asc file.
    s.ctx->setArmor(true);
    GpgME::Data data = sinkData(out.fd());
    if (const GpgME::Error err = s.ctx->exportPublicKeys(key->primaryFingerprint(), data))
        return fail(QStringLiteral("não foi possível exportar a chave: %1").arg(reason(err)));
    struct stat st;
    // gpg can end without an error and still have exported nothing, so the size of the file
    // decides; an empty one must not reach commit.
    if (::fstat(out.fd(), &st) != 0 || st.st_size == 0)
        return fail(QStringLiteral("o GnuPG não exportou a chave"));
    if (!out.commit(target, &error))
        return fail(error);
    say(QStringLiteral("Chave pública gravada em %1").arg(terminalSafe(shown)));
    return 0;
}

int addKeys(const Options &o)
{
    OpenedInput in;
    QString error;
    if (!in.open(o.source, &error))
        return fail(error);
    Session &s = in.session;

    // GnuPG tells a keyring it cannot write only on its stderr; GPGME keeps that for us.
    s.ctx->setFlag("diagnostics", "1");
    GpgME::Data data(in.source.fd);
    const GpgME::ImportResult result = s.ctx->importKeys(data);
    if (result.error()) {
        restoreKeyringBackup(s.publicKeyring());
        return fail(QStringLiteral("não foi possível ler as chaves de %1: %2")
                        .arg(terminalSafe(o.source), reasonText(result.error(), Doing::AddingKeys)));
    }
    if (result.numConsidered() == 0) {
        restoreKeyringBackup(s.publicKeyring());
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
        warnIfEnded(key);
        if (!offerCertification(s, key))
            certified = false;
    }
    say(QStringLiteral("%1 chave(s) lida(s): %2 nova(s), %3 sem mudanças.")
            .arg(result.numConsidered())
            .arg(result.numImported())
            .arg(result.numUnchanged()));
    return result.notImported() > 0 || !certified ? 1 : 0;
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
        return removeOneKey(*key, s.publicKeyring(), &error) == Removal::Removed ? 0 : fail(error);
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
        const Removal r = removeOneKey(key, s.publicKeyring(), &error);
        removed += r == Removal::Removed ? 1 : 0;
        if (r == Removal::Failed) {
            failed = true;
            fail(error);
        }
    }
    say(QStringLiteral("%1 de %2 chaves removida(s).").arg(removed).arg(found.size()));
    return removed > 0 && !failed ? 0 : 1;
}

} // namespace pgpcmd
