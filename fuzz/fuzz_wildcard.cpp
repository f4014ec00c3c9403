// File-name patterns: no input may hang or crash the matcher, and a pattern always matches
// the name it spells when it holds no wildcard.
#include "platform/paths/cp1252.h"
#include "platform/paths/wildcard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\n');
    const QString pattern = win::fromCp1252(cut < 0 ? bytes : bytes.left(cut));
    const QString name = win::fromCp1252(cut < 0 ? QByteArray() : bytes.mid(cut + 1));
    const win::PatternSet set(pattern);
    (void)set.matches(name);
    if (!pattern.isEmpty() && !pattern.contains(u'*') && !pattern.contains(u'?') && !pattern.contains(u';') &&
        !win::wildcardMatch(pattern, pattern))
        std::abort();
    return 0;
}
