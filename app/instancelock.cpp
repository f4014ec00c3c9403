#include "app/instancelock.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tav {

InstanceLock::~InstanceLock()
{
    ::close(m_fd);
}

QString instanceLockPath()
{
    return win::Drives::prefix() + QStringLiteral("/tavelin.lock");
}

std::unique_ptr<InstanceLock> lockPrefix()
{
    // A folder of other files named as the prefix is left as it is: not even a lock file.
    if (const QString problem = win::Drives::prefixProblem(); !problem.isEmpty()) {
        win::msgBox(problem + QStringLiteral(" O TAVELIN não foi aberto."), OkStyle);
        return nullptr;
    }
    const QString path = instanceLockPath();
    // O_CLOEXEC: the tool and the terminals the program starts must not keep the prefix
    // locked after it ends. O_NOFOLLOW: a link in its place (dangling or not) would have us
    // create or lock a file outside the prefix, wherever the link points.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int err = errno;
        win::msgBox(
            err == ELOOP
                ? QStringLiteral("O arquivo de trava %1 é um link. Apague-o e abra o TAVELIN de novo. "
                                 "O TAVELIN não foi aberto.")
                      .arg(path)
                : QStringLiteral("Não foi possível criar o arquivo de trava %1 (%2). O TAVELIN não foi "
                                 "aberto.")
                      .arg(path, win::Status::fromErrno(err).error),
            OkStyle);
        return nullptr;
    }
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int err = errno;
        ::close(fd);
        win::msgBox(
            err == EWOULDBLOCK
                ? QStringLiteral("O TAVELIN já está aberto com a pasta %1. Use a janela que já está "
                                 "aberta: dois TAVELIN na mesma pasta apagariam os arquivos um do outro.")
                      .arg(win::Drives::prefix())
                : QStringLiteral("Não foi possível travar o arquivo %1 (%2). O TAVELIN não foi aberto.")
                      .arg(path, win::Status::fromErrno(err).error),
            OkStyle);
        return nullptr;
    }
    return std::make_unique<InstanceLock>(fd);
}

} // namespace tav
