// The drive map: the program's Windows world lives in a prefix folder, and each drive letter
// is a symbolic link dosdevices/<letter>: in it (c: -> ../drive_c, h: -> the home, z: -> /).
// Windows paths ("C:\TAVELIN\trab\") resolve to host paths here, component by component and
// without regard to letter case; every drive keeps its own current folder, as in DOS.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace win {

class Drives
{
public:
    // Host folder of the prefix: $TAVELIN_PREFIX, else $XDG_DATA_HOME/tavelin
    // (~/.local/share/tavelin). Created with mode 0700, with the three default drive links,
    // on first use.
    static QString prefix();
    // Why the prefix folder cannot be used, or empty: an existing folder that is not empty and
    // has neither drive_c nor dosdevices is some other folder, and is left as it is (no mode
    // change, nothing made in it; no drive then resolves).
    static QString prefixProblem();
    // Whether the prefix is there already, without making it (a caller that only shows paths).
    static bool prefixExists();
    // Forget everything cached (prefix, current folders); the next call reads the
    // environment again. For tests and for a second prefix in one process.
    static void reset();

    // Letters of the drives present in dosdevices, lower case, sorted. Removable volumes the
    // desktop has mounted (/media/USER/NAME, /run/media/USER/NAME) are linked first, from d:
    // on; the link of one no longer mounted is taken away. Each volume keeps its letter, noted
    // in the prefix's file "volumes": the same one when it comes back, and never another's.
    static QList<QChar> letters();
    // How a volume is told from another (volumeIdentityOf below). Tests put their own in
    // place; an empty function restores the system's.
    using VolumeIdentity = std::function<QByteArray(const QString &hostFolder)>;
    static void setVolumeIdentity(VolumeIdentity identity);
    // Host folder of a drive, or empty when there is no such drive. The link's target is
    // returned even when it is missing; see isReadable.
    static QString hostRoot(QChar letter);
    // A drive whose link is broken or whose target cannot be listed cannot be read.
    static bool isReadable(QChar letter);
    // The volume label shown beside the letter in a drive list: the link's target name.
    static QString label(QChar letter);

    // The current drive (upper case) and each drive's current folder ("C:\DADOS", "C:\").
    static QChar currentDrive();
    static QString currentFolder(QChar letter);
    static QString currentFolder() { return currentFolder(currentDrive()); }
    // Make a folder the current folder of its drive and its drive the current drive (ChDir
    // and ChDrive together). False when the folder does not exist or cannot be read.
    static bool changeFolder(const QString &winFolder);
    // Make a folder the current folder of its drive only (what a directory list does when
    // the program moves it). False when it does not exist.
    static bool setDriveFolder(const QString &winFolder);
};

// The identity of the volume mounted at a host folder, by which the drive letters tell one
// volume from another: "uuid:" and its file system's UUID when the folder is a mount point
// of a block device that uuidFolder names (the system's /dev/disk/by-uuid), else "name:" and
// the folder's name (the label the desktop mounted it by).
QByteArray volumeIdentityOf(const QString &hostFolder,
                            const QString &uuidFolder = QStringLiteral("/dev/disk/by-uuid"));

// A Windows path made absolute and tidy: drive letter upper case, backslashes, "." and ".."
// taken out (never above the root), no trailing backslash except at a drive root ("C:\").
// "C:" alone and paths without a drive take the per-drive current folder. Letter case of the
// names is kept as written. Empty when the path names no drive of the map.
QString canonicalWinPath(const QString &winPath);

// The drive letter of a Windows path, upper case, or a null QChar.
QChar driveOf(const QString &winPath);

// Host path for a Windows path. Each component matches an existing entry without regard to
// case; components that do not exist are kept as written. A path that begins with '/' is
// already a host path and is returned unchanged. Empty when the drive is unknown.
QString toHost(const QString &winPath);

// The Windows path of a host path, through the first drive whose root contains it
// (c: before the others, z: last). Empty when no drive holds it.
QString toWin(const QString &hostPath);

// Join a folder and a name with exactly one backslash between them.
QString joinWin(const QString &folder, const QString &name);

} // namespace win
