// Windows paths on the drive map: letter case ignored per component, new components kept as
// written, tidy canonical forms, drives whose link is broken, and each drive's own folder.
#include "prefixfixture.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"

#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace win;

class TestPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_prefix = std::make_unique<PrefixFixture>(); }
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

private:
    std::unique_ptr<PrefixFixture> m_prefix;
};

void TestPaths::newPrefixHasDefaultDrives()
{
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(m_prefix->prefix()).constData(), &st), 0);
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
    m_prefix->makeFolders({QStringLiteral("tavelin/trab")});
    m_prefix->makeFile(QStringLiteral("tavelin/chaves"));
    const QString expected = relative.isEmpty() ? m_prefix->driveC() : m_prefix->driveC() + u'/' + relative;
    QCOMPARE(QDir::cleanPath(toHost(winPath)), QDir::cleanPath(expected));
}

void TestPaths::newComponentCreatedAsWritten()
{
    m_prefix->makeFolders({QStringLiteral("tavelin")});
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
    m_prefix->makeFolders({QStringLiteral("Dados/Sub")});
    const QString host = m_prefix->driveC() + QStringLiteral("/Dados/Sub");
    QCOMPARE(toWin(host), QStringLiteral("C:\\Dados\\Sub"));
    QCOMPARE(toWin(m_prefix->driveC()), QStringLiteral("C:\\"));
    QCOMPARE(QDir::cleanPath(toHost(toWin(host))), host);
    // A host path is passed through as it is.
    QCOMPARE(toHost(host), host);
}

void TestPaths::brokenDrive()
{
    m_prefix->addDrive(u'q', m_prefix->scratch() + QStringLiteral("/missing"));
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
    const QString locked = m_prefix->scratch() + QStringLiteral("/locked");
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(QFile::setPermissions(locked, {}));
    m_prefix->addDrive(u'r', locked);
    QVERIFY(!Drives::isReadable(u'r'));
    QVERIFY(!Drives::changeFolder(QStringLiteral("r:\\")));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestPaths::perDriveFolder()
{
    m_prefix->makeFolders({QStringLiteral("tavelin/trab")});
    const QString docs = m_prefix->scratch() + QStringLiteral("/home");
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
    const QString home = m_prefix->scratch() + QStringLiteral("/home");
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

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
