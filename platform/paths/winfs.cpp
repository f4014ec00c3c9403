#include "platform/paths/winfs.h"

#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/paths/wildcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace win {

Status Status::fromErrno(int err)
{
    return failure(QString::fromLocal8Bit(std::strerror(err)));
}

namespace fs {
namespace {

constexpr char kAttrName[] = "user.DOSATTRIB";

QByteArray enc(const QString &host)
{
    return QFile::encodeName(host);
}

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

int parseDosAttrib(QByteArrayView text)
{
    qsizetype at = text.startsWith("0x") || text.startsWith("0X") ? 2 : 0;
    unsigned value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = ((value << 4) | unsigned(digit)) & 0xFFFFu;
    }
    return int(value);
}

namespace {

int readDosAttrib(const QByteArray &host)
{
    char buf[32];
    const ssize_t n = ::lgetxattr(host.constData(), kAttrName, buf, sizeof buf - 1);
    if (n <= 0)
        return 0;
    return parseDosAttrib(QByteArrayView(buf, n));
}

int hostAttributesOf(const QByteArray &host, const char *name, const struct stat &st)
{
    int attrs = readDosAttrib(host);
    attrs &= ~(ReadOnly | Directory);
    if (S_ISDIR(st.st_mode))
        attrs |= Directory;
    if (!(st.st_mode & S_IWUSR) && !S_ISDIR(st.st_mode))
        attrs |= ReadOnly;
    if (name[0] == '.')
        attrs |= Hidden;
    return attrs;
}

const char *baseName(const QByteArray &host)
{
    const char *slash = std::strrchr(host.constData(), '/');
    return slash ? slash + 1 : host.constData();
}

Status copyFd(int in, int out, qint64 size)
{
    qint64 left = size;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
                break; // fall back to a plain copy below
            return Status::fromErrno(errno);
        }
        if (n == 0)
            break;
        left -= n;
    }
    if (left == 0)
        return {};
    // Plain read/write for what the kernel would not copy (different file systems, say).
    if (::lseek(in, size - left, SEEK_SET) < 0 || ::lseek(out, size - left, SEEK_SET) < 0)
        return Status::fromErrno(errno);
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), size_t(buf.size()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return Status::fromErrno(errno);
        if (r == 0)
            break;
        for (ssize_t done = 0; done < r;) {
            const ssize_t w = ::write(out, buf.constData() + done, size_t(r - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return Status::fromErrno(errno);
            done += w;
        }
    }
    return {};
}

} // namespace

bool exists(const QString &winPath, Kind kind)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return false;
    struct stat st;
    if (::stat(enc(host).constData(), &st) != 0)
        return false;
    switch (kind) {
    case Kind::File:
        return !S_ISDIR(st.st_mode);
    case Kind::Folder:
        return S_ISDIR(st.st_mode);
    case Kind::Any:
        break;
    }
    return true;
}

QStringList listHostFolder(const QString &hostFolder, const QString &patterns, SearchOptions options)
{
    const PatternSet set(patterns);
    const QByteArray dirPath = enc(hostFolder);
    DIR *d = ::opendir(dirPath.constData());
    if (!d)
        return {};
    const int dfd = ::dirfd(d);
    // Folders of many thousands of files are common: the name is matched before anything is
    // asked of the disk, the entry type comes from the directory itself when the file system
    // gives it, and the attribute look-up reuses one path buffer.
    QByteArray full = dirPath + '/';
    const qsizetype base = full.size();
    struct Entry
    {
        QString folded;
        QString name;
    };
    std::vector<Entry> found;
    while (dirent *e = ::readdir(d)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        if (n[0] == '.' && !options.includeHidden)
            continue;
        QString name = QFile::decodeName(n);
        if (!set.matches(name))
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
        found.push_back({name.toCaseFolded(), std::move(name)});
    }
    ::closedir(d);
    // Folding once per name is much cheaper than folding both sides of every comparison.
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) {
        return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    });
    QStringList out;
    out.reserve(qsizetype(found.size()));
    for (Entry &e : found)
        out.append(std::move(e.name));
    return out;
}

QStringList search(const QString &winPattern, SearchOptions options)
{
    QString folder, pattern;
    splitPattern(winPattern, &folder, &pattern);
    const QString host = toHost(folder.isEmpty() ? Drives::currentFolder() : folder);
    if (host.isEmpty() || pattern.isEmpty())
        return {};
    return listHostFolder(host, pattern, options);
}

Status copyHost(const QString &hostSource, const QString &hostTarget)
{
    const int in = ::open(enc(hostSource).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Status::fromErrno(errno);
    struct stat st;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        return Status::fromErrno(err);
    }
    const QFileInfo target(hostTarget);
    struct stat tst;
    const bool replacing = ::stat(enc(hostTarget).constData(), &tst) == 0;
    if (replacing && S_ISDIR(tst.st_mode)) {
        ::close(in);
        return Status::fromErrno(EISDIR);
    }
    QByteArray tmp =
        enc(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return Status::fromErrno(err);
    }
    Status s = copyFd(in, out, st.st_size);
    ::close(in);
    if (s && ::fchmod(out, st.st_mode & 0777) != 0)
        s = Status::fromErrno(errno);
    // Only a file that replaces another is forced to disk before the rename: a crash must not
    // swap the old file for an empty one. A new file has nothing to lose, and forcing it would
    // make every copy wait for the disk (a 1 GiB message into the work folder and out again).
    if (s && replacing && ::fsync(out) != 0)
        s = Status::fromErrno(errno);
    if (::close(out) != 0 && s)
        s = Status::fromErrno(errno);
    if (s && ::rename(tmp.constData(), enc(hostTarget).constData()) != 0)
        s = Status::fromErrno(errno);
    if (!s)
        ::unlink(tmp.constData());
    return s;
}

Status copy(const QString &winSource, const QString &winTarget)
{
    const QString src = toHost(winSource);
    const QString dst = toHost(winTarget);
    if (src.isEmpty() || dst.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    return copyHost(src, dst);
}

Status remove(const QString &winPath)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    const QByteArray h = enc(host);
    struct stat st;
    if (::lstat(h.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR))
        return Status::failure(QStringLiteral("arquivo somente leitura"));
    if (::unlink(h.constData()) != 0)
        return Status::fromErrno(errno);
    return {};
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

Status makeFolder(const QString &winPath)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    if (::mkdir(enc(host).constData(), 0777) != 0)
        return Status::fromErrno(errno);
    return {};
}

std::optional<int> hostAttributes(const QString &hostPath)
{
    const QByteArray h = enc(hostPath);
    struct stat st;
    if (::stat(h.constData(), &st) != 0)
        return std::nullopt;
    return hostAttributesOf(h, baseName(h), st);
}

std::optional<int> attributes(const QString &winPath)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return std::nullopt;
    return hostAttributes(host);
}

Status setAttributes(const QString &winPath, int attrs)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    const QByteArray h = enc(host);
    struct stat st;
    if (::stat(h.constData(), &st) != 0)
        return Status::fromErrno(errno);
    attrs &= (ReadOnly | Hidden | System | Archive);
    // Write bits first: a read-only file is still ours to mark, and the mirror must hold
    // even where the file system keeps no extended attributes.
    if (!S_ISDIR(st.st_mode)) {
        mode_t mode = st.st_mode & 07777;
        if (attrs & ReadOnly)
            mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
        else
            mode |= S_IWUSR;
        if (::chmod(h.constData(), mode) != 0)
            return Status::fromErrno(errno);
    }
    const QByteArray text = "0x" + QByteArray::number(attrs, 16);
    if (::lsetxattr(h.constData(), kAttrName, text.constData(), size_t(text.size()), 0) != 0)
        return Status::failure(QStringLiteral("atributos não suportados neste disco: ") +
                               QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

qint64 length(const QString &winPath)
{
    const QString host = toHost(winPath);
    struct stat st;
    if (host.isEmpty() || ::stat(enc(host).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return st.st_size;
}

std::optional<QByteArray> readBytes(const QString &winPath, Status *status)
{
    QFile f(toHost(winPath));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (status)
            *status = Status::failure(f.fileName().isEmpty() ? QStringLiteral("unidade inexistente")
                                                             : f.errorString());
        return std::nullopt;
    }
    if (status)
        *status = {};
    return f.readAll();
}

QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            lines.append(fromCp1252(QByteArrayView(bytes).sliced(start)));
            break;
        }
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines.append(fromCp1252(QByteArrayView(bytes).sliced(start, stop - start)));
        start = end + 1;
    }
    return lines;
}

std::optional<QStringList> readLines(const QString &winPath, Status *status)
{
    auto bytes = readBytes(winPath, status);
    if (!bytes)
        return std::nullopt;
    return splitLines(*bytes);
}

QByteArray joinLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += toCp1252(line);
        out += "\r\n";
    }
    return out;
}

Status writeBytes(const QString &winPath, const QByteArray &bytes)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    QSaveFile f(host);
    // Unbuffered: a full disk shows as a short write here. Through the buffer, QSaveFile
    // would lose the error of a partial write and commit a truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Status::failure(f.errorString());
    // A short write is retried, so that a full disk gives its own reason ("No space left").
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString why = f.errorString();
            f.cancelWriting();
            return Status::failure(why);
        }
        done += n;
    }
    if (!f.commit())
        return Status::failure(f.errorString());
    return {};
}

Status writeLines(const QString &winPath, const QStringList &lines)
{
    return writeBytes(winPath, joinLines(lines));
}

} // namespace fs
} // namespace win
