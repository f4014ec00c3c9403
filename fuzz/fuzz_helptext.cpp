// The help file at its real size (up to 32,767 bytes, and past it): the text is cut as the
// start-up cuts it, and every topic found in it is a piece of that text. fuzz/run gives this
// target a -max_len above the limit; libFuzzer's default of 4,096 never reaches it.
#include "app/startup.h"
#include "help/helptopic.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tav::HelpCut cut = tav::cutHelpText(bytes);
    if (cut.text.size() > tav::HelpFileLimit)
        std::abort();
    if ((qint64(size) > tav::HelpFileLimit) != (cut.problem == tav::HelpCut::Problem::TooBig))
        std::abort();
    for (const QString &key : {QStringLiteral("*enviar*"), QStringLiteral("*lihelp*"), QStringLiteral("*")}) {
        const auto topic = tav::helpTopic(cut.text, key);
        if (topic && !cut.text.contains(*topic))
            std::abort();
    }
    return 0;
}
