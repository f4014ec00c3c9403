// A temporary prefix for one test: TAVELIN_PREFIX points at a fresh folder, the drive map
// and the application state start empty, and none of the machine's removable volumes shows up
// as a drive. Files are written and read by Windows path, or by host path under drive C where
// the drive layer itself is what the test looks at.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tavtest {

// Unsets every variable that tells the fake tool or terminal what to do (FAKEPGP_PUBLIST,
// FAKEPGP_PLAIN_NAME, FAKE_TERMINAL_STDIN, the terminal wrapper's REAL_TERMINAL, ...), so that
// one test's script never reaches the next.
void clearFakeToolSettings();

// The fake terminal behind a wrapper written at `script` that, once the tool has ended, notes
// its exit status in `doneFile` (whole, through a rename): the program waits for few of the
// tool's runs, so a test waits for that file instead. What the window showed is appended to
// `log` when one is named. Sets TAVELIN_TERMINAL and the wrapper's variables, which
// clearFakeToolSettings() clears; false when the wrapper could not be written.
bool useTerminalNotingEnd(const QString &script, const QString &doneFile, const QString &log = {});

// The prefix is dropped with the object, and with it the fake tool's settings: a test may set
// them after making the prefix and leave them.
class TempPrefix
{
public:
    // What drive C holds at the start.
    enum class Contents
    {
        DriveMap,   // nothing: only the drive links, for the tests of the drive layer
        WorkFolder, // c:\tavelin and c:\tavelin\trab
        Template,   // the installation template (c:\tavelin with its files) and c:\tavelin\trab
    };
    explicit TempPrefix(Contents contents);
    // withTemplate: Contents::Template, otherwise Contents::WorkFolder.
    explicit TempPrefix(bool withTemplate = false)
        : TempPrefix(withTemplate ? Contents::Template : Contents::WorkFolder)
    {
    }
    ~TempPrefix();
    TempPrefix(const TempPrefix &) = delete;
    TempPrefix &operator=(const TempPrefix &) = delete;

    // False when the folder could not be made.
    bool isValid() const { return m_dir.isValid(); }
    // The prefix folder (TAVELIN_PREFIX); whatever a test keeps beside drive C goes here too.
    QString root() const { return m_dir.path(); }
    QString driveC() const { return root() + QStringLiteral("/drive_c"); }
    QString host(const QString &winPath) const;
    void write(const QString &winPath, const QByteArray &bytes) const; // makes folders too
    QByteArray read(const QString &winPath) const;
    bool exists(const QString &winPath) const;
    void makeFolder(const QString &winPath) const;
    // The same by host path relative to drive C, without the drive layer.
    void makeHostFolders(const QStringList &relative) const;
    void makeHostFile(const QString &relative, const QByteArray &bytes = "x") const;
    // Add a drive letter whose link points at target (a host path, existing or not).
    void addDrive(QChar letter, const QString &hostTarget) const;
    // The two folders in which the desktop mounts volumes, stand-ins under the prefix folder
    // (media and run); a folder made in one is a mounted volume.
    void useMountRoots() const;
    // Replace a file with one that no data file may be: a link to /dev/zero (device), or a
    // sparse file of `size` bytes, which spends no disk.
    void makeUnreadable(const QString &winPath, bool device, qint64 size) const;
    // What the fake tool prints for the public (-kv) or the secret (-kvs) listing: bytes, kept
    // in the prefix folder and named in FAKEPGP_PUBLIST or FAKEPGP_SECLIST.
    enum class Listing
    {
        Public,
        Secret,
    };
    void serveListing(Listing which, const QByteArray &bytes) const;
    // Put the fake tool at c:\tavelin\pgp, where the program finds it first.
    void installFakePgp() const;
    // Route visible windows through the fake terminal (sets TAVELIN_TERMINAL).
    void useFakeTerminal() const;
    // The file the fake tool and terminal append their records to (FAKEPGP_LOG).
    QString logPath() const;

private:
    QTemporaryDir m_dir;
    bool m_hadMountRoots = false;
    QByteArray m_mountRoots;
};

} // namespace tavtest
