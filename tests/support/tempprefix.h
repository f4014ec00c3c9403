// A temporary prefix for one test: TAVELIN_PREFIX points at a fresh folder, the drive map
// and the application state start empty, and files are written and read by Windows path.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tavtest {

// Unsets every variable that tells the fake tool or terminal what to do (FAKEPGP_PUBLIST,
// FAKEPGP_PLAIN_NAME, FAKE_TERMINAL_STDIN, ...), so that one test's script never reaches the next.
void clearFakeToolSettings();

// The prefix is dropped with the object, and with it the fake tool's settings: a test may set
// them after making the prefix and leave them.
class TempPrefix
{
public:
    // withTemplate: drive C gets the installation template (c:\tavelin with its files);
    // otherwise only c:\tavelin and c:\tavelin\trab are made.
    explicit TempPrefix(bool withTemplate = false);
    ~TempPrefix();

    QString root() const { return m_dir.path(); }
    QString host(const QString &winPath) const;
    void write(const QString &winPath, const QByteArray &bytes) const; // makes folders too
    QByteArray read(const QString &winPath) const;
    bool exists(const QString &winPath) const;
    void makeFolder(const QString &winPath) const;
    // Add a drive letter whose link points at target (a host path, existing or not).
    void addDrive(QChar letter, const QString &hostTarget) const;
    // Replace a file with one that no data file may be: a link to /dev/zero (device), or a
    // sparse file of `size` bytes, which spends no disk.
    void makeUnreadable(const QString &winPath, bool device, qint64 size) const;
    // Put the fake tool at c:\tavelin\pgp, where the program finds it first.
    void installFakePgp() const;
    // Route visible windows through the fake terminal (sets TAVELIN_TERMINAL).
    void useFakeTerminal() const;
    // The file the fake tool and terminal append their records to (FAKEPGP_LOG).
    QString logPath() const;

private:
    QTemporaryDir m_dir;
};

} // namespace tavtest
