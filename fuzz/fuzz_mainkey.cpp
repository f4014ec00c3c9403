// The main-key files (c:\tavelin\chaveorv, chavedet) as a user, a damaged disk or another
// program may leave them: the reader takes any bytes and gives one line, spaces trimmed.
#include "fuzz/fuzzprefix.h"
#include "state/mainkeyfiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString keyFile = fuzzPrefix() + QStringLiteral("/drive_c/tavelin/chaveorv");
    QFile file(keyFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    const QString id = tav::SignKeyId();
    // A bare CR is text (only LF and CR LF end a line), so a CR may stay in the ID.
    if (id.contains(u'\n') || id.startsWith(u' ') || id.endsWith(u' '))
        std::abort();
    // What the program writes back reads back the same.
    if (!id.isEmpty() &&
        (!tav::writeMainKey(QStringLiteral("c:\\tavelin\\chaveorv"), id) || tav::SignKeyId() != id))
        std::abort();
    return 0;
}
