// The key listing in the classic layout that the program's listing reader takes apart: a key
// line holds the user ID from character 31 on, so every column before it has a fixed width.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace pgpcmd {

struct ListedKey
{
    int bits = 0;
    QString keyId; // the 8 hex digits of the short key ID, upper case
    QDate created;
    QStringList userIds; // primary first, as GnuPG gives them
};

// A user ID as the listing may show it: control characters (C0, DEL and C1) become '?', so
// that no user ID can break a line and forge a key line of its own.
QString printableUserId(const QString &userId);

// What the listing file finally holds for a user ID: printable, and degraded through CP1252
// ('?' for each character the code page lacks). The program hands this text back to us.
QString listedUserId(const QString &userId);

// The key user ID the program's reader takes from a key line: characters 31 to 90 of the
// line, spaces trimmed (at most 60 characters of the listed user ID).
QString readerKeyUserId(const QString &listedUserId);

// The lines of one key: "pub  3072/0DBF906D 2026/12/16 Ana Souza <ana@x.com.br>", then each
// further user ID indented by 30 spaces. secret selects "sec" for the prefix.
QStringList keyLines(const ListedKey &key, bool secret);

// What a key's dates tell the user who judges it (days as the listing shows them, in UTC).
struct KeyDates
{
    QDate created;
    QDate expires; // invalid: it never expires
    bool expired = false;
    bool revoked = false;
};

// "criada em 2026/12/16, vence em 2027/12/16"; "... não vence"; "... vencida em 2025/01/31";
// "... revogada". The line shown under a key's listing lines, indented.
QString keyDatesText(const KeyDates &dates);

// The whole listing, lines ended by CR LF: the "Key ring:" line, the column header, the key
// lines, and the "N matching keys found." count. Text, not yet CP1252.
QString listingText(const QString &keyRing, const QList<ListedKey> &keys, bool secret);

} // namespace pgpcmd
