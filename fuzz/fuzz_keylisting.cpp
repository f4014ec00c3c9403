// The key listing the scripts write: any bytes give user IDs of at most 60 characters with
// no spaces at either end.
#include "tool/keylisting.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto kind : {tav::KeyKind::Public, tav::KeyKind::Secret}) {
        for (const QString &id : tav::parseKeyListing(bytes, kind)) {
            if (id.size() > 60 || id.startsWith(u' ') || id.endsWith(u' '))
                std::abort();
        }
    }
    return 0;
}
