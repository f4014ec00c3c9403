#include "pgp/files/inputs.h"

#include "pgp/rules/reasons.h"
#include "platform/paths/names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("uma pasta");
    if (S_ISFIFO(mode))
        return QStringLiteral("um FIFO (pipe)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("um dispositivo");
    if (S_ISSOCK(mode))
        return QStringLiteral("um socket");
    return QStringLiteral("um arquivo especial");
}

QString cannotOpen(const QString &shown)
{
    return QStringLiteral("não foi possível abrir %1: %2")
        .arg(shown, reasonText(GpgME::Error::fromErrno(errno)));
}

} // namespace

int openRegularFile(const QString &hostPath, const QString &shown, QString *error)
{
    // O_NONBLOCK makes open() of a FIFO without a writer return at once; a regular file
    // ignores the flag, and we take it off again before anyone reads.
    const int fd = ::open(win::hostBytes(hostPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = cannotOpen(shown);
        return -1;
    }
    struct stat st;
    int flags = -1;
    if (::fstat(fd, &st) != 0) {
        *error = cannotOpen(shown);
    } else if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("%1 não é um arquivo comum: é %2").arg(shown, kindOf(st.st_mode));
    } else if ((flags = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *error = cannotOpen(shown);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

} // namespace pgpcmd
