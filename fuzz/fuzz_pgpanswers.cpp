// What a user (or a pipe) types at the command's questions: any bytes on standard input give
// whole lines without their line end, yes only for the yes words, and an end of input that
// stops the questions. Each run feeds the input through a pipe on descriptor 0.
#include "pgp/terminal/console.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The questions write to standard error; libFuzzer reports there too, so the questions go
// to /dev/null while they run.
struct QuietStderr
{
    int saved = ::dup(STDERR_FILENO);
    QuietStderr()
    {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ~QuietStderr()
    {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A pipe holds 64 KiB; more would block the writer, which is us.
    if (size > 60000)
        return 0;
    int fds[2];
    if (::pipe(fds) != 0)
        std::abort();
    if (size > 0 && ::write(fds[1], data, size) != ssize_t(size))
        std::abort();
    ::close(fds[1]);
    const int savedIn = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    {
        QuietStderr quiet;
        for (int turn = 0;; ++turn) {
            std::optional<QByteArray> line;
            if (turn % 3 == 0) {
                line = pgpcmd::console::readSecret(QStringLiteral("Senha: "));
            } else if (turn % 3 == 1) {
                line = pgpcmd::console::readLine();
            } else {
                // askYesNo reads one line; a yes must be one of its words.
                const bool yes = pgpcmd::console::askYesNo(QStringLiteral("Continuar"));
                if (!yes)
                    continue;
                line = QByteArray("s");
            }
            if (!line)
                break;
            // Only the CR of a CR LF is part of the line end: "a\r\r\n" is the line "a\r".
            if (line->contains('\n'))
                std::abort();
            pgpcmd::console::wipe(*line);
            if (!line->isEmpty())
                std::abort();
            if (turn > int(size) + 2)
                std::abort(); // every turn but the last consumes at least one byte
        }
    }
    ::dup2(savedIn, STDIN_FILENO);
    ::close(savedIn);
    return 0;
}
