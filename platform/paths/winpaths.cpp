/*
 * Translates paths between drive letters and host folders. Going to the host, a path is first made
 * absolute and normalised as text, then followed component by component on the disk to find names
 * that differ only in case. Going back, the drive roots are tried in a fixed order of preference
 * and the first that contains the path wins. An empty result means that no drive fits.
 */
#include "platform/paths/drives.h"
#include "platform/paths/names.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace win {
namespace {

bool lexists(const QByteArray &host)
{
    struct stat st;
    // lstat counts a dangling link as an existing name.
    return ::lstat(host.constData(), &st) == 0;
}

// The entry of folder `dir` whose name equals `name` without regard to case, or empty.
QString findFolded(const QString &dir, const QString &name)
{
    DIR *d = ::opendir(hostBytes(dir).constData());
    if (!d)
        return {};
    QString found;
    while (dirent *e = ::readdir(d)) {
        const QString entry = hostName(e->d_name);
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            found = entry;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

QChar driveOf(const QString &winPath)
{
    // isLetter also accepts letters such as "é", hence the ASCII bound.
    if (winPath.size() >= 2 && winPath[1] == u':' && winPath[0].isLetter() && winPath[0].unicode() < 0x80)
        return winPath[0].toUpper();
    return {};
}

QString canonicalWinPath(const QString &winPath)
{
    QString path = winPath;
    path.replace(u'/', u'\\');
    QChar drive = driveOf(path);
    QString rest;
    if (!drive.isNull()) {
        rest = path.mid(2);
    } else {
        drive = Drives::currentDrive();
        rest = path;
    }
    if (Drives::hostRoot(drive).isEmpty())
        return {};
    // With "C:\DOCS" as the current folder of C, "C:A.TXT" becomes "\DOCS\A.TXT".
    if (!rest.startsWith(u'\\'))
        rest = Drives::currentFolder(drive).mid(2) + u'\\' + rest;

    QStringList parts;
    for (const QString &c : rest.split(u'\\', Qt::SkipEmptyParts)) {
        if (c == u".")
            continue;
        // Going above the root stays at the root: "C:\..\A" gives "C:\A".
        if (c == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(c);
    }
    return QString(drive) + QStringLiteral(":\\") + parts.join(u'\\');
}

QString toHost(const QString &winPath)
{
    // A leading slash marks a host path, which passes through unchanged.
    if (winPath.startsWith(u'/'))
        return winPath;
    const QString canon = canonicalWinPath(winPath);
    if (canon.isEmpty())
        return {};
    QString host = Drives::hostRoot(canon[0]);
    const auto parts = QStringView(canon).mid(3).split(u'\\', Qt::SkipEmptyParts);
    bool parentExists = true;
    for (const QStringView part : parts) {
        const QString name = part.toString();
        const QString exact = host.endsWith(u'/') ? host + name : host + u'/' + name;
        // The exact spelling goes first, so names differing only in case stay distinct. Once a
        // component is missing, the rest is appended as given: with only "Docs" under "/r",
        // "C:\docs\new\a.txt" gives "/r/Docs/new/a.txt".
        if (parentExists && !lexists(hostBytes(exact))) {
            const QString folded = findFolded(host, name);
            if (!folded.isEmpty()) {
                host = host.endsWith(u'/') ? host + folded : host + u'/' + folded;
                continue;
            }
            parentExists = false;
        }
        host = exact;
    }
    return host.isEmpty() ? QStringLiteral("/") : host;
}

QString toWin(const QString &hostPath)
{
    const QString target = QFileInfo(hostPath).absoluteFilePath();
    QList<QChar> order = Drives::letters();
    std::stable_partition(order.begin(), order.end(), [](QChar c) { return c == u'c'; });
    // Both partitions keep the remaining order, so c comes first and z last: a, c, x, z becomes c,
    // a, x, z.
    std::stable_partition(order.begin(), order.end(), [](QChar c) { return c != u'z'; });
    for (const QChar letter : order) {
        QString root = Drives::hostRoot(letter);
        if (root.isEmpty())
            continue;
        const QString canonRoot = QFileInfo(root).canonicalFilePath();
        for (const QString &r : {root, canonRoot}) {
            if (r.isEmpty())
                continue;
            // The slash added after base keeps root "/r/x" from claiming "/r/xy"; for root "/" an
            // empty base avoids looking for "//".
            const QString base = r == u"/" ? QString() : r;
            if (target == r || target.startsWith(base + u'/')) {
                QString rest = target == r ? QString() : target.mid(base.size() + 1);
                rest.replace(u'/', u'\\');
                return QString(letter.toUpper()) + QStringLiteral(":\\") + rest;
            }
        }
    }
    return {};
}

QString joinWin(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'\\' + name;
}

} // namespace win
