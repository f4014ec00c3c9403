/*
 * Gets keys from gpg through GPGME, reduces them to the plain structures that the listing and
 * matching rules work on, and settles which key an argument means. The keys from listKeys are
 * handed to matchingKeys, which runs matchKey over reduced copies and returns the full keys behind
 * the hits, and chooseKey accepts the outcome only when exactly one is left. Failures come back as
 * user-facing text through the error pointer, which is written only on failure and must then not
 * be null.
 */
#include "pgp/gnupg/keys.h"

#include "pgp/files/keyring.h"
#include "pgp/gnupg/errors.h"
#include "pgp/terminal/terminaltext.h"

#include <gpgme++/data.h>
#include <gpgme++/keylistresult.h>
#include <gpgme.h>

#include <QDateTime>

#include <cctype>

namespace pgpcmd {

std::vector<GpgME::Key> listKeys(GpgME::Context &ctx, KeySet set, QString *error, const QStringList &patterns)
{
    // The mode stays set on the caller's context after the listing ends.
    ctx.setKeyListMode(set == KeySet::PublicWithSecret ? GpgME::Local | GpgME::WithSecret : GpgME::Local);
    std::vector<GpgME::Key> keys;
    // patternList holds bare pointers into these byte arrays, so all of them must be in place
    // before the first pointer is taken, and they must outlive the start of the listing.
    QList<QByteArray> utf8Patterns;
    std::vector<const char *> patternList;
    for (const QString &pattern : patterns)
        utf8Patterns << pattern.toUtf8();
    for (const QByteArray &pattern : std::as_const(utf8Patterns))
        patternList.push_back(pattern.constData());
    // GPGME finds the end of the pattern array by this null pointer.
    patternList.push_back(nullptr);
    // gpg lists what it could read and says only on its stderr that it could not read the rest.
    ctx.setFlag("diagnostics", "1");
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
    // Running out of keys is reported as GPG_ERR_EOF, which is no failure, so the listing's own
    // result decides then. An error from the start or from the middle of the listing is kept.
    if (err.code() == GPG_ERR_EOF)
        err = result.error();
    if (err) {
        *error = QStringLiteral("não foi possível ler as chaves: %1").arg(reason(err));
        keys.clear();
        return keys;
    }
    GpgME::Data diagnostics;
    ctx.getAuditLog(diagnostics, GpgME::Context::DiagnosticAuditLog);
    const QString unread = keyringReadFailure(QByteArray::fromStdString(diagnostics.toString()));
    // A listing that ended without an error can still be partial, so a read failure found in gpg's
    // diagnostics drops the keys already collected. As an empty result can also mean no keys, the
    // caller tells the two apart by error, which success leaves untouched.
    if (!unread.isEmpty()) {
        *error = QStringLiteral("não foi possível ler as chaves: %1").arg(unread);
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
        // Spaces and x count as hexadecimal here, so "0xDEAD BEEF" and even the name "Abe" leave
        // hexOnly true and give false, while the v in "Dave" clears it. The range check above
        // keeps the value within what isxdigit accepts.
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
    // The last eight digits are kept: 0123456789abcdef is listed as 89ABCDEF.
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
    // A key without an end has expiration time 0, which would otherwise turn into 1 January 1970.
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
    // matchKey answers with positions in candidates. They fit keys only because each key adds one
    // candidate, in the same order.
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
    // The whole key ID goes here, not the eight digits toListed keeps, so that keys sharing a
    // short ID can still be told apart.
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
    // Several matches are never settled by picking one: the details of each go into the message.
    QString text = QStringLiteral("\"%1\" corresponde a mais de uma chave; use o identificador exato "
                                  "(0x e o ID da chave):")
                       .arg(terminalSafe(query));
    for (const GpgME::Key &key : found)
        text += QLatin1Char('\n') + keyDetailLines(key, secret).join(QLatin1Char('\n'));
    *error = text;
    return std::nullopt;
}

} // namespace pgpcmd
