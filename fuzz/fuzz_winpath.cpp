// Windows paths from any source: the tidy form never climbs above its drive's root and
// always resolves inside that drive's host folder.
#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir &prefix()
{
    static QTemporaryDir dir;
    // The static initialiser runs this block on the first call only, so later inputs share one
    // folder and one drive map. The variable must be set before the drives are reset and read
    // again.
    static bool once = [] {
        qputenv("TAVELIN_PREFIX", QFile::encodeName(dir.path()));
        win::Drives::reset();
        win::Drives::prefix();
        QDir().mkpath(dir.path() + QStringLiteral("/drive_c/tavelin/trab"));
        return true;
    }();
    (void)once;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = prefix().path() + QStringLiteral("/drive_c");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString path = win::fromCp1252(bytes);
    path.remove(QChar(0));
    // With the drive in front, input such as "..\..\x" becomes an attempt to climb above the root.
    const QString canon = win::canonicalWinPath(QStringLiteral("C:\\") + path);
    if (canon.isEmpty() || !canon.startsWith(QStringLiteral("C:\\")) ||
        canon.contains(QStringLiteral("\\..\\")) || canon.endsWith(QStringLiteral("\\..")))
        std::abort();
    const QString host = win::toHost(canon);
    // The slash matters: without it a sibling such as "/drive_c2" would count as inside
    // "/drive_c".
    if (host != root && !host.startsWith(root + u'/'))
        std::abort();
    return 0;
}
