#include "platform/paths/winfs.h"

#include "platform/paths/collation.h"
#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/wildcard.h"
#include "platform/paths/winfsinternal.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace win {
namespace fs {

namespace {

// Split "C:\DIR\*.TXT" into the folder and the last component.
void splitPattern(const QString &winPattern, QString *folder, QString *pattern)
{
    QString p = winPattern;
    p.replace(u'/', u'\\');
    const qsizetype cut = p.lastIndexOf(u'\\');
    if (cut < 0) {
        const bool drive = p.size() >= 2 && p[1] == u':';
        *folder = drive ? p.left(2) : QString();
        *pattern = drive ? p.mid(2) : p;
        return;
    }
    *folder = p.left(cut + 1);
    *pattern = p.mid(cut + 1);
}

} // namespace

QStringList listHostFolder(const QString &hostFolder, const QString &patterns, SearchOptions options,
                           Status *status)
{
    const PatternSet set(patterns);
    const QByteArray dirPath = enc(hostFolder);
    DIR *d = ::opendir(dirPath.constData());
    if (!d) {
        if (status)
            *status = Status::fromErrno(errno);
        return {};
    }
    const int dfd = ::dirfd(d);
    // Folders of many thousands of files are common: the name is matched before anything is
    // asked of the disk, the entry type comes from the directory itself when the file system
    // gives it, and the attribute look-up reuses one path buffer.
    QByteArray full = dirPath + '/';
    const qsizetype base = full.size();
    QStringList found;
    int readError = 0;
    for (;;) {
        // readdir tells an error from the folder's end only by errno.
        errno = 0;
        const dirent *e = ::readdir(d);
        if (!e) {
            readError = errno;
            break;
        }
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        if (n[0] == '.' && !options.includeHidden)
            continue;
        QString name = hostName(n);
        // A host name that no Windows path can hold ("a\b", "c:d") could only be offered
        // and then fail under a wrong message.
        if (!set.matches(name) || std::any_of(name.cbegin(), name.cend(), forbiddenInName))
            continue;
        bool dir = e->d_type == DT_DIR;
        if (e->d_type != DT_REG && e->d_type != DT_DIR) {
            // A link, or a file system that does not say: ask for what the name leads to.
            struct stat st;
            if (::fstatat(dfd, n, &st, 0) != 0)
                continue;
            dir = S_ISDIR(st.st_mode);
        }
        if ((dir && !options.folders) || (!dir && !options.files))
            continue;
        if (!options.includeHidden) {
            full.truncate(base);
            full.append(n);
            char buf[32];
            const ssize_t len = ::lgetxattr(full.constData(), kAttrName, buf, sizeof buf - 1);
            if (len > 0 && (parseDosAttrib(QByteArrayView(buf, len)) & (Hidden | System)))
                continue;
        }
        found.append(std::move(name));
    }
    ::closedir(d);
    // What was read is still given: a file list shows what it could.
    if (readError != 0 && status)
        *status = Status::fromErrno(readError);
    sortNames(found);
    return found;
}

QStringList search(const QString &winPattern, SearchOptions options, Status *status)
{
    QString folder, pattern;
    splitPattern(winPattern, &folder, &pattern);
    const QString host = toHost(folder.isEmpty() ? Drives::currentFolder() : folder);
    if (host.isEmpty() || pattern.isEmpty())
        return {};
    return listHostFolder(host, pattern, options, status);
}

Status removeMatching(const QString &winPattern, int *count)
{
    QString folder, pattern;
    splitPattern(winPattern, &folder, &pattern);
    const QString host = toHost(folder.isEmpty() ? Drives::currentFolder() : folder);
    int n = 0;
    Status result;
    if (!host.isEmpty()) {
        for (const QString &name : listHostFolder(host, pattern, {true, false, true})) {
            Status s = remove(joinWin(folder, name));
            if (s)
                ++n;
            else if (result)
                result = Status::failure(name + QStringLiteral(": ") + s.error);
        }
    }
    if (count)
        *count = n;
    return result;
}

} // namespace fs
} // namespace win
