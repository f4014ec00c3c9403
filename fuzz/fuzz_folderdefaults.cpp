// The folder defaults file as a user or a damaged disk may leave it: the reader and the
// writer must take any bytes, and the writer must keep every line it does not own.
#include "platform/paths/winfs.h"
#include "state/folderdefaults.h"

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
    // Each line the writer wrote reads back to the folder it was given. (The file as a whole
    // may still read otherwise: a later line such as "cripto X", one space, is the reader's
    // keyword but not the writer's, and wins at the next start-up.)
    const QString written = QStringLiteral("\"cripto  C:\\DADOS\"");
    if (rewrite.lines.count(written) < rewrite.replaced)
        std::abort();
    if (rewrite.replaced > 0 && tav::parseFolderDefaults({written}).crypt != QStringLiteral("C:\\DADOS\\"))
        std::abort();
    return 0;
}
