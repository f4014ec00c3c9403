// The folder defaults file as a user or a damaged disk may leave it: the reader and the
// writer must take any bytes, and the writer must keep every line it does not own.
#include "app/state/folderdefaults.h"
#include "platform/paths/winfs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = win::fs::splitLines(bytes);
    const tav::FolderDefaults d = tav::parseFolderDefaults(lines);
    for (const QString *folder : {&d.crypt, &d.plain, &d.keyCopy}) {
        if (!folder->isEmpty() && !folder->endsWith(u'\\'))
            std::abort();
    }
    const auto rewrite = tav::rewriteFolderDefaults(lines, tav::CryptKeyword, QStringLiteral("C:\\DADOS"));
    if (rewrite.lines.size() != lines.size())
        std::abort();
    // What the writer wrote reads back to the folder it was given.
    if (rewrite.replaced > 0 && tav::parseFolderDefaults(rewrite.lines).crypt != QStringLiteral("C:\\DADOS\\"))
        std::abort();
    return 0;
}
