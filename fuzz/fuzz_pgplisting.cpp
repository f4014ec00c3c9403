// The pgp command lists keys whose user IDs anybody may have chosen: a user ID must never
// break a line or forge a key line, the program's reader must take from each key line the
// text the command expects it to, and that text must lead the command back to its key.
//
// Input: user IDs separated by NUL bytes, as UTF-8 (or Latin-1 when the chunk's first byte
// is odd, to reach the C1 controls); a chunk starting with 0x01 is a further user ID of the
// key before, one starting with 0x02 a key with no user ID.
#include "pgp/rules/keymatch.h"
#include "pgp/rules/listing.h"
#include "platform/paths/cp1252.h"
#include "tool/keylisting.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<pgpcmd::ListedKey> keys;
    for (const QByteArray &chunk : bytes.split('\0')) {
        if (keys.size() > 16)
            break;
        const bool further = chunk.startsWith('\x01') && !keys.isEmpty();
        const bool none = chunk.startsWith('\x02');
        const QByteArray body = (further || none) ? chunk.mid(1) : chunk;
        const QString uid =
            (!body.isEmpty() && (uchar(body[0]) & 1)) ? QString::fromLatin1(body) : QString::fromUtf8(body);
        if (further) {
            keys.last().userIds.append(uid);
            continue;
        }
        pgpcmd::ListedKey key;
        key.bits = int(keys.size() * 977 % 20000);
        key.keyId = QString::number(0x1000 + keys.size() * 7919, 16);
        key.created = QDate(2020, 1, 1).addDays(keys.size());
        if (!none)
            key.userIds.append(uid);
        keys.append(key);
    }

    for (const bool secret : {false, true}) {
        const QString text = pgpcmd::listingText(QStringLiteral("c:/tavelin/pubring.pgp"), keys, secret);
        // Lines: the two header lines, the lines of each key, the count.
        qsizetype expectedLines = 3;
        for (const auto &key : keys)
            expectedLines += qMax<qsizetype>(1, key.userIds.size());
        if (!text.endsWith(QStringLiteral("\r\n")))
            std::abort();
        const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
        if (lines.size() != expectedLines)
            std::abort();
        for (const QString &line : lines) {
            for (const QChar c : line) {
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
                    std::abort();
            }
        }
        // What the reader takes is what the command expects it to take, key by key.
        const QStringList read =
            tav::parseKeyListing(win::toCp1252(text), secret ? tav::KeyKind::Secret : tav::KeyKind::Public);
        if (read.size() != keys.size())
            std::abort();
        QList<pgpcmd::KeyCandidate> candidates;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString expected =
                keys[i].userIds.isEmpty()
                    ? QString()
                    : pgpcmd::readerKeyUserId(pgpcmd::listedUserId(keys[i].userIds.first()));
            if (read[i] != expected)
                std::abort();
            candidates.append({QString::number(i, 16).rightJustified(40, u'0'), keys[i].userIds});
        }
        // The text the program stores and hands back finds its key again.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (read[i].isEmpty())
                continue;
            const pgpcmd::KeyMatch m = pgpcmd::matchKey(candidates, read[i]);
            if (m.kind == pgpcmd::KeyMatch::None || !m.keys.contains(i))
                std::abort();
        }
    }
    return 0;
}
