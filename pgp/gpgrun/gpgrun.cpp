#include "pgp/gpgrun/gpgrun.h"

#include "pgp/gnupg/context.h"
#include "pgp/gpgrun/child.h"

#include <gpgme++/engineinfo.h>
#include <gpgme++/global.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace pgpcmd {
namespace {

constexpr int kStatusFd = 3;
constexpr int kCommandFd = 4;
constexpr int kInputFd = 5;
constexpr int kOutputFd = 6;

// What GPGME gives every gpg it runs, and what we need besides: no terminal, no question that
// is not ours, the files as descriptors.
QList<QByteArray> commonArguments(qint64 inputSize, bool progress)
{
    QList<QByteArray> args{"--batch",
                           "--no-tty",
                           "--enable-special-filenames",
                           "--pinentry-mode=loopback",
                           "--disable-dirmngr",
                           "--no-sk-comments",
                           "--charset",
                           "utf8"};
    if (progress)
        args << "--enable-progress-filter";
    args << "--exit-on-status-write-error"
         << "--status-fd" << QByteArray::number(kStatusFd) << "--command-fd" << QByteArray::number(kCommandFd)
         << "--input-size-hint" << QByteArray::number(inputSize);
    return args;
}

QByteArray special(int fd)
{
    return "-&" + QByteArray::number(fd);
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL: a gpg that is gone is an outcome, not a reason for us to die.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Answers gpg's question on the command descriptor; false when the passphrase was not given.
bool answer(int commandFd, GpgStatus &seen, GpgME::PassphraseProvider &passphrase)
{
    const bool wantsPassphrase = seen.questionIsHidden() && seen.question() == "passphrase.enter";
    seen.answered();
    if (!wantsPassphrase) {
        // Nothing else is ours to answer: an empty line is gpg's "no".
        sendAll(commandFd, "\n", 1);
        return true;
    }
    bool canceled = false;
    char *secret = passphrase.getPassphrase(seen.userIdHint().constData(), "", false, canceled);
    if (canceled || !secret) {
        std::free(secret);
        return false;
    }
    const size_t length = std::strlen(secret);
    sendAll(commandFd, secret, length);
    sendAll(commandFd, "\n", 1);
    ::explicit_bzero(secret, length);
    std::free(secret);
    return true;
}

// Splits what one read of a descriptor gives into lines for take; the read's result, 0 at the
// end (errno kept when it failed: EAGAIN, for a non-blocking one, when nothing is there yet).
template<typename Take> ssize_t readLines(int fd, QByteArray &pending, Take take)
{
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (n <= 0)
        return n;
    pending.append(buffer, n);
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        take(QByteArrayView(pending).first(end));
        pending.remove(0, end + 1);
    }
    // A log line longer than any gpg writes is no line of gpg's.
    if (pending.size() > (1 << 16))
        pending.clear();
    return n;
}

} // namespace

EncryptSignRequest encryptSignRequest(const std::vector<GpgME::Key> &recipients, const GpgME::Key &signer,
                                      GpgME::Context::EncryptionFlags flags, const QByteArray &storedName)
{
    EncryptSignRequest request;
    for (const GpgME::Key &key : recipients)
        request.recipients << QByteArray(key.primaryFingerprint());
    request.signer = signer.primaryFingerprint();
    request.storedName = storedName;
    request.alwaysTrust = flags & GpgME::Context::AlwaysTrust;
    request.compress = !(flags & GpgME::Context::NoCompress);
    return request;
}

QList<QByteArray> decryptArguments(qint64 inputSize, bool progress)
{
    return commonArguments(inputSize, progress) +
           QList<QByteArray>{"--decrypt", "--output", special(kOutputFd), "--", special(kInputFd)};
}

QList<QByteArray> encryptSignArguments(const EncryptSignRequest &request, qint64 inputSize, bool progress)
{
    QList<QByteArray> args = commonArguments(inputSize, progress);
    args << "--encrypt"
         << "--sign";
    if (!request.compress)
        args << "--compress-algo=none";
    if (request.alwaysTrust)
        args << "--always-trust";
    for (const QByteArray &recipient : request.recipients)
        args << "-r" << recipient;
    args << "-u" << request.signer << "--output" << special(kOutputFd);
    if (!request.storedName.isEmpty())
        args << "--set-filename" << request.storedName;
    args << "--" << special(kInputFd);
    return args;
}

GpgME::Error runGpg(const QList<QByteArray> &arguments, int input, int output, qint64 inputSize,
                    GpgME::PassphraseProvider &passphrase, console::ProgressBar &bar, GpgStatus &seen)
{
    const QByteArray program = QFile::encodeName(gpgProgram());
    if (program.isEmpty())
        return GpgME::Error::fromCode(GPG_ERR_INV_ENGINE);

    int status[2] = {-1, -1};
    int command[2] = {-1, -1};
    // gpg's log: the one place it tells that it could not write the output.
    int log[2] = {-1, -1};
    if (::pipe2(status, O_CLOEXEC) != 0)
        return GpgME::Error::fromSystemError();
    // Only our end of the log reads without blocking: gpg's standard error stays an ordinary
    // one, which a full pipe makes wait rather than lose a line.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, command) != 0 || ::pipe2(log, O_CLOEXEC) != 0 ||
        ::fcntl(log[0], F_SETFL, O_NONBLOCK) != 0) {
        const GpgME::Error err = GpgME::Error::fromSystemError();
        for (int *fd : {&status[0], &status[1], &command[0], &command[1], &log[0], &log[1]})
            closeFd(*fd);
        return err;
    }
    // Copies numbered above gpg's own, so that no dup2 overwrites one still to be placed; all
    // close on exec, and everything above gpg's last descriptor is closed besides.
    std::array<int, 5> high{};
    const std::array<int, 5> mine{status[1], command[1], input, output, log[1]};
    for (size_t i = 0; i < high.size(); ++i)
        high[i] = ::fcntl(mine[i], F_DUPFD_CLOEXEC, 10);
    closeFd(status[1]);
    closeFd(command[1]);
    closeFd(log[1]);

    QList<QByteArray> args{"gpg"};
    args += arguments;
    std::vector<char *> argv = argumentVector(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error then becomes the log's pipe.
    nullStandardStreams(actions);
    const std::array<int, 5> theirs{kStatusFd, kCommandFd, kInputFd, kOutputFd, STDERR_FILENO};
    for (size_t i = 0; i < high.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, high[i], theirs[i]);
    posix_spawn_file_actions_addclosefrom_np(&actions, kOutputFd + 1);
    pid_t pid = 0;
    const bool dupsOk = std::all_of(high.cbegin(), high.cend(), [](int fd) { return fd >= 0; });
    const int started =
        dupsOk ? posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ) : errno;
    posix_spawn_file_actions_destroy(&actions);
    for (int &fd : high)
        closeFd(fd);
    if (started != 0) {
        closeFd(status[0]);
        closeFd(command[0]);
        closeFd(log[0]);
        errno = started;
        return GpgME::Error::fromSystemError();
    }

    bool canceled = false;
    QByteArray pending;
    QByteArray pendingLog;
    const auto statusLine = [&](QByteArrayView line) {
        seen.feed(line);
        if (seen.progressTotal() > 0 && seen.progressIsData())
            bar.update(
                qint64(double(inputSize) * double(seen.progressDone()) / double(seen.progressTotal())));
        if (!seen.question().isEmpty() && !canceled && !answer(command[0], seen, passphrase)) {
            // gpg waits for an answer that will not come.
            canceled = true;
            ::kill(pid, SIGTERM);
        }
    };
    const auto logLine = [&](QByteArrayView line) { seen.feedLog(line); };
    bool logOpen = true;
    for (;;) {
        pollfd fds[2] = {{status[0], POLLIN, 0}, {logOpen ? log[0] : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0) {
            const ssize_t n = readLines(log[0], pendingLog, logLine);
            logOpen = n > 0 || (n < 0 && errno == EAGAIN);
        }
        if (fds[0].revents != 0 && readLines(status[0], pending, statusLine) <= 0)
            break;
    }
    closeFd(status[0]);
    closeFd(command[0]);
    const int wstatus = waitForChild(pid);
    // What gpg logged last; whatever it left running (an agent it started) may hold the log
    // open, so this reads only what is there.
    while (logOpen && readLines(log[0], pendingLog, logLine) > 0) {
    }
    closeFd(log[0]);
    if (canceled)
        return GpgME::Error::fromCode(GPG_ERR_CANCELED);
    return seen.result(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1);
}

} // namespace pgpcmd
