/*
 * Builds argv arrays for child processes and collects their wait status.
 */
#include "pgp/child.h"

#include <cerrno>
#include <sys/wait.h>

namespace pgpcmd {

std::vector<char *> argumentVector(QList<QByteArray> &args)
{
    std::vector<char *> argv;
    argv.reserve(size_t(args.size()) + 1);
    // The elements are taken by non-const reference because argv needs writable char pointers.
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

int waitForChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace pgpcmd
