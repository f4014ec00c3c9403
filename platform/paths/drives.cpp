#include "platform/paths/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

struct State
{
    QString prefix;
    std::optional<QStringList> mountRoots;
    QString problem; // why the prefix folder was left alone; empty when it is ours
    QChar currentDrive = u'C';
    QHash<QChar, QString> current; // upper-case letter -> canonical folder
};

State &state()
{
    static State s;
    return s;
}

QString defaultPrefix()
{
    const QByteArray env = qgetenv("TAVELIN_PREFIX");
    if (!env.isEmpty())
        return QDir::cleanPath(QFile::decodeName(env));
    QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/tavelin"));
}

// A folder named by TAVELIN_PREFIX that already holds other things (a home, a project) is
// not ours to lock down to 0700 or fill with drive_c and dosdevices.
QString foreignFolderProblem(const QString &root)
{
    const QFileInfo info(root);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.isDir())
        return QStringLiteral("%1 (TAVELIN_PREFIX) não é uma pasta").arg(root);
    const QDir dir(root);
    if (dir.exists(QStringLiteral("drive_c")) || dir.exists(QStringLiteral("dosdevices")) ||
        dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return {};
    return QStringLiteral("a pasta %1 (TAVELIN_PREFIX) não é um prefixo do TAVELIN: não está vazia e "
                          "não tem drive_c nem dosdevices. Indique uma pasta nova ou vazia.")
        .arg(root);
}

void ensurePrefix(const QString &root)
{
    QDir().mkpath(root);
    ::chmod(QFile::encodeName(root).constData(), 0700);
    const QString dev = root + QStringLiteral("/dosdevices");
    if (QFileInfo::exists(dev))
        return;
    QDir().mkpath(dev);
    QDir().mkpath(root + QStringLiteral("/drive_c"));
    QFile::link(QStringLiteral("../drive_c"), dev + QStringLiteral("/c:"));
    QFile::link(QDir::homePath(), dev + QStringLiteral("/h:"));
    QFile::link(QStringLiteral("/"), dev + QStringLiteral("/z:"));
}

bool isDir(const QByteArray &host)
{
    struct stat st;
    return ::stat(host.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders in which the desktop mounts removable volumes, one folder a volume:
// /media/USER (udisks on Debian) and /run/media/USER (udisks elsewhere). The tests name
// folders of their own in TAVELIN_MOUNT_ROOTS (colon-separated; set and empty: none).
QStringList defaultMountRoots()
{
    if (qEnvironmentVariableIsSet("TAVELIN_MOUNT_ROOTS")) {
        QStringList roots = QFile::decodeName(qgetenv("TAVELIN_MOUNT_ROOTS")).split(u':', Qt::SkipEmptyParts);
        for (QString &root : roots)
            root = QDir::cleanPath(root);
        return roots;
    }
    QString user;
    if (const passwd *pw = ::getpwuid(::getuid()))
        user = QFile::decodeName(pw->pw_name);
    if (user.isEmpty())
        user = QFile::decodeName(qgetenv("USER"));
    if (user.isEmpty())
        return {};
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
}

// The letter of a dosdevices entry named like "d:", lower case, or a null QChar.
QChar letterOfLink(const QString &name)
{
    if (name.size() == 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 0x80)
        return name[0].toLower();
    return {};
}

QString driveLink(const QString &prefix, QChar letter)
{
    return prefix + QStringLiteral("/dosdevices/") + letter.toLower() + u':';
}

// Removable volumes come and go as drive links, the way a pendrive shows up on Windows: a
// volume mounted gets the first free letter from d: on and keeps it while mounted; a volume
// gone takes its link, and its drive's current folder, with it. Only links into a mount
// root are removed; a link the user made elsewhere stays, even broken.
void followMounts(State &s)
{
    if (!s.mountRoots)
        s.mountRoots = defaultMountRoots();
    if (s.mountRoots->isEmpty())
        return;
    QHash<QChar, QString> targets; // lower-case letter -> link target
    const QDir dev(s.prefix + QStringLiteral("/dosdevices"));
    const auto names = dev.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        if (const QChar letter = letterOfLink(n); !letter.isNull())
            targets.insert(letter, QFileInfo(dev.filePath(n)).symLinkTarget());
    }

    for (auto it = targets.begin(); it != targets.end();) {
        const QString target = it.value();
        const bool volumeGone = !target.isEmpty() && s.mountRoots->contains(QFileInfo(target).path()) &&
                                !isDir(QFile::encodeName(target));
        if (volumeGone && QFile::remove(driveLink(s.prefix, it.key()))) {
            const QChar up = it.key().toUpper();
            s.current.remove(up);
            if (s.currentDrive == up)
                s.currentDrive = u'C';
            it = targets.erase(it);
        } else {
            ++it;
        }
    }

    QChar next = u'd';
    for (const QString &root : std::as_const(*s.mountRoots)) {
        const auto volumes = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : volumes) {
            const QString volume = QDir::cleanPath(root + u'/' + name);
            if (std::find(targets.cbegin(), targets.cend(), volume) != targets.cend())
                continue;
            // Another run of the program or the tool may take a letter first: then the
            // volume has it already, or goes on to the next free letter.
            for (;;) {
                while (next < u'z' && targets.contains(next))
                    next = QChar(next.unicode() + 1);
                if (next >= u'z')
                    return; // every letter taken
                const QString link = driveLink(s.prefix, next);
                if (QFile::link(volume, link)) {
                    targets.insert(next, volume);
                    break;
                }
                const QFileInfo there(link);
                targets.insert(next, there.symLinkTarget());
                if (!there.isSymLink() || there.symLinkTarget() == volume)
                    break; // no link can be made here, or the other run made this one
            }
        }
    }
}

} // namespace

QString Drives::prefix()
{
    State &s = state();
    if (s.prefix.isEmpty()) {
        s.prefix = defaultPrefix();
        s.problem = foreignFolderProblem(s.prefix);
        if (s.problem.isEmpty())
            ensurePrefix(s.prefix);
    }
    return s.prefix;
}

QString Drives::prefixProblem()
{
    prefix();
    return state().problem;
}

bool Drives::prefixExists()
{
    const State &s = state();
    if (!s.prefix.isEmpty())
        return s.problem.isEmpty();
    return QFileInfo(defaultPrefix() + QStringLiteral("/dosdevices")).isDir();
}

void Drives::reset()
{
    state() = State{};
}

QList<QChar> Drives::letters()
{
    prefix();
    followMounts(state());
    QList<QChar> out;
    const QDir dev(prefix() + QStringLiteral("/dosdevices"));
    const auto names = dev.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &n : names) {
        if (const QChar letter = letterOfLink(n); !letter.isNull())
            out.append(letter);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString Drives::hostRoot(QChar letter)
{
    const QFileInfo info(driveLink(prefix(), letter));
    if (info.isSymLink())
        return QDir::cleanPath(info.symLinkTarget());
    if (info.isDir())
        return info.absoluteFilePath();
    return {};
}

bool Drives::isReadable(QChar letter)
{
    const QString root = hostRoot(letter);
    if (root.isEmpty())
        return false;
    const QByteArray host = QFile::encodeName(root);
    return isDir(host) && ::access(host.constData(), R_OK | X_OK) == 0;
}

QString Drives::label(QChar letter)
{
    const QString root = hostRoot(letter);
    if (root == u"/")
        return QStringLiteral("/");
    return QFileInfo(root).fileName();
}

QChar Drives::currentDrive()
{
    return state().currentDrive;
}

QString Drives::currentFolder(QChar letter)
{
    const QChar up = letter.toUpper();
    const QString folder = state().current.value(up);
    return folder.isEmpty() ? QString(up) + QStringLiteral(":\\") : folder;
}

bool Drives::setDriveFolder(const QString &winFolder)
{
    const QString canon = canonicalWinPath(winFolder);
    if (canon.isEmpty() || !isDir(QFile::encodeName(toHost(canon))))
        return false;
    state().current.insert(canon[0], canon);
    return true;
}

bool Drives::changeFolder(const QString &winFolder)
{
    const QString canon = canonicalWinPath(winFolder);
    if (canon.isEmpty())
        return false;
    const QByteArray host = QFile::encodeName(toHost(canon));
    if (!isDir(host) || ::access(host.constData(), R_OK | X_OK) != 0)
        return false;
    state().current.insert(canon[0], canon);
    state().currentDrive = canon[0];
    return true;
}

} // namespace win
