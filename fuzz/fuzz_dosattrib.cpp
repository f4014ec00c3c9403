// The text of the extended attribute user.DOSATTRIB, which Wine, Samba or anyone with the
// file may have written: any bytes give at most DOS's 16 attribute bits.
#include "platform/paths/winfs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const int attributes = win::fs::parseDosAttrib(text);
    if (attributes < 0 || attributes > 0xFFFF)
        std::abort();
    // Only a prefix of hex digits counts: what follows the first other byte changes nothing.
    const qsizetype stop = text.indexOf('\0');
    if (stop >= 0 && win::fs::parseDosAttrib(text.first(stop)) != attributes)
        std::abort();
    return 0;
}
