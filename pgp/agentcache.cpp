/*
 * Asks gpg-agent, through one gpg-connect-agent child, whether it holds the passphrases of a key's
 * signing subkeys. The keygrips are gathered first, a single run carries a KEYINFO line for each,
 * and the captured answer is then searched once per keygrip. A child that cannot start or exits
 * with an error gives an empty answer, which counts as not cached.
 */
#include "pgp/agentcache.h"

#include "pgp/child.h"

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
namespace {

// gpg-connect-agent with the keygrips in an argument list (no shell, no secret: keygrips are
// public); its standard output, or nothing when it failed.
QByteArray askAgent(const QString &home, const QList<QByteArray> &keygrips)
{
    // Without --no-autostart the question itself could start an agent, which would hold no
    // passphrase yet.
    QList<QByteArray> args{"gpg-connect-agent", "--no-autostart", "--homedir", QFile::encodeName(home)};
    for (const QByteArray &grip : keygrips)
        args << "KEYINFO " + grip;
    args << "/bye";
    std::vector<char *> argv = argumentVector(args);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray answer;
    if (started == 0) {
        char buffer[4096];
        // Read to the end before waiting: a child blocked on a full pipe would never exit. The end
        // arrives only because the parent's copy of the write end is closed above.
        for (;;) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    ::close(out[0]);
    if (started != 0)
        return {};
    const int status = waitForChild(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : QByteArray();
}

} // namespace

bool keyInfoSaysCached(const QByteArray &answer, const QByteArray &keygrip)
{
    // "S KEYINFO <keygrip> <type> <serialno> <idstr> <cached> <protection> ...": "1" when cached.
    for (const QByteArray &line : answer.split('\n')) {
        // With "S KEYINFO ABCD D - - 1 P", f[2] is the keygrip ABCD and f[6] is "1", so the answer
        // is true.
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() >= 7 && f[0] == "S" && f[1] == "KEYINFO" &&
            f[2].compare(keygrip, Qt::CaseInsensitive) == 0)
            return f[6] == "1";
    }
    return false;
}

bool signingPassphraseCached(const QString &home, const GpgME::Key &key)
{
    QList<QByteArray> grips;
    for (const GpgME::Subkey &sub : key.subkeys()) {
        // A subkey that can no longer sign must not force a prompt.
        if (!sub.canSign() || sub.isRevoked() || sub.isExpired() || sub.isDisabled() || sub.isInvalid())
            continue;
        const QByteArray grip(sub.keyGrip() ? sub.keyGrip() : "");
        if (grip.isEmpty())
            return false;
        grips << grip;
    }
    // With no keygrip the loop below would check nothing and return true.
    if (grips.isEmpty())
        return false;
    const QByteArray answer = askAgent(home, grips);
    for (const QByteArray &grip : grips) {
        if (!keyInfoSaysCached(answer, grip))
            return false;
    }
    return true;
}

} // namespace pgpcmd
