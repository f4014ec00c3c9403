/*
 * Builds a listing in layers: keyListing calls keyLine for each ID, which encodes it to CP1252 and
 * leaves the fixed columns to keyLineBytes.
 */
#include "tests/support/keylisting.h"

#include "platform/paths/cp1252.h"

namespace tavtest {

QByteArray keyLineBytes(const char *kind, const QByteArray &userId)
{
    const QByteArray head = QByteArray(kind) + "  3072/0DBF906D 2026/12/16 ";
    // Three letters of kind plus 27 fixed characters make 30; another length would shift the user
    // ID.
    Q_ASSERT(head.size() == 30);
    return head + userId + "\r\n";
}

QByteArray keyLine(const char *kind, const QString &userId)
{
    return keyLineBytes(kind, win::toCp1252(userId));
}

QByteArray keyListing(const char *kind, const QStringList &userIds)
{
    QByteArray out = "Key ring: 'c:/tavelin/pubring.pgp'\r\nType bits/keyID    Date       User ID\r\n";
    for (const QString &id : userIds)
        out += keyLine(kind, id);
    return out + QByteArray::number(userIds.size()) + " matching keys found.\r\n";
}

} // namespace tavtest
