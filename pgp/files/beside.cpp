#include "pgp/files/beside.h"

#include "pgp/rules/reasons.h"
#include "pgp/terminal/console.h"
#include "platform/paths/names.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

// Why a file call failed, in the words of the messages.
QString systemError()
{
    return reasonText(GpgME::Error::fromErrno(errno));
}

// A run killed outright (kill -9, a power cut) cannot remove its file; the next run in the
// folder does, once the file has sat unchanged for this long and its maker is gone.
constexpr time_t kStaleSeconds = 5 * 60;
constexpr const char *kPrefix = ".pgp-tmp-";

// A file is a leftover only when it is provably one: a name of our form (which no stored name
// of a message can take), a regular file of ours, unchanged for minutes, its maker gone, and
// nobody holding it. Every run holds a lock on its file for the file's whole life (the gpg it
// starts shares it): a lock we can take is one nobody alive holds, whatever a process ID says
// (a reused one, one from another PID namespace).
void removeStaleLeftovers(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        const std::optional<pid_t> owner = leftoverMaker(QFile::decodeName(entry->d_name));
        if (!owner)
            continue;
        struct stat named;
        // Ours are made for us alone (mkostemp) and opened to others only as they are renamed.
        if (::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid() || (named.st_mode & 077) != 0 ||
            now - named.st_mtime < kStaleSeconds)
            continue;
        if (::kill(*owner, 0) == 0 || errno != ESRCH)
            continue;
        const int fd =
            ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        // The lock is taken on the file looked at, and the name still leads to it.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

std::optional<pid_t> leftoverMaker(const QString &name)
{
    // \z, not $: "$" also matches before a final line end.
    static const QRegularExpression form(QStringLiteral("\\A\\.pgp-tmp-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}\\z"));
    const QRegularExpressionMatch m = form.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong pid = m.captured(1).toLongLong(&ok);
    if (!ok || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return pid_t(pid);
}

BesideFile::BesideFile(const QString &folder) : folder_(folder) {}

BesideFile::~BesideFile()
{
    discard();
}

bool BesideFile::open(QString *error)
{
    discard();
    QByteArray pattern = win::hostBytes(folder_);
    if (!pattern.endsWith('/'))
        pattern += '/';
    removeStaleLeftovers(pattern);
    pattern += kPrefix + QByteArray::number(::getpid()) + "-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        *error = QStringLiteral("não foi possível criar um arquivo temporário em %1: %2")
                     .arg(folder_, systemError());
        return false;
    }
    path_ = pattern;
    console::setPendingFile(path_);
    // Held until the file is renamed or removed, and shared by the gpg that writes it: the mark
    // that the file is not a leftover. Where the file system has no locks, no run can take one
    // either, and no leftover there is ever removed.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    return true;
}

bool BesideFile::reset(QString *error)
{
    // Only a failed attempt's bytes are dropped. Truncating an empty file is not free on ext4:
    // a file once truncated to nothing has all its data flushed when it is closed, which
    // costs a large decryption a third of a millisecond per MiB.
    struct stat st;
    if (::fstat(fd_, &st) != 0 || (st.st_size > 0 && ::ftruncate(fd_, 0) != 0) ||
        ::lseek(fd_, 0, SEEK_SET) != 0) {
        *error = QStringLiteral("não foi possível esvaziar o arquivo temporário em %1: %2")
                     .arg(folder_, systemError());
        return false;
    }
    return true;
}

bool BesideFile::commit(const QString &target, QString *error)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // On the disk before it takes the target's place: after a power cut the target is the old
    // file or the whole new one, never one cut short.
    if (::fdatasync(fd_) != 0 || ::fchmod(fd_, 0666 & ~mask) != 0 ||
        ::rename(path_.constData(), win::hostBytes(target).constData()) != 0) {
        *error = QStringLiteral("não foi possível gravar %1: %2").arg(target, systemError());
        discard();
        return false;
    }
    console::setPendingFile({});
    path_.clear();
    // Closed only now, so that the lock stays until the name is gone. The data is on the disk
    // already: a late error of close says nothing more.
    ::close(fd_);
    fd_ = -1;
    return true;
}

void BesideFile::discard()
{
    if (!path_.isEmpty()) {
        // A file that cannot be removed is emptied at least: neither plaintext nor half a
        // result stays, and the next run removes it.
        if (::unlink(path_.constData()) != 0 && fd_ >= 0) {
            // Nothing more is to be done when even this fails.
            const int emptied = ::fchmod(fd_, 0600) | ::ftruncate(fd_, 0);
            Q_UNUSED(emptied)
        }
        console::setPendingFile({});
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

} // namespace pgpcmd
