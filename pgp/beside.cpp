#include "pgp/beside.h"

#include "pgp/console.h"
#include "platform/paths/names.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A run killed outright (kill -9, a power cut) cannot remove its file; the next run in the
// folder does, once the file has sat unchanged for this long and its maker is gone.
constexpr time_t kStaleSeconds = 5 * 60;
constexpr const char *kPrefix = ".pgp-tmp-";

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
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < kStaleSeconds)
            continue;
        if (::kill(*owner, 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

std::optional<pid_t> leftoverMaker(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^\\.pgp-tmp-([1-9][0-9]{0,9})-[A-Za-z0-9]{6}$"));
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
        *error = systemError();
        return false;
    }
    return true;
}

bool BesideFile::commit(const QString &target, QString *error)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, 0666 & ~mask) != 0 || ::close(fd_) != 0) {
        *error = systemError();
        fd_ = -1;
        discard();
        return false;
    }
    fd_ = -1;
    if (::rename(path_.constData(), win::hostBytes(target).constData()) != 0) {
        *error = QStringLiteral("não foi possível gravar %1: %2").arg(target, systemError());
        discard();
        return false;
    }
    console::setPendingFile({});
    path_.clear();
    return true;
}

void BesideFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!path_.isEmpty()) {
        ::unlink(path_.constData());
        console::setPendingFile({});
    }
    path_.clear();
}

} // namespace pgpcmd
