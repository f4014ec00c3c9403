/*
 * Gives a test its own prefix folder and points the program at it through environment variables.
 * The environment, the drive map and the application state belong to the whole process, so the
 * constructor sets them and the destructor undoes them, and two prefixes alive at once would
 * overwrite each other's settings. Most helpers turn a Windows path into a host path with host()
 * and work on that; the host-path helpers join names to driveC() or root() directly. The fake tool
 * gets its orders through variables too, which is why they must be set before the program starts
 * it.
 */
#include "tests/support/tempprefix.h"

#include "tests/support/files.h"

#include "platform/paths/drives.h"
#include "state/appstate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tavtest {
namespace {

// Cutting the source root off each path keeps the layout: with from `/t` and to `/p/drive_c`,
// `/t/tavelin/a` lands at `/p/drive_c/tavelin/a`.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(dst);
        else
            QFile::copy(src, dst);
    }
}

} // namespace

// FAKEPGP_LOG and TAVELIN_TERMINAL are not in this list; the TempPrefix destructor unsets those
// itself.
void clearFakeToolSettings()
{
    for (const char *name :
         {"FAKEPGP_PUBLIST", "FAKEPGP_SECLIST", "FAKEPGP_PLAIN_NAME", "FAKEPGP_PLAIN_CONTENT",
          "FAKEPGP_EXPORT", "FAKEPGP_HANG", "FAKEPGP_EXIT", "FAKEPGP_STDERR", "FAKE_TERMINAL_STDIN",
          "FAKE_TERMINAL_MODE", "REAL_TERMINAL", "DONE_FILE", "TOOL_LOG"})
        qunsetenv(name);
}

bool useTerminalNotingEnd(const QString &script, const QString &doneFile, const QString &log)
{
    // The redirection covers the terminal as well, since exec applies to the rest of the script.
    // `$?` must be read directly after the terminal ends, and the rename makes doneFile appear
    // with its content already in it.
    const QByteArray wrapper = "#!/bin/sh\n"
                               "[ -n \"$TOOL_LOG\" ] && exec >>\"$TOOL_LOG\" 2>&1\n"
                               "\"$REAL_TERMINAL\" \"$@\"\n"
                               "echo $? >\"$DONE_FILE.tmp\"\n"
                               "mv \"$DONE_FILE.tmp\" \"$DONE_FILE\"\n";
    // On failure the function returns before touching the environment, so the terminal set earlier
    // stays in force.
    if (!writeFile(script, wrapper) ||
        !QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    qputenv("TAVELIN_TERMINAL", QFile::encodeName(script));
    qputenv("REAL_TERMINAL", TAVELIN_FAKE_TERMINAL);
    qputenv("DONE_FILE", QFile::encodeName(doneFile));
    // Without this a log named by an earlier call would go on receiving output.
    if (log.isEmpty())
        qunsetenv("TOOL_LOG");
    else
        qputenv("TOOL_LOG", QFile::encodeName(log));
    return true;
}

// The caller's mount roots are saved in the initialisers, before the body overwrites them. The
// flag tells an unset variable from one set to nothing, which the saved bytes alone could not.
TempPrefix::TempPrefix(Contents contents)
    : m_dir(QDir::tempPath() + QStringLiteral("/tvp.XXXXXX")),
      m_hadMountRoots(qEnvironmentVariableIsSet("TAVELIN_MOUNT_ROOTS")),
      m_mountRoots(qgetenv("TAVELIN_MOUNT_ROOTS"))
{
    qputenv("TAVELIN_PREFIX", QFile::encodeName(m_dir.path()));
    // No removable volume of the machine running the tests shows up as a drive.
    qputenv("TAVELIN_MOUNT_ROOTS", QByteArray());
    qputenv("FAKEPGP_LOG", QFile::encodeName(logPath()));
    qunsetenv("TAVELIN_TERMINAL");
    // The resets follow the new variables, so what prefix() sets up below belongs to this folder
    // and not to an earlier one.
    win::Drives::reset();
    tav::resetAppState();
    win::Drives::prefix(); // makes dosdevices and drive_c, with the default drive links
    if (contents == Contents::Template)
        copyTree(QStringLiteral(TAVELIN_TEMPLATE_DIR), driveC());
    // mkpath makes the parent as well, which is how WorkFolder gets its c:\tavelin.
    if (contents != Contents::DriveMap)
        QDir().mkpath(driveC() + QStringLiteral("/tavelin/trab"));
}

TempPrefix::~TempPrefix()
{
    // Read-only files and folders must not stop the clean-up.
    QDir(m_dir.path()).removeRecursively();
    win::Drives::reset();
    tav::resetAppState();
    qunsetenv("TAVELIN_PREFIX");
    qunsetenv("TAVELIN_TERMINAL");
    qunsetenv("FAKEPGP_LOG");
    // Puts back the caller's value, even an empty one, or leaves the variable unset if it was
    // unset before.
    if (m_hadMountRoots)
        qputenv("TAVELIN_MOUNT_ROOTS", m_mountRoots);
    else
        qunsetenv("TAVELIN_MOUNT_ROOTS");
    clearFakeToolSettings();
}

QString TempPrefix::host(const QString &winPath) const
{
    return win::toHost(winPath);
}

void TempPrefix::write(const QString &winPath, const QByteArray &bytes) const
{
    const QString h = host(winPath);
    // qFatal ends the whole test program, whereas the QVERIFY in makeHostFile marks the running
    // test as failed.
    if (!writeFile(h, bytes))
        qFatal("cannot write test file %s", qPrintable(h));
}

QByteArray TempPrefix::read(const QString &winPath) const
{
    return readFile(host(winPath));
}

bool TempPrefix::exists(const QString &winPath) const
{
    return QFileInfo::exists(host(winPath));
}

void TempPrefix::makeFolder(const QString &winPath) const
{
    QDir().mkpath(host(winPath));
}

void TempPrefix::makeHostFolders(const QStringList &relative) const
{
    // A failed QVERIFY returns from this helper alone: the test is marked failed, but its caller
    // carries on.
    for (const QString &r : relative)
        QVERIFY(QDir().mkpath(driveC() + u'/' + r));
}

void TempPrefix::makeHostFile(const QString &relative, const QByteArray &bytes) const
{
    const QString path = driveC() + u'/' + relative;
    QVERIFY2(writeFile(path, bytes), qPrintable(path));
}

void TempPrefix::addDrive(QChar letter, const QString &hostTarget) const
{
    // Link names are lower case: 'E' gives `dosdevices/e:`. An existing link of that letter is
    // removed first, because QFile::link does not replace one.
    const QString link = root() + QStringLiteral("/dosdevices/") + letter.toLower() + u':';
    QFile::remove(link);
    QVERIFY(QFile::link(hostTarget, link));
}

void TempPrefix::useMountRoots() const
{
    // A colon separates the two folders, as in `<root>/media:<root>/run`. Neither is made here.
    // The drive map is reset after the variable changes so that the old roots don't linger in it.
    const QString roots = root() + QStringLiteral("/media:") + root() + QStringLiteral("/run");
    qputenv("TAVELIN_MOUNT_ROOTS", QFile::encodeName(roots));
    win::Drives::reset();
}

void TempPrefix::makeUnreadable(const QString &winPath, bool device, qint64 size) const
{
    const QString h = host(winPath);
    // The name must be free before the link is made. For a device, size is not used.
    QFile::remove(h);
    QFile f(h);
    const bool made =
        device ? QFile::link(QStringLiteral("/dev/zero"), h) : f.open(QIODevice::WriteOnly) && f.resize(size);
    if (!made)
        qFatal("cannot make test file %s", qPrintable(h));
}

void TempPrefix::serveListing(Listing which, const QByteArray &bytes) const
{
    const bool secret = which == Listing::Secret;
    const QString file = root() + (secret ? QStringLiteral("/seclist") : QStringLiteral("/publist"));
    QVERIFY2(writeFile(file, bytes), qPrintable(file));
    // The variable is set once the file is written, so the tool is never pointed at a listing that
    // failed to be stored.
    qputenv(secret ? "FAKEPGP_SECLIST" : "FAKEPGP_PUBLIST", QFile::encodeName(file));
}

void TempPrefix::installFakePgp() const
{
    // The link needs its folder to exist, so the prefix must hold WorkFolder or Template contents.
    const QString link = host(QStringLiteral("c:\\tavelin")) + QStringLiteral("/pgp");
    QFile::remove(link);
    QFile::link(QStringLiteral(TAVELIN_FAKEPGP), link);
}

void TempPrefix::useFakeTerminal() const
{
    qputenv("TAVELIN_TERMINAL", TAVELIN_FAKE_TERMINAL);
}

QString TempPrefix::logPath() const
{
    return root() + QStringLiteral("/fakepgp.log");
}

} // namespace tavtest
