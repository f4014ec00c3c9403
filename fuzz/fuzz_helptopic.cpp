// The help text as any file may hold it: the look-up never reads outside the text and a
// topic is always a piece of it.
#include "help/helptopic.h"
#include "platform/paths/cp1252.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\n');
    const QString key = win::fromCp1252(cut < 0 ? QByteArray("*enviar*") : bytes.left(cut));
    const QString text = win::fromCp1252(cut < 0 ? bytes : bytes.mid(cut + 1));
    const auto topic = tav::helpTopic(text, key);
    if (topic && !text.contains(*topic))
        std::abort();
    return 0;
}
