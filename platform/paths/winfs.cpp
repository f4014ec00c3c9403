#include "platform/paths/winfs.h"

#include "platform/paths/collation.h"
#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/wildcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace win {

QString systemReason(int err)
{
    // The C library's own Portuguese texts, whatever the user's locale: the reason stands
    // inside a Portuguese sentence.
    static const locale_t portuguese = [] {
        locale_t loc = ::newlocale(LC_ALL_MASK, "pt_BR.UTF-8", locale_t(nullptr));
        return loc ? loc : ::newlocale(LC_ALL_MASK, "pt_BR.utf8", locale_t(nullptr));
    }();
    if (portuguese)
        return QString::fromUtf8(::strerror_l(err, portuguese));
    // Without that locale: the reasons a user of the program meets, in the same words.
    switch (err) {
    case ENOENT:
        return QStringLiteral("Arquivo ou diretório inexistente");
    case EACCES:
        return QStringLiteral("Permissão negada");
    case EPERM:
        return QStringLiteral("Operação não permitida");
    case ENOSPC:
        return QStringLiteral("Não há espaço disponível no dispositivo");
    case EFBIG:
        return QStringLiteral("Arquivo muito grande");
    case EROFS:
        return QStringLiteral("Sistema de arquivos somente para leitura");
    case EISDIR:
        return QStringLiteral("É um diretório");
    case ENOTDIR:
        return QStringLiteral("Não é um diretório");
    case EIO:
        return QStringLiteral("Erro de entrada/saída");
    case EDQUOT:
        return QStringLiteral("Cota de disco excedida");
    case ENAMETOOLONG:
        return QStringLiteral("Nome de arquivo muito longo");
    default:
        return QStringLiteral("erro %1 do sistema").arg(err);
    }
}

Status Status::fromErrno(int err)
{
    return failure(systemReason(err));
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

Status regularOrWhy(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return Status::fromErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return Status::failure(QStringLiteral("não é um arquivo comum"));
    return {};
}

// Opens a regular file for reading. A device is not even opened (opening one can act on it);
// O_NONBLOCK keeps the open from waiting for a writer at a FIFO put in place meanwhile, and
// whatever turns out not to be a regular file is closed again unread.
int openRegular(const QByteArray &host, struct stat *st, Status *status)
{
    if (::stat(host.constData(), st) != 0) {
        *status = Status::fromErrno(errno);
        return -1;
    }
    if (*status = regularOrWhy(*st); !*status)
        return -1;
    const int fd = ::open(host.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *status = Status::fromErrno(errno);
        return -1;
    }
    *status = ::fstat(fd, st) != 0 ? Status::fromErrno(errno) : regularOrWhy(*st);
    if (!*status) {
        ::close(fd);
        return -1;
    }
    // Regular files ignore the flag, but the reads below are plain blocking reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A file written beside its target and renamed over it only once complete: a failure (a full
// disk, say) leaves the old target, or none, never a partial one.
struct Beside
{
    QByteArray target;
    QByteArray temporary;
    int fd = -1;
};

Status openBeside(const QString &hostTarget, Beside *file)
{
    const QFileInfo target(hostTarget);
    file->target = enc(hostTarget);
    file->temporary =
        enc(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    file->fd = ::mkostemp(file->temporary.data(), O_CLOEXEC);
    return file->fd < 0 ? Status::fromErrno(errno) : Status{};
}

// Gives the file its mode, forces it to disk when asked, and renames it over the target when
// all went well (s); otherwise removes it.
Status closeBeside(Beside &file, Status s, mode_t mode, bool sync)
{
    if (s && ::fchmod(file.fd, mode) != 0)
        s = Status::fromErrno(errno);
    if (s && sync && ::fsync(file.fd) != 0)
        s = Status::fromErrno(errno);
    if (::close(file.fd) != 0 && s)
        s = Status::fromErrno(errno);
    if (s && ::rename(file.temporary.constData(), file.target.constData()) != 0)
        s = Status::fromErrno(errno);
    if (!s)
        ::unlink(file.temporary.constData());
    return s;
}

Status writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Status::fromErrno(errno);
        done += n;
    }
    return {};
}

} // namespace

bool sameFolder(const QString &winPathA, const QString &winPathB)
{
    const QString a = toHost(winPathA);
    const QString b = toHost(winPathB);
    struct stat sa, sb;
    if (a.isEmpty() || b.isEmpty() || ::stat(enc(a).constData(), &sa) != 0 ||
        ::stat(enc(b).constData(), &sb) != 0)
        return false;
    return S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Status readableFile(const QString &winPath)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    Status status;
    struct stat st;
    const int fd = openRegular(enc(host), &st, &status);
    if (fd >= 0)
        ::close(fd);
    return status;
}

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
    QStringList found;
    while (dirent *e = ::readdir(d)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        if (n[0] == '.' && !options.includeHidden)
            continue;
        QString name = QFile::decodeName(n);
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
    sortNames(found);
    return found;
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
    Status opened;
    struct stat st;
    const int in = openRegular(enc(hostSource), &st, &opened);
    if (in < 0)
        return opened;
    struct stat tst;
    const bool replacing = ::stat(enc(hostTarget).constData(), &tst) == 0;
    if (replacing && S_ISDIR(tst.st_mode)) {
        ::close(in);
        return Status::fromErrno(EISDIR);
    }
    Beside out;
    if (Status made = openBeside(hostTarget, &out); !made) {
        ::close(in);
        return made;
    }
    const Status s = copyFd(in, out.fd, st.st_size);
    ::close(in);
    // Only a file that replaces another is forced to disk before the rename: a crash must not
    // swap the old file for an empty one. A new file has nothing to lose, and forcing it would
    // make every copy wait for the disk (a 1 GiB message into the work folder and out again).
    return closeBeside(out, s, st.st_mode & 0777, replacing);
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
    return setHostAttributes(host, attrs);
}

Status setHostAttributes(const QString &hostPath, int attrs)
{
    const QByteArray h = enc(hostPath);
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
        if (mode != (st.st_mode & 07777) && ::chmod(h.constData(), mode) != 0)
            return Status::fromErrno(errno);
    }
    // What the file already holds is not written again: every write moves its change time,
    // and the keyrings, hidden at each start, are what pgp's kept listing is checked against.
    const QByteArray text = "0x" + QByteArray::number(attrs, 16);
    char held[32];
    const ssize_t n = ::lgetxattr(h.constData(), kAttrName, held, sizeof held);
    if (n == text.size() && QByteArrayView(held, n) == text)
        return {};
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

std::optional<QByteArray> readBytes(const QString &winPath, Status *status, qint64 maxBytes)
{
    Status local;
    Status &st = status ? *status : local;
    bool over = false;
    auto bytes = readPrefix(winPath, maxBytes, &st, &over);
    if (bytes && over) {
        st = Status::failure(QStringLiteral("arquivo grande demais: mais de %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> readPrefix(const QString &winPath, qint64 maxBytes, Status *status, bool *more)
{
    Status local;
    Status &st = status ? *status : local;
    if (more)
        *more = false;
    const QString host = toHost(winPath);
    if (host.isEmpty()) {
        st = Status::failure(QStringLiteral("unidade inexistente"));
        return std::nullopt;
    }
    struct stat info;
    const int fd = openRegular(enc(host), &info, &st);
    if (fd < 0)
        return std::nullopt;
    // One byte past the bound tells a file that holds more from one that just fits; the
    // file's own length only sizes the buffer, as it may change while we read.
    const qint64 want = std::min<qint64>(maxBytes, std::numeric_limits<qint64>::max() - 1) + 1;
    QByteArray out;
    out.resize(qsizetype(std::min<qint64>(want, std::max<qint64>(info.st_size, 0) + 1)));
    qint64 got = 0;
    while (got < want) {
        if (got == out.size())
            out.resize(qsizetype(std::min<qint64>(want, out.size() * 2 + 4096)));
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            st = Status::fromErrno(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        got = maxBytes;
        if (more)
            *more = true;
    }
    out.truncate(qsizetype(got));
    return out;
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

std::optional<QStringList> readLines(const QString &winPath, Status *status, qint64 maxBytes)
{
    auto bytes = readBytes(winPath, status, maxBytes);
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
    struct stat old;
    const bool replacing = ::stat(enc(host).constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return Status::fromErrno(EISDIR);
    // A new file gets the mode any new file of the user gets; a replaced one keeps its own.
    mode_t mode = old.st_mode & 07777;
    if (!replacing) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    Beside file;
    if (Status opened = openBeside(host, &file); !opened)
        return opened;
    return closeBeside(file, writeAll(file.fd, bytes), mode, true);
}

Status writeLines(const QString &winPath, const QStringList &lines)
{
    return writeBytes(winPath, joinLines(lines));
}

} // namespace fs
} // namespace win
