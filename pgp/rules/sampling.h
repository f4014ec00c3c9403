// Whether a file is worth compressing. Stock gpg spends most of its time deflating input that
// will not shrink (images, archives, office documents that are zip files); we look at a few
// samples first and store such input as it is.
#pragma once

#include <QByteArray>
#include <QList>

namespace pgpcmd {

// Offsets of the samples to read from a file of the given size: the whole file when it is
// small, else `count` evenly spread windows of `window` bytes.
QList<qint64> sampleOffsets(qint64 size, qint64 window, int count);

// True when fast deflate shrinks the samples by at least 5 percent together. No samples (an
// empty file) counts as compressible: nothing is lost either way.
bool worthCompressing(const QList<QByteArray> &samples);

} // namespace pgpcmd
