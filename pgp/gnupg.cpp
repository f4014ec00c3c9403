#include "pgp/gnupg.h"

#include "pgp/rules/reasons.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"
#include "platform/paths/drives.h"

#include <gpgme++/engineinfo.h>
#include <gpgme++/error.h>
#include <gpgme++/global.h>
#include <gpgme++/keylistresult.h>
#include <gpgme.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

// sun_path holds 108 bytes; the agent's longest socket name is S.gpg-agent.browser.
constexpr qsizetype kSocketPathMax = 107;
constexpr qsizetype kSocketNameLength = sizeof("/S.gpg-agent.browser") - 1;

bool socketsFitInHome(const QString &home)
{
    // With /run/user/UID GnuPG puts the sockets there, under a short hashed name.
    if (QFileInfo::exists(QStringLiteral("/run/user/%1").arg(::getuid())))
        return true;
    return QFile::encodeName(home).size() + kSocketNameLength <= kSocketPathMax;
}

} // namespace

std::optional<QString> prepareHome(QString *error)
{
    const QByteArray raw = qgetenv("PGPPATH");
    const QString given = raw.isEmpty() ? QStringLiteral("c:\\tavelin") : QString::fromLocal8Bit(raw);
    // A host path needs no prefix: we neither make one nor look at it.
    if (!given.startsWith(QLatin1Char('/'))) {
        const QString problem = win::Drives::prefixProblem();
        if (!problem.isEmpty()) {
            *error = problem;
            return std::nullopt;
        }
    }
    QString home = win::toHost(given);
    if (home.isEmpty()) {
        *error = QStringLiteral("PGPPATH aponta para uma unidade que não existe: %1").arg(given);
        return std::nullopt;
    }
    home = QDir::cleanPath(QDir(home).absolutePath());
    if (!QFileInfo(home).isDir()) {
        if (!QDir().mkpath(home)) {
            *error = QStringLiteral("não foi possível criar a pasta das chaves %1").arg(given);
            return std::nullopt;
        }
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!socketsFitInHome(home)) {
        *error = QStringLiteral("o caminho da pasta das chaves é longo demais para o GnuPG (%1 caracteres; "
                                "use uma pasta de caminho mais curto): %2")
                     .arg(home.size())
                     .arg(home);
        return std::nullopt;
    }
    const QString conf = home + QStringLiteral("/gpg.conf");
    if (!QFileInfo::exists(conf)) {
        // Without the gnupg-ring: prefix GnuPG would make a keybox, which no classic tool reads.
        QSaveFile file(conf);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("no-default-keyring\nkeyring gnupg-ring:pubring.pgp\n") < 0 || !file.commit()) {
            *error = QStringLiteral("não foi possível gravar %1: %2").arg(conf, file.errorString());
            return std::nullopt;
        }
    }
    return home;
}

QString shownPath(const QString &hostPath)
{
    if (!win::Drives::prefixExists())
        return hostPath;
    const QString w = win::toWin(hostPath);
    return w.isEmpty() ? hostPath : w;
}

void useHome(const QString &home)
{
    // The home reaches GnuPG through GNUPGHOME rather than the context's engine info: setting
    // that makes GPGME run "gpg --version" once more, and every process start counts when a
    // whole operation is to cost what one gpg run costs.
    qputenv("GNUPGHOME", QFile::encodeName(home));
    static const bool initialised = [] {
        // Without this GPGME asks gpgconf where everything lives and then runs every engine it
        // knows (gpgconf, gpgsm) for its version: five processes before each command's one gpg
        // run. We only speak OpenPGP to the gpg on the default path, which GNUPGHOME steers.
        gpgme_set_global_flag("disable-gpgconf", "1");
        GpgME::initializeLibrary();
        return true;
    }();
    Q_UNUSED(initialised);
}

QString gpgOnPath()
{
    const QByteArray path = qgetenv("PATH");
    for (const QByteArray &dir : path.split(':')) {
        if (dir.isEmpty())
            continue;
        const QByteArray candidate = dir + "/gpg";
        struct stat st;
        if (::stat(candidate.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.constData(), X_OK) == 0)
            return QFile::decodeName(candidate);
    }
    return {};
}

QString gpgProgram()
{
    // Asking GPGME costs a "gpg --version" run, so only when PATH has no gpg.
    const QString onPath = gpgOnPath();
    if (!onPath.isEmpty())
        return onPath;
    const GpgME::EngineInfo engine = GpgME::engineInfo(GpgME::GpgEngine);
    return engine.isNull() || !engine.fileName() ? QString() : QFile::decodeName(engine.fileName());
}

std::unique_ptr<GpgME::Context> openContext(const QString &home, QString *error)
{
    useHome(home);
    std::unique_ptr<GpgME::Context> ctx(GpgME::Context::createForProtocol(GpgME::OpenPGP));
    if (!ctx) {
        *error = QStringLiteral("o GnuPG (gpg) não foi encontrado");
        return nullptr;
    }
    if (const GpgME::Error err = ctx->setPinentryMode(GpgME::Context::PinentryLoopback)) {
        *error = QStringLiteral("o GnuPG não aceitou a pasta %1: %2").arg(home, reason(err));
        return nullptr;
    }
    ctx->setArmor(false);
    ctx->setOffline(true);
    return ctx;
}

std::vector<GpgME::Key> listKeys(GpgME::Context &ctx, KeySet set, QString *error, const QStringList &patterns)
{
    ctx.setKeyListMode(set == KeySet::PublicWithSecret ? GpgME::Local | GpgME::WithSecret : GpgME::Local);
    std::vector<GpgME::Key> keys;
    QList<QByteArray> utf8Patterns;
    std::vector<const char *> patternList;
    for (const QString &pattern : patterns)
        utf8Patterns << pattern.toUtf8();
    for (const QByteArray &pattern : std::as_const(utf8Patterns))
        patternList.push_back(pattern.constData());
    patternList.push_back(nullptr);
    GpgME::Error err = patterns.isEmpty()
                           ? ctx.startKeyListing(static_cast<const char *>(nullptr), set == KeySet::Secret)
                           : ctx.startKeyListing(patternList.data(), set == KeySet::Secret);
    while (!err) {
        GpgME::Key key = ctx.nextKey(err);
        if (err)
            break;
        keys.push_back(key);
    }
    const GpgME::KeyListResult result = ctx.endKeyListing();
    if (err.code() == GPG_ERR_EOF)
        err = result.error();
    if (err) {
        *error = QStringLiteral("não foi possível ler as chaves: %1").arg(reason(err));
        keys.clear();
    }
    return keys;
}

bool gpgSearchFindsAll(const QString &query)
{
    // gpg takes a plain string as a part of the user ID, ASCII letters in either case, while
    // matchKey also takes the user ID as listed ('?' for what the listing cannot show). So gpg
    // is trusted only with printable ASCII without '?', starting with a letter or digit (gpg
    // gives other first characters meanings of their own), and not all hexadecimal (gpg takes
    // that for a key ID).
    if (query.isEmpty() || !query.front().isLetterOrNumber())
        return false;
    bool hexOnly = true;
    for (const QChar c : query) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == u'?')
            return false;
        if (!std::isxdigit(int(u)) && u != u' ' && u != u'x' && u != u'X')
            hexOnly = false;
    }
    return !hexOnly;
}

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

ListedKey toListed(const GpgME::Key &key)
{
    ListedKey listed;
    const GpgME::Subkey primary = key.subkey(0);
    listed.bits = int(primary.length());
    listed.keyId = utf8(primary.keyID()).right(8).toUpper();
    listed.created = QDateTime::fromSecsSinceEpoch(qint64(primary.creationTime()), Qt::UTC).date();
    for (const GpgME::UserID &uid : key.userIDs())
        listed.userIds << utf8(uid.id());
    return listed;
}

KeyDates toDates(const GpgME::Key &key)
{
    KeyDates dates;
    const GpgME::Subkey primary = key.subkey(0);
    const auto day = [](time_t t) { return QDateTime::fromSecsSinceEpoch(qint64(t), Qt::UTC).date(); };
    dates.created = day(primary.creationTime());
    if (!primary.neverExpires())
        dates.expires = day(primary.expirationTime());
    dates.expired = key.isExpired();
    dates.revoked = key.isRevoked();
    return dates;
}

KeyCandidate toCandidate(const GpgME::Key &key)
{
    KeyCandidate c;
    c.fingerprint = utf8(key.primaryFingerprint());
    for (const GpgME::UserID &uid : key.userIDs())
        c.userIds << utf8(uid.id());
    return c;
}

std::vector<GpgME::Key> matchingKeys(const std::vector<GpgME::Key> &keys, const QString &query)
{
    QList<KeyCandidate> candidates;
    for (const GpgME::Key &key : keys)
        candidates << toCandidate(key);
    std::vector<GpgME::Key> found;
    for (qsizetype i : matchKey(candidates, query).keys)
        found.push_back(keys[size_t(i)]);
    return found;
}

namespace {

// The key's fingerprint in groups of four, for the key details (the certification shows its
// own form, fingerprintText).
QString fingerprintGroups(const GpgME::Key &key)
{
    const QString hex = utf8(key.primaryFingerprint()).toUpper();
    QStringList groups;
    for (qsizetype at = 0; at < hex.size(); at += 4)
        groups << hex.mid(at, 4);
    return groups.join(QLatin1Char(' '));
}

} // namespace

QStringList keyDetailLines(const GpgME::Key &key, bool secret)
{
    QStringList lines = keyLines(toListed(key), secret);
    lines << keyDatesText(toDates(key));
    lines << QStringLiteral("      ID 0x%1, impressão digital %2")
                 .arg(utf8(key.subkey(0).keyID()).toUpper(), fingerprintGroups(key));
    return lines;
}

std::optional<GpgME::Key> chooseKey(const std::vector<GpgME::Key> &keys, const QString &query, bool secret,
                                    QString *error)
{
    const std::vector<GpgME::Key> found = matchingKeys(keys, query);
    if (found.size() == 1)
        return found.front();
    if (found.empty()) {
        *error =
            QStringLiteral("nenhuma chave %1 corresponde a \"%2\"")
                .arg(secret ? QStringLiteral("secreta") : QStringLiteral("pública"), terminalSafe(query));
        return std::nullopt;
    }
    QString text = QStringLiteral("\"%1\" corresponde a mais de uma chave; use o identificador exato "
                                  "(0x e o ID da chave):")
                       .arg(terminalSafe(query));
    for (const GpgME::Key &key : found)
        text += QLatin1Char('\n') + keyDetailLines(key, secret).join(QLatin1Char('\n'));
    *error = text;
    return std::nullopt;
}

QString reason(const GpgME::Error &err)
{
    return reasonText(err);
}

bool isBadPassphrase(const GpgME::Error &err)
{
    return err.code() == GPG_ERR_BAD_PASSPHRASE;
}

void PassphrasePrompt::setFixed(QByteArray &&passphrase)
{
    if (fixed_)
        console::wipe(*fixed_);
    fixed_.reset();
    if (!passphrase.isEmpty())
        fixed_ = std::move(passphrase);
}

char *PassphrasePrompt::getPassphrase(const char *useridHint, const char *, bool, bool &canceled)
{
    ++asked_;
    // One buffer, never copied by us: the fixed passphrase itself, or the one just typed.
    std::optional<QByteArray> typed;
    const QByteArray *secret = fixed_ ? &*fixed_ : nullptr;
    if (!secret) {
        // The hint is "LONGKEYID user id"; the user knows the key by its user ID.
        QString who = utf8(useridHint);
        const qsizetype space = who.indexOf(QLatin1Char(' '));
        if (space > 0)
            who = who.mid(space + 1);
        typed = console::readSecret(QStringLiteral("Senha da chave \"%1\": ").arg(printableUserId(who)));
        if (!typed) {
            canceled = canceled_ = true;
            return nullptr;
        }
        secret = &*typed;
    }
    // GPGME takes the copy, writes it to GnuPG and wipes and frees it.
    char *copy = static_cast<char *>(std::malloc(size_t(secret->size()) + 1));
    if (copy) {
        std::memcpy(copy, secret->constData(), size_t(secret->size()));
        copy[secret->size()] = '\0';
    }
    if (typed)
        console::wipe(*typed);
    canceled = false;
    return copy;
}

} // namespace pgpcmd
