/*
 * Detects gpg runs that worked on GnuPG's default keyrings by comparing lstat results from before
 * and after. readConfigAndNoteFallbacks has to run before the first gpg, since it fills the
 * process-wide record that fallbackKeyringsUsed compares with the disk and fallbackKeyringReason
 * takes the home from. With nothing noted, the comparison answers false and touches no file.
 */
#include "pgp/gnupg/fallbackkeyring.h"

#include "pgp/gnupg/home.h"
#include "pgp/rules/reasons.h"
#include "pgp/terminal/terminaltext.h"

#include <gpgme++/error.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

// GnuPG 2.2 takes pubring.gpg when it is there and makes pubring.kbx otherwise.
constexpr const char *kFallbacks[] = {"pubring.kbx", "pubring.gpg"};

struct Noted
{
    QByteArray path;
    bool existed = false;
    struct stat before = {};
};

struct Fallbacks
{
    QString home;
    Noted noted[std::size(kFallbacks)];
    bool taken = false;
};

Fallbacks &fallbacks()
{
    static Fallbacks f;
    return f;
}

// Device and inode tell a file replaced by a rename; size and the mtime to the nanosecond tell one
// rewritten in place.
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

bool readConfigAndNoteFallbacks(const QString &home, QString *error)
{
    const QString conf = home + QStringLiteral("/gpg.conf");
    const QByteArray path = QFile::encodeName(conf);
    QByteArray text;
    int err = 0;
    // O_NONBLOCK keeps the open from hanging when gpg.conf is a FIFO without a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        if (err == ENOENT)
            return true;
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            text.append(buffer, n);
        }
        ::close(fd);
    }
    if (err != 0) {
        *error = QStringLiteral("não foi possível ler %1: %2")
                     .arg(terminalSafe(shownPath(conf)), reasonText(GpgME::Error::fromErrno(err)));
        return false;
    }
    Fallbacks &f = fallbacks();
    // The first record stands: noting again after a gpg run would take that run's changes for the
    // starting state.
    if (f.taken)
        return true;
    bool ownKeyringsOff = false;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray word = line.trimmed();
        if (word == "no-default-keyring")
            ownKeyringsOff = true;
        // A mention anywhere in a line counts, even in a comment: with "keyring pubring.gpg" a
        // change to that file may be intended, so nothing is noted. The option above must be the
        // whole trimmed line.
        for (const char *name : kFallbacks) {
            if (word.contains(name))
                return true;
        }
    }
    if (!ownKeyringsOff)
        return true;
    f.taken = true;
    f.home = home;
    for (std::size_t i = 0; i < std::size(kFallbacks); ++i) {
        Noted &n = f.noted[i];
        n.path = QFile::encodeName(home + QLatin1Char('/') + QLatin1String(kFallbacks[i]));
        n.existed = ::lstat(n.path.constData(), &n.before) == 0;
    }
    return true;
}

bool fallbackKeyringsUsed()
{
    Fallbacks &f = fallbacks();
    if (!f.taken)
        return false;
    bool used = false;
    for (const Noted &n : f.noted) {
        struct stat now;
        const bool exists = ::lstat(n.path.constData(), &now) == 0;
        if (!exists) {
            used = used || n.existed;
            continue;
        }
        if (n.existed) {
            used = used || !sameFile(n.before, now);
            continue;
        }
        // Absent when noted, so made since: it goes together with its backup, for example
        // pubring.kbx and pubring.kbx~. The loop then carries on, so that the second keyring is
        // handled too.
        used = true;
        ::unlink(n.path.constData());
        ::unlink((n.path + '~').constData());
    }
    return used;
}

QString fallbackKeyringReason()
{
    return QStringLiteral("o GnuPG não conseguiu ler %1 e usou outro chaveiro; o trabalho não foi "
                          "feito no chaveiro %2")
        .arg(terminalSafe(shownPath(fallbacks().home + QStringLiteral("/gpg.conf"))),
             terminalSafe(shownPath(fallbacks().home + QStringLiteral("/pubring.pgp"))));
}

} // namespace pgpcmd
