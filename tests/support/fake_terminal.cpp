// Stand-in for the terminal window: `fake_terminal normal|maximized PROGRAM ARG...` runs the
// program in place with FAKE_TERMINAL_MODE set to the window mode, so the program it runs can
// record how it was shown. With FAKE_TERMINAL_STDIN naming a file, the program reads its
// answers from that file, as a user would type them.
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "fake_terminal: mode and program expected\n");
        return 2;
    }
    ::setenv("FAKE_TERMINAL_MODE", argv[1], 1);
    const QByteArray input = qgetenv("FAKE_TERMINAL_STDIN");
    if (!input.isEmpty()) {
        const int fd = ::open(input.constData(), O_RDONLY);
        if (fd >= 0) {
            ::dup2(fd, 0);
            ::close(fd);
        }
    }
    ::execvp(argv[2], argv + 2);
    std::perror("fake_terminal");
    return 127;
}
