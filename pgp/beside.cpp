#include "pgp/beside.h"

#include "pgp/console.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

BesideFile::BesideFile(const QString &folder) : folder_(folder) {}

BesideFile::~BesideFile()
{
    discard();
}

bool BesideFile::open(QString *error)
{
    discard();
    QByteArray pattern = QFile::encodeName(folder_);
    if (!pattern.endsWith('/'))
        pattern += '/';
    pattern += ".pgp-tmp-XXXXXX";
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
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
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
    if (::rename(path_.constData(), QFile::encodeName(target).constData()) != 0) {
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
