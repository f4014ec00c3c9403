/*
 * Picks where to read samples and judges them by their deflated size; the reading between the two
 * steps is the caller's.
 */
#include "pgp/rules/sampling.h"

namespace pgpcmd {

QList<qint64> sampleOffsets(qint64 size, qint64 window, int count)
{
    QList<qint64> offsets;
    if (size <= 0 || window <= 0 || count <= 0)
        return offsets;
    if (size <= window * count) {
        for (qint64 at = 0; at < size; at += window)
            offsets << at;
        return offsets;
    }
    const qint64 span = size - window;
    // Size 100, window 10, count 4: span 90 gives 0, 30, 60 and 90, the last window ending with
    // the file.
    for (int i = 0; i < count; ++i)
        offsets << (count == 1 ? 0 : span * i / (count - 1));
    return offsets;
}

bool worthCompressing(const QList<QByteArray> &samples)
{
    qint64 plain = 0;
    qint64 packed = 0;
    for (const QByteArray &s : samples) {
        if (s.isEmpty())
            continue;
        plain += s.size();
        packed += qCompress(s, 1).size() - 4; // qCompress prefixes the length
    }
    if (plain == 0)
        return true;
    return packed * 100 < plain * 95;
}

} // namespace pgpcmd
