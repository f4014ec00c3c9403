// A throw-away drive map for one test: TAVELIN_PREFIX points at a fresh temporary folder and
// the drive layer forgets whatever it had cached, so nothing touches the real home.
#pragma once

#include "platform/paths/drives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class PrefixFixture
{
public:
    PrefixFixture() : m_dir(std::make_unique<QTemporaryDir>())
    {
        qputenv("TAVELIN_PREFIX", QFile::encodeName(m_dir->path() + QStringLiteral("/prefix")));
        // No removable volume of the machine running the tests shows up as a drive.
        qputenv("TAVELIN_MOUNT_ROOTS", QByteArray());
        win::Drives::reset();
        win::Drives::prefix(); // creates the default drive links
    }
    ~PrefixFixture()
    {
        // Read-only files and folders must not stop the clean-up.
        QDir(m_dir->path()).removeRecursively();
        qunsetenv("TAVELIN_PREFIX");
        qunsetenv("TAVELIN_MOUNT_ROOTS");
        win::Drives::reset();
    }
    PrefixFixture(const PrefixFixture &) = delete;
    PrefixFixture &operator=(const PrefixFixture &) = delete;

    QString prefix() const { return m_dir->path() + QStringLiteral("/prefix"); }
    QString driveC() const { return prefix() + QStringLiteral("/drive_c"); }
    // A scratch folder outside drive C, for the targets of extra drive links.
    QString scratch() const { return m_dir->path(); }

    // The two folders in which the desktop mounts volumes, stand-ins under the scratch folder
    // (scratch/media and scratch/run); a folder made in one is a mounted volume.
    void useMountRoots() const
    {
        const QString roots = scratch() + QStringLiteral("/media:") + scratch() + QStringLiteral("/run");
        qputenv("TAVELIN_MOUNT_ROOTS", QFile::encodeName(roots));
        win::Drives::reset();
    }

    // Add a drive: dosdevices/<letter>: -> target (the target need not exist).
    void addDrive(QChar letter, const QString &target) const
    {
        const QString link = prefix() + QStringLiteral("/dosdevices/") + letter + u':';
        QFile::remove(link);
        QVERIFY(QFile::link(target, link));
    }

    // Make the host folders (relative to drive C) and files given.
    void makeFolders(const QStringList &relative) const
    {
        for (const QString &r : relative)
            QVERIFY(QDir().mkpath(driveC() + u'/' + r));
    }
    void makeFile(const QString &relative, const QByteArray &bytes = "x") const
    {
        QFile f(driveC() + u'/' + relative);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
        f.write(bytes);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
