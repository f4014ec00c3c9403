#include "platform/paths/winfs.h"

#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/winfsinternal.h"

#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace fs {

namespace {

Status writeAll(int fd, QByteArrayView bytes)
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
        if (Status written = writeAll(out, QByteArrayView(buf.constData(), r)); !written)
            return written;
    }
    return {};
}

// A file written beside its target and renamed over it only once complete: a failure (a full
// disk, say) leaves the old target, or none, never a partial one.
struct Beside
{
    QByteArray target;
    QByteArray temporary;
    int fd = -1;
};

// A program killed in the middle of a copy (kill -9, a power cut) cannot remove its file,
// which may hold part of a plain document. The next write into the folder removes such files
// of ours whose program is gone, once they have sat unchanged for a while.
constexpr time_t kStaleSeconds = 5 * 60;

void removeStaleTemporaries(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        const std::optional<qint64> owner = programTemporaryPid(QString::fromLatin1(entry->d_name));
        if (!owner || *owner > std::numeric_limits<pid_t>::max())
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < kStaleSeconds)
            continue;
        if (::kill(pid_t(*owner), 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

Status openBeside(const QString &hostTarget, Beside *file)
{
    const QFileInfo target(hostTarget);
    const QByteArray folder = enc(target.absolutePath());
    removeStaleTemporaries(folder);
    file->target = enc(hostTarget);
    file->temporary =
        folder + '/' + hostBytes(ProgramTemporaryPrefix) + QByteArray::number(::getpid()) + "-XXXXXX";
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

} // namespace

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
