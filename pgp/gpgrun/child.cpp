/*
 * Prepares arguments and streams for posix_spawn and waits for the children it starts; runQuietly
 * joins these steps into one complete run, while the other functions also serve callers that spawn
 * for themselves.
 */
#include "pgp/gpgrun/child.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pgpcmd {

std::vector<char *> argumentVector(QList<QByteArray> &args)
{
    std::vector<char *> argv;
    argv.reserve(size_t(args.size()) + 1);
    // Iterates by reference: data() then points into the arrays held by args, not into copies that
    // end with each turn.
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

void nullStandardStreams(posix_spawn_file_actions_t &actions)
{
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
}

int runQuietly(const QByteArray &program, QList<QByteArray> args)
{
    std::vector<char *> argv = argumentVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    nullStandardStreams(actions);
    // Added last, as actions run in order: the child is left with descriptors 0, 1 and 2 alone.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so any value but 0 means there is no child to
    // wait for.
    if (started != 0)
        return -1;
    const int status = waitForChild(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace pgpcmd
