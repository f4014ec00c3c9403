/*
 * Builds the fixed-column text of a key listing and the reduced forms of a user ID that key
 * matching compares against. The listing text is assembled from each key's lines, whose first part
 * must fill exactly 30 characters. User IDs and the ring name pass through the control-character
 * filter before they are placed in a line.
 */
#include "pgp/rules/listing.h"

#include "platform/paths/cp1252.h"
#include "platform/paths/names.h"

namespace pgpcmd {
namespace {

constexpr int kUserIdColumn = 30; // characters before the user ID on a key line
constexpr int kReaderWidth = 60;  // characters 31 to 90

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

} // namespace

// Replaces one character by one, so the length stays the same: "Ana", a line feed and "sec" become
// "Ana?sec" on a single line.
QString printableUserId(const QString &userId)
{
    QString out = userId;
    for (QChar &c : out) {
        if (isControl(c))
            c = QLatin1Char('?');
    }
    return out;
}

QString listedUserId(const QString &userId)
{
    return win::fromCp1252(win::toCp1252(printableUserId(userId)));
}

// The cut comes before the trim, so a 61-character ID with a space in place 60 gives 59
// characters.
QString readerKeyUserId(const QString &listed)
{
    // Trimmed as the program's reader trims: a no-break space or a tab stays part of it.
    return win::trimSpaces(QStringView(listed).left(kReaderWidth));
}

QStringList keyLines(const ListedKey &key, bool secret)
{
    // A size of five digits would push the user ID off character 31; the layout wins, as
    // the program can only read the fixed columns.
    const QString bits = QString::number(key.bits).rightJustified(4, QLatin1Char(' '), true);
    // Keeps the last 8 digits of a longer ID and pads a shorter one with zeros, so the column is 8
    // wide either way.
    const QString keyId = key.keyId.right(8).toUpper().rightJustified(8, QLatin1Char('0'), true);
    const QString date = key.created.isValid() ? key.created.toString(QStringLiteral("yyyy/MM/dd"))
                                               : QStringLiteral("0000/00/00");
    // The widths add up to 30: prefix 3, spaces 2, bits 4, slash 1, key ID 8, space 1, date 10,
    // space 1. Changing one of them moves the user ID off character 31.
    const QString head = (secret ? QStringLiteral("sec") : QStringLiteral("pub")) + QLatin1String("  ") +
                         bits + QLatin1Char('/') + keyId + QLatin1Char(' ') + date + QLatin1Char(' ');
    Q_ASSERT(head.size() == kUserIdColumn);

    QStringList lines;
    // A key without user IDs still gets its line, ending after the date and a space.
    if (key.userIds.isEmpty()) {
        lines << head;
        return lines;
    }
    lines << head + printableUserId(key.userIds.first());
    const QString indent(kUserIdColumn, QLatin1Char(' '));
    for (qsizetype i = 1; i < key.userIds.size(); ++i)
        lines << indent + printableUserId(key.userIds[i]);
    return lines;
}

QString keyDatesText(const KeyDates &dates)
{
    const auto day = [](const QDate &d) {
        return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QStringLiteral("0000/00/00");
    };
    // Revocation is tested first and hides the expiry date. Whether the key has expired comes from
    // the caller's flag; the date is not compared with today.
    QString text = QStringLiteral("      criada em ") + day(dates.created);
    if (dates.revoked)
        return text + QStringLiteral(", revogada");
    if (!dates.expires.isValid())
        return text + QStringLiteral(", não vence");
    return text + (dates.expired ? QStringLiteral(", vencida em ") : QStringLiteral(", vence em ")) +
           day(dates.expires);
}

QString listingText(const QString &keyRing, const QList<ListedKey> &keys, bool secret)
{
    const QLatin1String eol("\r\n");
    QString out;
    out += QStringLiteral("Key ring: '") + printableUserId(keyRing) + QLatin1Char('\'') + eol;
    out += QStringLiteral("Type Bits/KeyID    Date       User ID") + eol;
    for (const ListedKey &key : keys) {
        for (const QString &line : keyLines(key, secret))
            out += line + eol;
    }
    // Counts keys, not lines: one key with three user IDs is still "1 matching key found.", and an
    // empty list gives "0 matching keys found."
    if (keys.size() == 1)
        out += QStringLiteral("1 matching key found.") + eol;
    else
        out += QString::number(keys.size()) + QStringLiteral(" matching keys found.") + eol;
    return out;
}

} // namespace pgpcmd
