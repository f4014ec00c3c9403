// The file name stored inside a message, chosen by whoever made it: whatever its bytes, -p
// writes a bare name that stays in the current folder.
#include "pgp/rules/names.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray escaped(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString stored = pgpcmd::storedNameText(escaped);
    const QString name = pgpcmd::outputName(stored, QStringLiteral("C:\\TAVELIN\\TRAB\\mensagem.pgp"));
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.toUtf8().size() > 255)
        std::abort();
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ||
            QStringView(u"<>:\"|?*").contains(c))
            std::abort();
    }
    const QString folder = QStringLiteral("/trab");
    if (QDir::cleanPath(folder + u'/' + name) != folder + u'/' + name)
        std::abort();
    return 0;
}
