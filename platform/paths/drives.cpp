#include "platform/paths/drives.h"

#include "platform/paths/names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// Whether a folder is the root of a mount, and the device of what is mounted there.
bool mountRoot(const QByteArray &host, dev_t *device)
{
    struct statx stx;
    if (::statx(AT_FDCWD, host.constData(), 0, STATX_BASIC_STATS, &stx) != 0)
        return false;
    *device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    if (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // An older kernel: a mount of another file system than its parent's.
    struct stat parent;
    return ::stat((host + "/..").constData(), &parent) == 0 && parent.st_dev != *device;
}

Drives::VolumeIdentity &volumeIdentitySeam()
{
    static Drives::VolumeIdentity seam;
    return seam;
}

QByteArray volumeIdentity(const QString &folder)
{
    const Drives::VolumeIdentity &seam = volumeIdentitySeam();
    return seam ? seam(folder) : volumeIdentityOf(folder);
}

// A letter kept for a volume known only by where it was mounted: a link an earlier version
// made, whose volume was gone before its identity could be noted.
QByteArray mountedAt(const QString &folder)
{
    return "mount:" + QFile::encodeName(folder);
}

// The letters given to removable volumes, one line a letter: "e: IDENTITY", the identity
// percent-encoded. Kept in the prefix so that a volume gets its letter back in a later run.
QString volumesFile(const QString &prefix)
{
    return prefix + QStringLiteral("/volumes");
}

QMap<QChar, QByteArray> readVolumes(const QString &prefix)
{
    QMap<QChar, QByteArray> letters;
    QFile f(volumesFile(prefix));
    if (!f.open(QIODevice::ReadOnly))
        return letters;
    // A letter a line: a few hundred bytes at most. A file grown past that is not ours.
    const QByteArray text = f.read(64 * 1024);
    for (const QByteArray &line : text.split('\n')) {
        if (line.size() < 4 || line[1] != ':' || line[2] != ' ')
            continue;
        const QChar letter = letterOfLink(QString::fromLatin1(line.left(2)));
        if (letter.isNull() || letter < u'd' || letter >= u'z')
            continue;
        letters.insert(letter, QByteArray::fromPercentEncoding(line.mid(3)));
    }
    return letters;
}

// Written beside and renamed into place: a failure leaves the earlier list whole. A list
// that cannot be written costs only the letters' memory for a later run, not this one's.
void writeVolumes(const QString &prefix, const QMap<QChar, QByteArray> &letters)
{
    QByteArray text = "# TAVELIN: a letra de cada unidade removível (pendrive), pela identidade do volume.\n";
    for (auto it = letters.cbegin(); it != letters.cend(); ++it)
        text += QString(it.key()).toLatin1() + ": " + it.value().toPercentEncoding(":") + '\n';
    QSaveFile f(volumesFile(prefix));
    if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size())
        f.commit();
}

// Removable volumes come and go as drive links, the way a pendrive shows up on Windows: a
// volume mounted gets a letter from d: on and keeps it while mounted; a volume gone takes its
// link, and its drive's current folder, with it. As on Windows, the letter stays the volume's:
// the same volume gets it back when plugged in again, and no other volume is ever given it,
// so a folder remembered on a pendrive that is not there is a missing drive, never a folder of
// another one. Only links into a mount root are removed; a link the user made elsewhere
// stays, even broken.
void followMounts(State &s)
{
    if (!s.mountRoots)
        s.mountRoots = defaultMountRoots();
    if (s.mountRoots->isEmpty())
        return;
    QMap<QChar, QByteArray> known = readVolumes(s.prefix);
    const QMap<QChar, QByteArray> knownBefore = known;
    QHash<QChar, QString> targets; // lower-case letter -> link target
    const QDir dev(s.prefix + QStringLiteral("/dosdevices"));
    const auto names = dev.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        if (const QChar letter = letterOfLink(n); !letter.isNull())
            targets.insert(letter, QFileInfo(dev.filePath(n)).symLinkTarget());
    }

    const auto dropLink = [&s](QChar letter) {
        if (!QFile::remove(driveLink(s.prefix, letter)))
            return false;
        const QChar up = letter.toUpper();
        s.current.remove(up);
        if (s.currentDrive == up)
            s.currentDrive = u'C';
        return true;
    };
    for (auto it = targets.begin(); it != targets.end();) {
        const QString target = it.value();
        if (target.isEmpty() || !s.mountRoots->contains(QFileInfo(target).path())) {
            ++it;
            continue;
        }
        bool drop = false;
        if (!isDir(QFile::encodeName(target))) {
            // Gone: the letter waits for its volume.
            if (!known.contains(it.key()))
                known.insert(it.key(), mountedAt(target));
            drop = true;
        } else {
            const QByteArray id = volumeIdentity(target);
            const auto held = known.constFind(it.key());
            if (held == known.cend() || *held == mountedAt(target))
                known.insert(it.key(), id);
            else if (*held != id)
                drop = true; // another volume mounted where this letter's one was
        }
        if (drop && dropLink(it.key()))
            it = targets.erase(it);
        else
            ++it;
    }

    const auto taken = [&](QChar letter) { return targets.contains(letter) || known.contains(letter); };
    QChar next = u'd';
    bool lettersLeft = true;
    for (const QString &root : std::as_const(*s.mountRoots)) {
        if (!lettersLeft)
            break;
        const auto volumes = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : volumes) {
            if (!lettersLeft)
                break;
            const QString volume = QDir::cleanPath(root + u'/' + name);
            if (std::find(targets.cbegin(), targets.cend(), volume) != targets.cend())
                continue;
            const QByteArray id = volumeIdentity(volume);
            QChar own;
            for (auto k = known.cbegin(); k != known.cend() && own.isNull(); ++k) {
                if (k.value() == id || k.value() == mountedAt(volume))
                    own = k.key();
            }
            if (!own.isNull()) {
                // Its own letter again, unless a link of the user's stands there now.
                if (!targets.contains(own) && QFile::link(volume, driveLink(s.prefix, own))) {
                    targets.insert(own, volume);
                    known.insert(own, id);
                }
                continue;
            }
            // Another run of the program or the tool may take a letter first: then the
            // volume has it already, or goes on to the next free letter.
            for (;;) {
                while (next < u'z' && taken(next))
                    next = QChar(next.unicode() + 1);
                if (next >= u'z') {
                    lettersLeft = false; // every letter is some volume's
                    break;
                }
                const QString link = driveLink(s.prefix, next);
                if (QFile::link(volume, link)) {
                    targets.insert(next, volume);
                    known.insert(next, id);
                    break;
                }
                const QFileInfo there(link);
                targets.insert(next, there.symLinkTarget());
                if (!there.isSymLink() || there.symLinkTarget() == volume)
                    break; // no link can be made here, or the other run made this one
            }
        }
    }
    if (known != knownBefore)
        writeVolumes(s.prefix, known);
}

} // namespace

QByteArray volumeIdentityOf(const QString &hostFolder, const QString &uuidFolder)
{
    const QByteArray host = QFile::encodeName(hostFolder);
    dev_t device = 0;
    if (mountRoot(host, &device)) {
        if (DIR *d = ::opendir(QFile::encodeName(uuidFolder).constData())) {
            QByteArray uuid;
            while (const dirent *e = ::readdir(d)) {
                struct stat st;
                if (e->d_name[0] != '.' && ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 &&
                    S_ISBLK(st.st_mode) && st.st_rdev == device) {
                    uuid = QByteArray("uuid:") + e->d_name;
                    break;
                }
            }
            ::closedir(d);
            if (!uuid.isEmpty())
                return uuid;
        }
    }
    const qsizetype slash = host.lastIndexOf('/');
    return "name:" + host.mid(slash + 1);
}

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

void Drives::setVolumeIdentity(VolumeIdentity identity)
{
    volumeIdentitySeam() = std::move(identity);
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
    const QByteArray host = hostBytes(root);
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
    if (canon.isEmpty() || !isDir(hostBytes(toHost(canon))))
        return false;
    state().current.insert(canon[0], canon);
    return true;
}

bool Drives::changeFolder(const QString &winFolder)
{
    const QString canon = canonicalWinPath(winFolder);
    if (canon.isEmpty())
        return false;
    const QByteArray host = hostBytes(toHost(canon));
    if (!isDir(host) || ::access(host.constData(), R_OK | X_OK) != 0)
        return false;
    state().current.insert(canon[0], canon);
    state().currentDrive = canon[0];
    return true;
}

} // namespace win
