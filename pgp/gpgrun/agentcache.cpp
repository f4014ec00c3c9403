/*
 * Asks gpg-agent in a child process which keys it has cached, and reads the reply only when it is
 * needed. The constructor starts the child and keeps the read end of its output;
 * signingPassphraseCached collects the subkeys' keygrips and looks each one up in the text from
 * answer(). A question that could not be started or ended badly leaves that text empty, which
 * counts as not cached.
 */
#include "pgp/gpgrun/agentcache.h"

#include "pgp/gpgrun/child.h"

#include <QFile>
#include <QList>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pgpcmd {

AgentCacheQuery::AgentCacheQuery(const QString &home)
{
    // An argument list, no shell; nothing secret is asked or told.
    QList<QByteArray> args{"gpg-connect-agent",     "--no-autostart", "--homedir",
                           QFile::encodeName(home), "KEYINFO --list", "/bye"};
    std::vector<char *> argv = argumentVector(args);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // Our copy of the write end is closed too: while it stayed open, answer() would never read the
    // end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (started != 0) {
        ::close(out[0]);
        return;
    }
    pid_ = pid;
    out_ = out[0];
}

// The read end is closed before the wait, so a child still writing gets an error instead of
// blocking on a full pipe and holding up the wait.
AgentCacheQuery::~AgentCacheQuery()
{
    // A command that ended before it needed the answer still waits for the question's end:
    // no process of ours outlives the command.
    if (out_ >= 0)
        ::close(out_);
    if (pid_ > 0)
        waitForChild(pid_);
}

const QByteArray &AgentCacheQuery::answer()
{
    if (out_ < 0)
        return answer_;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer_.append(buffer, n);
    }
    ::close(out_);
    // Marks the reply as read: later calls return answer_, and the destructor neither closes nor
    // waits a second time.
    out_ = -1;
    const int status = waitForChild(pid_);
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        answer_.clear();
    return answer_;
}

bool AgentCacheQuery::signingPassphraseCached(const GpgME::Key &key)
{
    QList<QByteArray> grips;
    for (const GpgME::Subkey &sub : key.subkeys()) {
        if (!sub.canSign() || sub.isRevoked() || sub.isExpired() || sub.isDisabled() || sub.isInvalid())
            continue;
        const QByteArray grip(sub.keyGrip() ? sub.keyGrip() : "");
        if (grip.isEmpty())
            return false;
        grips << grip;
    }
    // Without this an empty list would pass the loop below and count as cached.
    if (grips.isEmpty())
        return false;
    const QByteArray &said = answer();
    for (const QByteArray &grip : grips) {
        if (!keyInfoSaysCached(said, grip))
            return false;
    }
    return true;
}

bool keyInfoSaysCached(const QByteArray &answer, const QByteArray &keygrip)
{
    // "S KEYINFO <keygrip> <type> <serialno> <idstr> <cached> <protection> ...": "1" when cached.
    for (const QByteArray &line : answer.split('\n')) {
        // "S KEYINFO AB12 D - - 1 P" splits into eight fields, and f[6] is "1": cached.
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() >= 7 && f[0] == "S" && f[1] == "KEYINFO" &&
            f[2].compare(keygrip, Qt::CaseInsensitive) == 0)
            return f[6] == "1";
    }
    return false;
}

} // namespace pgpcmd
