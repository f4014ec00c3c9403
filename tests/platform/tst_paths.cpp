// Windows paths on the drive map: letter case ignored per component, new components kept as
// written, tidy canonical forms, drives whose link is broken, and each drive's own folder.
#include "tests/support/tempprefix.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace win;
using tavtest::TempPrefix;

class TestPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_prefix = std::make_unique<TempPrefix>(TempPrefix::Contents::DriveMap); }
    void cleanup() { m_prefix.reset(); }

    void newPrefixHasDefaultDrives();
    void toHostIgnoresCase_data();
    void toHostIgnoresCase();
    void newComponentCreatedAsWritten();
    void canonical_data();
    void canonical();
    void toWinRoundTrip();
    void brokenDrive();
    void unreadableDrive();
    void perDriveFolder();
    void changeFolderMovesDrive();
    void removableDrives_data();
    void removableDrives();
    void removableDriveComesAndGoes();
    void driveLetterStaysWithItsVolume();
    void volumeIdentityOverName();
    void systemVolumeIdentity();

private:
    std::unique_ptr<TempPrefix> m_prefix;
};

void TestPaths::newPrefixHasDefaultDrives()
{
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(m_prefix->root()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'h', u'z'}));
    QCOMPARE(QFileInfo(Drives::hostRoot(u'c')).canonicalFilePath(),
             QFileInfo(m_prefix->driveC()).canonicalFilePath());
    QCOMPARE(Drives::hostRoot(u'H'), QDir::homePath());
    QCOMPARE(Drives::hostRoot(u'z'), QStringLiteral("/"));
    QCOMPARE(Drives::label(u'c'), QStringLiteral("drive_c"));
    QVERIFY(Drives::isReadable(u'c'));
    QVERIFY(Drives::hostRoot(u'q').isEmpty());
    QVERIFY(!Drives::isReadable(u'q'));
}

void TestPaths::toHostIgnoresCase_data()
{
    QTest::addColumn<QString>("winPath");
    QTest::addColumn<QString>("relative"); // under drive_c

    QTest::newRow("upper, trailing backslash") << "C:\\TAVELIN\\TRAB\\"
                                               << "tavelin/trab";
    QTest::newRow("lower, no trailing") << "c:\\tavelin\\trab"
                                        << "tavelin/trab";
    QTest::newRow("mixed") << "c:\\TaVeLiN\\tRaB"
                           << "tavelin/trab";
    QTest::newRow("file in folder") << "C:\\TAVELIN\\Chaves"
                                    << "tavelin/chaves";
    QTest::newRow("forward slashes") << "c:/TAVELIN/trab/"
                                     << "tavelin/trab";
    QTest::newRow("dot and dotdot") << "C:\\tavelin\\.\\x\\..\\TRAB"
                                    << "tavelin/trab";
    QTest::newRow("above the root") << "C:\\..\\..\\tavelin"
                                    << "tavelin";
    QTest::newRow("existing kept, new as written") << "C:\\TAVELIN\\Novo\\Doc.TXT"
                                                   << "tavelin/Novo/Doc.TXT";
    QTest::newRow("root") << "C:\\"
                          << "";
}

void TestPaths::toHostIgnoresCase()
{
    QFETCH(QString, winPath);
    QFETCH(QString, relative);
    m_prefix->makeHostFolders({QStringLiteral("tavelin/trab")});
    m_prefix->makeHostFile(QStringLiteral("tavelin/chaves"));
    const QString expected = relative.isEmpty() ? m_prefix->driveC() : m_prefix->driveC() + u'/' + relative;
    QCOMPARE(QDir::cleanPath(toHost(winPath)), QDir::cleanPath(expected));
}

void TestPaths::newComponentCreatedAsWritten()
{
    m_prefix->makeHostFolders({QStringLiteral("tavelin")});
    QVERIFY(fs::makeFolder(QStringLiteral("C:\\TAVELIN\\Trab")));
    QVERIFY(QFileInfo(m_prefix->driveC() + QStringLiteral("/tavelin/Trab")).isDir());
    // The folder made is the one every spelling reaches afterwards.
    QVERIFY(fs::exists(QStringLiteral("c:\\tavelin\\trab\\"), fs::Kind::Folder));
    QVERIFY(fs::writeLines(QStringLiteral("c:\\TAVELIN\\TRAB\\Nota.Txt"), {QStringLiteral("x")}));
    QVERIFY(QFileInfo(m_prefix->driveC() + QStringLiteral("/tavelin/Trab/Nota.Txt")).isFile());
    QCOMPARE(QDir(m_prefix->driveC() + QStringLiteral("/tavelin"))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("Trab")});
}

void TestPaths::canonical_data()
{
    QTest::addColumn<QString>("winPath");
    QTest::addColumn<QString>("expected");

    QTest::newRow("trailing backslash dropped") << "c:\\tavelin\\trab\\"
                                                << "C:\\tavelin\\trab";
    QTest::newRow("root keeps its backslash") << "c:\\"
                                              << "C:\\";
    QTest::newRow("drive alone is its folder") << "c:"
                                               << "C:\\";
    QTest::newRow("doubled separators") << "C:\\\\DADOS\\\\x"
                                        << "C:\\DADOS\\x";
    QTest::newRow("dotdot above root") << "c:\\..\\..\\a"
                                       << "C:\\a";
    QTest::newRow("no drive: current drive") << "\\DADOS"
                                             << "C:\\DADOS";
    QTest::newRow("case kept") << "h:\\Docs\\Carta"
                               << "H:\\Docs\\Carta";
    QTest::newRow("unknown drive") << "q:\\x"
                                   << "";
}

void TestPaths::canonical()
{
    QFETCH(QString, winPath);
    QFETCH(QString, expected);
    QCOMPARE(canonicalWinPath(winPath), expected);
}

void TestPaths::toWinRoundTrip()
{
    m_prefix->makeHostFolders({QStringLiteral("Dados/Sub")});
    const QString host = m_prefix->driveC() + QStringLiteral("/Dados/Sub");
    QCOMPARE(toWin(host), QStringLiteral("C:\\Dados\\Sub"));
    QCOMPARE(toWin(m_prefix->driveC()), QStringLiteral("C:\\"));
    QCOMPARE(QDir::cleanPath(toHost(toWin(host))), host);
    // A host path is passed through as it is.
    QCOMPARE(toHost(host), host);
}

void TestPaths::brokenDrive()
{
    m_prefix->addDrive(u'q', m_prefix->root() + QStringLiteral("/missing"));
    QVERIFY(Drives::letters().contains(u'q'));
    QVERIFY(!Drives::hostRoot(u'q').isEmpty());
    QVERIFY(!Drives::isReadable(u'q'));
    QVERIFY(!Drives::changeFolder(QStringLiteral("Q:\\")));
    QVERIFY(!Drives::setDriveFolder(QStringLiteral("Q:\\")));
    QVERIFY(!fs::exists(QStringLiteral("Q:\\")));
    QCOMPARE(Drives::currentDrive(), QChar(u'C'));
}

void TestPaths::unreadableDrive()
{
    if (::geteuid() == 0)
        QSKIP("running as root: a mode-000 folder stays readable");
    const QString locked = m_prefix->root() + QStringLiteral("/locked");
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(QFile::setPermissions(locked, {}));
    m_prefix->addDrive(u'r', locked);
    QVERIFY(!Drives::isReadable(u'r'));
    QVERIFY(!Drives::changeFolder(QStringLiteral("r:\\")));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestPaths::perDriveFolder()
{
    m_prefix->makeHostFolders({QStringLiteral("tavelin/trab")});
    const QString docs = m_prefix->root() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(docs + QStringLiteral("/Docs")));
    m_prefix->addDrive(u'h', docs);

    QCOMPARE(Drives::currentFolder(u'c'), QStringLiteral("C:\\"));
    QCOMPARE(Drives::currentFolder(u'h'), QStringLiteral("H:\\"));

    QVERIFY(Drives::setDriveFolder(QStringLiteral("c:\\tavelin\\")));
    QVERIFY(Drives::setDriveFolder(QStringLiteral("h:\\Docs")));
    QCOMPARE(Drives::currentFolder(u'C'), QStringLiteral("C:\\tavelin"));
    QCOMPARE(Drives::currentFolder(u'h'), QStringLiteral("H:\\Docs"));
    // Setting a drive's folder does not change the current drive.
    QCOMPARE(Drives::currentDrive(), QChar(u'C'));
    // A relative path and a drive alone take that drive's own folder.
    QCOMPARE(canonicalWinPath(QStringLiteral("c:trab")), QStringLiteral("C:\\tavelin\\trab"));
    QCOMPARE(canonicalWinPath(QStringLiteral("H:")), QStringLiteral("H:\\Docs"));
    QCOMPARE(canonicalWinPath(QStringLiteral("trab")), QStringLiteral("C:\\tavelin\\trab"));

    // A folder that does not exist changes nothing.
    QVERIFY(!Drives::setDriveFolder(QStringLiteral("c:\\nada")));
    QCOMPARE(Drives::currentFolder(u'c'), QStringLiteral("C:\\tavelin"));
}

void TestPaths::changeFolderMovesDrive()
{
    const QString home = m_prefix->root() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Docs")));
    m_prefix->addDrive(u'h', home);
    QVERIFY(Drives::changeFolder(QStringLiteral("h:\\docs")));
    QCOMPARE(Drives::currentDrive(), QChar(u'H'));
    QCOMPARE(Drives::currentFolder(), QStringLiteral("H:\\docs"));
    QCOMPARE(canonicalWinPath(QStringLiteral("\\x")), QStringLiteral("H:\\x"));
    QVERIFY(!Drives::changeFolder(QStringLiteral("c:\\nada")));
    QCOMPARE(Drives::currentDrive(), QChar(u'H'));
    // reset() forgets the drive and the folders, as a new run of the program would.
    Drives::reset();
    QCOMPARE(Drives::currentDrive(), QChar(u'C'));
    QCOMPARE(Drives::currentFolder(u'h'), QStringLiteral("H:\\"));
}

void TestPaths::removableDrives_data()
{
    // Links and volumes as "letter=folder" and "folder", folders relative to the scratch
    // folder; media/ and run/ stand for /media/USER and /run/media/USER.
    QTest::addColumn<QStringList>("linksBefore");
    QTest::addColumn<QStringList>("volumes");
    QTest::addColumn<QStringList>("drives"); // every drive but c, h and z afterwards

    QTest::newRow("one pendrive") << QStringList{} << QStringList{QStringLiteral("media/PEN")}
                                  << QStringList{QStringLiteral("d=media/PEN")};
    QTest::newRow("letters by name") << QStringList{}
                                     << QStringList{QStringLiteral("media/KINGSTON"),
                                                    QStringLiteral("media/FOTOS")}
                                     << QStringList{QStringLiteral("d=media/FOTOS"),
                                                    QStringLiteral("e=media/KINGSTON")};
    QTest::newRow("both mount folders")
        << QStringList{} << QStringList{QStringLiteral("run/CARTAO"), QStringLiteral("media/PEN")}
        << QStringList{QStringLiteral("d=media/PEN"), QStringLiteral("e=run/CARTAO")};
    QTest::newRow("a letter taken by the user")
        << QStringList{QStringLiteral("d=rede")} << QStringList{QStringLiteral("media/PEN")}
        << QStringList{QStringLiteral("d=rede"), QStringLiteral("e=media/PEN")};
    QTest::newRow("a volume already linked keeps its letter")
        << QStringList{QStringLiteral("k=media/PEN")} << QStringList{QStringLiteral("media/PEN")}
        << QStringList{QStringLiteral("k=media/PEN")};
    QTest::newRow("a volume gone leaves no drive")
        << QStringList{QStringLiteral("d=media/PEN"), QStringLiteral("e=run/CARTAO")} << QStringList{}
        << QStringList{};
    // A letter stands for one volume: another one never inherits it, even from a link made
    // before the letters were noted.
    QTest::newRow("a volume gone keeps its letter from another")
        << QStringList{QStringLiteral("d=media/VELHO")} << QStringList{QStringLiteral("media/NOVO")}
        << QStringList{QStringLiteral("e=media/NOVO")};
    QTest::newRow("a broken link of the user stays")
        << QStringList{QStringLiteral("q=sem-midia")} << QStringList{}
        << QStringList{QStringLiteral("q=sem-midia")};
}

void TestPaths::removableDrives()
{
    QFETCH(QStringList, linksBefore);
    QFETCH(QStringList, volumes);
    QFETCH(QStringList, drives);
    const QString scratch = m_prefix->root() + u'/';
    QVERIFY(QDir().mkpath(scratch + QStringLiteral("media")));
    QVERIFY(QDir().mkpath(scratch + QStringLiteral("rede")));
    for (const QString &link : linksBefore)
        m_prefix->addDrive(link[0], scratch + link.mid(2));
    for (const QString &volume : volumes)
        QVERIFY(QDir().mkpath(scratch + volume));
    m_prefix->useMountRoots();

    QStringList found;
    for (const QChar letter : Drives::letters()) {
        if (letter != u'c' && letter != u'h' && letter != u'z')
            found.append(letter + u'=' + Drives::hostRoot(letter).mid(scratch.size()));
    }
    QCOMPARE(found, drives);
    // What the lists show beside the letter is the volume's name.
    for (const QString &drive : drives)
        QCOMPARE(Drives::label(drive[0]), QFileInfo(drive.mid(2)).fileName());
}

// A pendrive mounted, browsed and pulled out: its drive goes, and so does the folder the
// program stood in; the next volume gets a letter of its own, and the pendrive plugged in
// again gets its letter back, at its root.
void TestPaths::removableDriveComesAndGoes()
{
    m_prefix->useMountRoots();
    const QString pen = m_prefix->root() + QStringLiteral("/media/PEN");
    QVERIFY(QDir().mkpath(pen + QStringLiteral("/Cartas")));
    QVERIFY(Drives::letters().contains(u'd'));
    QVERIFY(Drives::changeFolder(QStringLiteral("d:\\cartas")));
    QCOMPARE(toHost(QStringLiteral("D:\\cartas\\a.txt")), pen + QStringLiteral("/Cartas/a.txt"));
    QCOMPARE(toWin(pen + QStringLiteral("/Cartas")), QStringLiteral("D:\\Cartas"));

    QVERIFY(QDir(pen).removeRecursively());
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'h', u'z'}));
    QVERIFY(!QFileInfo(m_prefix->root() + QStringLiteral("/dosdevices/d:")).isSymLink());
    QCOMPARE(Drives::currentDrive(), QChar(u'C'));
    QVERIFY(toHost(QStringLiteral("D:\\cartas")).isEmpty());

    const QString card = m_prefix->root() + QStringLiteral("/run/CARTAO");
    QVERIFY(QDir().mkpath(card));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'e', u'h', u'z'}));
    QCOMPARE(Drives::hostRoot(u'e'), card);
    QVERIFY(toHost(QStringLiteral("D:\\cartas")).isEmpty());

    QVERIFY(QDir().mkpath(pen));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'd', u'e', u'h', u'z'}));
    QCOMPARE(Drives::hostRoot(u'd'), pen);
    QCOMPARE(Drives::currentFolder(u'd'), QStringLiteral("D:\\"));
}

// The case: a default on E: while PEQUENO was plugged in; PEQUENO out, OUTRO in. E:
// is a missing drive until PEQUENO is back, in this run and in the next one.
void TestPaths::driveLetterStaysWithItsVolume()
{
    m_prefix->useMountRoots();
    const QString media = m_prefix->root() + QStringLiteral("/media/");
    QVERIFY(QDir().mkpath(media + QStringLiteral("FOTOS")));
    QVERIFY(QDir().mkpath(media + QStringLiteral("PEQUENO")));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'd', u'e', u'h', u'z'}));
    QCOMPARE(Drives::hostRoot(u'e'), media + QStringLiteral("PEQUENO"));

    QVERIFY(QDir(media + QStringLiteral("PEQUENO")).removeRecursively());
    QVERIFY(QDir().mkpath(media + QStringLiteral("OUTRO")));
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            Drives::reset(); // the next start of the program
        QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'd', u'f', u'h', u'z'}));
        QCOMPARE(Drives::hostRoot(u'f'), media + QStringLiteral("OUTRO"));
        QVERIFY(toHost(QStringLiteral("E:\\decrip\\carta.doc")).isEmpty());
    }

    QVERIFY(QDir().mkpath(media + QStringLiteral("PEQUENO")));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'd', u'e', u'f', u'h', u'z'}));
    QCOMPARE(Drives::hostRoot(u'e'), media + QStringLiteral("PEQUENO"));
    QCOMPARE(Drives::hostRoot(u'f'), media + QStringLiteral("OUTRO"));

    // The letters are kept in the prefix, replaced whole: no file is left beside.
    QFile volumes(m_prefix->root() + QStringLiteral("/volumes"));
    QVERIFY(volumes.open(QIODevice::ReadOnly));
    const QByteArray text = volumes.readAll();
    for (const QByteArray &line : {QByteArray("\nd: name:FOTOS\n"), QByteArray("\ne: name:PEQUENO\n"),
                                   QByteArray("\nf: name:OUTRO\n")})
        QVERIFY2(text.contains(line), text.constData());
    QCOMPARE(QDir(m_prefix->root()).entryList({QStringLiteral("volumes*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("volumes")});
}

// Volumes told apart by their file system's identity, not by the name they are mounted by:
// two pendrives of one label are two drives, and one pendrive relabelled stays the same.
void TestPaths::volumeIdentityOverName()
{
    QHash<QString, QByteArray> uuids; // the folder a volume is mounted at -> its UUID
    Drives::setVolumeIdentity([&uuids](const QString &folder) { return uuids.value(folder); });
    const auto restore = qScopeGuard([] { Drives::setVolumeIdentity({}); });
    m_prefix->useMountRoots();
    const QString pen = m_prefix->root() + QStringLiteral("/media/KINGSTON");

    uuids.insert(pen, "uuid:1111-AAAA");
    QVERIFY(QDir().mkpath(pen));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'd', u'h', u'z'}));

    // Pulled out; another pendrive of the same label is mounted at the same folder.
    QVERIFY(QDir(pen).removeRecursively());
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'h', u'z'}));
    uuids.insert(pen, "uuid:2222-BBBB");
    QVERIFY(QDir().mkpath(pen));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'e', u'h', u'z'}));
    QCOMPARE(Drives::hostRoot(u'e'), pen);

    // Swapped while the link stood: the letter is not the new volume's.
    uuids.insert(pen, "uuid:1111-AAAA");
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'd', u'h', u'z'}));
    QCOMPARE(Drives::hostRoot(u'd'), pen);

    // The first pendrive relabelled: another folder, the same volume, the same letter.
    QVERIFY(QDir(pen).removeRecursively());
    const QString renamed = m_prefix->root() + QStringLiteral("/run/FOTOS");
    uuids.insert(renamed, "uuid:1111-AAAA");
    QVERIFY(QDir().mkpath(renamed));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'd', u'h', u'z'}));
    QCOMPARE(Drives::hostRoot(u'd'), renamed);
}

// The system's identity: a folder that is no mount point of its own is known by its name; a
// mount point of a block device that has a UUID, by that UUID.
void TestPaths::systemVolumeIdentity()
{
    m_prefix->useMountRoots();
    const QString plain = m_prefix->root() + QStringLiteral("/media/SEM UUID");
    QVERIFY(QDir().mkpath(plain));
    QCOMPARE(Drives::letters(), (QList<QChar>{u'c', u'd', u'h', u'z'}));
    QFile volumes(m_prefix->root() + QStringLiteral("/volumes"));
    QVERIFY(volumes.open(QIODevice::ReadOnly));
    QVERIFY(volumes.readAll().contains("\nd: name:SEM%20UUID\n"));

    // The root folder is a mount point here; the device it is on, named in a folder laid out
    // as /dev/disk/by-uuid, gives its UUID. Without such a device there is no UUID to find.
    struct stat root;
    QCOMPARE(::stat("/", &root), 0);
    QString device;
    for (const QFileInfo &entry : QDir(QStringLiteral("/dev")).entryInfoList(QDir::System | QDir::Files)) {
        struct stat st;
        if (::stat(QFile::encodeName(entry.filePath()).constData(), &st) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == root.st_dev)
            device = entry.filePath();
    }
    const QString byUuid = m_prefix->root() + QStringLiteral("/by-uuid");
    QVERIFY(QDir().mkpath(byUuid));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), byUuid + QStringLiteral("/0000-NULO")));
    QCOMPARE(volumeIdentityOf(QStringLiteral("/"), byUuid), QByteArray("name:"));
    QCOMPARE(volumeIdentityOf(plain, byUuid), QByteArray("name:SEM UUID"));
    if (device.isEmpty())
        QSKIP("the root file system is on no block device of /dev here");
    QVERIFY(QFile::link(device, byUuid + QStringLiteral("/1234-ABCD")));
    QCOMPARE(volumeIdentityOf(QStringLiteral("/"), byUuid), QByteArray("uuid:1234-ABCD"));
    // A folder of that file system that is no mount point of its own is known by its name.
    QCOMPARE(volumeIdentityOf(plain, byUuid), QByteArray("name:SEM UUID"));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
