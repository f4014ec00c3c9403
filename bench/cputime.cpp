// Runs one command and tells its elapsed time and the CPU time of everything it started,
// including the gpg that GPGME detaches (GPGME forks twice, so gpg is nobody's child and no
// rusage of ours would count it). This program makes itself the subreaper of its descendants:
// a detached gpg comes back to it when its parent ends, it reaps it, and the kernel adds its
// CPU time to ours.
//
//   cputime OUT COMMAND [ARGS...]
//
// OUT receives one line "WALL_SECONDS CPU_SECONDS" (user + system). The exit status is the
// command's; 125 when it could not be started or a descendant outlived it by 30 seconds (an
// agent started inside the measured run would, and its CPU would then be missing).
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cputime OUT COMMAND [ARGS...]\n");
        return 125;
    }
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("cputime: subreaper");
        return 125;
    }
    const double start = now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("cputime: fork");
        return 125;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("cputime: exec");
        _exit(125);
    }

    int status = 0;
    double wall = -1;
    double deadline = 0;
    for (;;) {
        int st = 0;
        const pid_t done = waitpid(-1, &st, wall < 0 ? 0 : WNOHANG);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            break; // ECHILD: everything reaped
        if (done == child) {
            status = st;
            wall = now() - start;
            deadline = now() + 30;
        } else if (done == 0) {
            if (now() > deadline) {
                std::fprintf(stderr, "cputime: a process started by %s is still running\n", argv[2]);
                return 125;
            }
            usleep(1000);
        }
    }

    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror("cputime: output");
        return 125;
    }
    std::fprintf(out, "%.3f %.3f\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime));
    std::fclose(out);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
