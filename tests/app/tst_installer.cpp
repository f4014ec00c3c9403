// The installation of the prefix at launch: the template of drive C copied into a drive C
// without c:\tavelin (files already there untouched), and c:\tavelin\pgp kept a link to the
// pgp command.
#include "app/installer.h"
#include "app/launch.h"
#include "app/startup.h"
#include "platform/paths/drives.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/files.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using tavtest::readFile;
using tavtest::ScriptedMessages;
using tavtest::TempPrefix;
using tavtest::writeFile;

namespace {

// A template and a pgp program outside the prefix.
struct Sources
{
    // Every path the struct gives out lies under this folder, which QTemporaryDir removes with the
    // object. A test must keep its Sources alive for as long as it follows the pgp link.
    QTemporaryDir dir;
    QString templ() const { return dir.path() + QStringLiteral("/drive_c"); }
    QString pgp() const { return dir.path() + QStringLiteral("/libexec/pgp"); }

    // A failed QVERIFY in a constructor marks the running test as failed but returns from the
    // constructor only, so the test body still goes on. Nothing here makes folders: writeFile is
    // relied on to make the parents of each path.
    Sources()
    {
        QVERIFY(
            writeFile(templ() + QStringLiteral("/tavelin/diretori"), "\"cripto  C:\\tavelin\\cripto\"\r\n"));
        // An empty marker that keeps the cripto folder in the template. The tests want the folder
        // to arrive and the marker to stay behind.
        QVERIFY(writeFile(templ() + QStringLiteral("/tavelin/cripto/.keep"), {}));
        QVERIFY(writeFile(templ() + QStringLiteral("/autoexec.bat"), "@echo off\r\n"));
        QVERIFY(writeFile(pgp(), "#!/bin/sh\n"));
        // The execute bit for the owner makes the script a program that can be run, not just a
        // file at the right path.
        QFile(pgp()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    tav::InstallSources sources() const
    {
        // Each list begins with a path that does not exist, so the template and the pgp link can
        // only come out right if the search passes over it to the second entry.
        return {{dir.path() + QStringLiteral("/missing"), templ()},
                {dir.path() + QStringLiteral("/none"), pgp()}};
    }
};

} // namespace

// Each slot sets up its own folders, so none relies on what another left behind. Two of them,
// foreignFolderRefused and homeLinkAtFirstLaunch, also change environment variables and have to
// put them back themselves.
class TestInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshPrefixGetsTemplate();
    void existingInstallationUntouched();
    void existingFilesKept();
    void incompleteInstallationCompleted_data();
    void incompleteInstallationCompleted();
    void linkRefreshed_data();
    void linkRefreshed();
    void folderInPlaceOfLink();
    void missingTemplateReported();
    void folderNotMadeSaysWhy();
    void foreignFolderRefused();
    void repositoryTemplate();
    void defaultSourcesFromBuildTree();
    void homeLink_data();
    void homeLink();
    void homeLinkAtFirstLaunch();
};

void TestInstaller::freshPrefixGetsTemplate()
{
    TempPrefix prefix;
    // TempPrefix comes with c:\tavelin in place. Without it the drive counts as new and the whole
    // template is due, the files at its root included.
    QVERIFY(QDir(prefix.host(tav::paths::InstallFolder)).removeRecursively());
    Sources src;
    ScriptedMessages boxes;
    tav::installPrefix(src.sources());
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(readFile(prefix.driveC() + QStringLiteral("/tavelin/diretori")),
             QByteArray("\"cripto  C:\\tavelin\\cripto\"\r\n"));
    QCOMPARE(readFile(prefix.driveC() + QStringLiteral("/autoexec.bat")), QByteArray("@echo off\r\n"));
    QVERIFY(QFileInfo(prefix.driveC() + QStringLiteral("/tavelin/cripto")).isDir());
    // The folder was checked one line up; its marker file is left out of the copy.
    QVERIFY(!QFileInfo::exists(prefix.driveC() + QStringLiteral("/tavelin/cripto/.keep")));
    const QFileInfo link(prefix.driveC() + QStringLiteral("/tavelin/pgp"));
    QVERIFY(link.isSymLink());
    // The target is the second entry of the pgp list, since the first names no file.
    QCOMPARE(link.symLinkTarget(), src.pgp());
    // The first run is still to come: the installer makes no work folder.
    QVERIFY(!prefix.exists(tav::paths::WorkFolder));
}

void TestInstaller::existingInstallationUntouched()
{
    TempPrefix prefix; // has c:\tavelin already
    // The text differs from the template's diretori, so a copy over it would show in the
    // comparison below.
    prefix.write(tav::paths::Defaults, "\"cripto  D:\\MEU\"\r\n");
    Sources src;
    ScriptedMessages boxes;
    tav::installPrefix(src.sources());
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(prefix.read(tav::paths::Defaults), QByteArray("\"cripto  D:\\MEU\"\r\n"));
    // The template has an autoexec.bat and this drive has none, yet none is added: with c:\tavelin
    // there, the root of drive C is left alone.
    QVERIFY(!QFileInfo::exists(prefix.driveC() + QStringLiteral("/autoexec.bat")));
    // The link is made on every path through the installer, not only with a fresh copy of the
    // template.
    QVERIFY(QFileInfo(prefix.driveC() + QStringLiteral("/tavelin/pgp")).isSymLink());
}

void TestInstaller::existingFilesKept()
{
    TempPrefix prefix;
    QVERIFY(QDir(prefix.host(tav::paths::InstallFolder)).removeRecursively());
    QVERIFY(writeFile(prefix.driveC() + QStringLiteral("/autoexec.bat"), "rem meu\r\n"));
    Sources src;
    // copyTemplate is called directly, without the decisions of installPrefix, to check its own
    // rule: each file is judged by itself. The autoexec.bat in place is kept while diretori,
    // missing, is still copied.
    QVERIFY(tav::copyTemplate(src.templ(), prefix.driveC()));
    QCOMPARE(readFile(prefix.driveC() + QStringLiteral("/autoexec.bat")), QByteArray("rem meu\r\n"));
    QVERIFY(QFileInfo::exists(prefix.driveC() + QStringLiteral("/tavelin/diretori")));
}

void TestInstaller::incompleteInstallationCompleted_data()
{
    QTest::addColumn<bool>("cutShort"); // else c:\tavelin was made by a pgp run
    // With false the prefix has no diretori and must get the template's; with true it has one of
    // its own, which must survive. Both rows lack lihelp and the cripto folder.
    QTest::newRow("made by a pgp run") << false;
    QTest::newRow("first start cut short") << true;
}

void TestInstaller::incompleteInstallationCompleted()
{
    QFETCH(bool, cutShort);
    TempPrefix prefix; // has c:\tavelin already
    // A file the template does not have, as a pgp run would leave it. It makes c:\tavelin a folder
    // in use, where completing must not replace or remove anything.
    prefix.write(tav::paths::InstallFolder + QStringLiteral("\\gpg.conf"),
                 "keyring gnupg-ring:pubring.pgp\n");
    if (cutShort)
        prefix.write(tav::paths::Defaults, "\"cripto  D:\\MEU\"\r\n");
    Sources src;
    // The shared template has no help file. This one is added so that both rows have something
    // missing inside c:\tavelin, and so that the start-up further down has a help text to load.
    QVERIFY(writeFile(src.templ() + QStringLiteral("/tavelin/lihelp"), "*ajuda*\r\n"));
    ScriptedMessages boxes;
    tav::installPrefix(src.sources());

    QVERIFY(boxes.boxes().isEmpty());
    // What was missing is there...
    QCOMPARE(prefix.read(tav::paths::HelpFile), QByteArray("*ajuda*\r\n"));
    QVERIFY(QFileInfo(prefix.driveC() + QStringLiteral("/tavelin/cripto")).isDir());
    QVERIFY(!QFileInfo::exists(prefix.driveC() + QStringLiteral("/tavelin/cripto/.keep")));
    // The same file tells the two rows apart: D:\MEU was there before and stays, or nothing was
    // there and the template's line came in.
    QCOMPARE(prefix.read(tav::paths::Defaults), cutShort ? QByteArray("\"cripto  D:\\MEU\"\r\n")
                                                         : QByteArray("\"cripto  C:\\tavelin\\cripto\"\r\n"));
    // ...and what was there is as it was.
    QCOMPARE(prefix.read(tav::paths::InstallFolder + QStringLiteral("\\gpg.conf")),
             QByteArray("keyring gnupg-ring:pubring.pgp\n"));
    QVERIFY(QFileInfo(prefix.driveC() + QStringLiteral("/tavelin/pgp")).isSymLink());

    // The start-up that follows finds its files, and the next start has nothing to add.
    tav::resetAppState();
    // A complete prefix starts without a box: trab is there, so the first run's question is not
    // asked, and the help and defaults files are both found.
    tav::runStartup();
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
    // The help file holds nine bytes, *ajuda* and CR LF; the last two are cut off on loading.
    QCOMPARE(tav::app().HelpText, QStringLiteral("*ajuda*"));
    // Installing again over the completed folder must be silent too, since this happens at each
    // launch.
    tav::installPrefix(src.sources());
    QVERIFY(boxes.boxes().isEmpty());
}

void TestInstaller::linkRefreshed_data()
{
    // Five states of the name before the call, all with the same end: a link to the target and
    // nothing else changed.
    QTest::addColumn<QString>("before"); // "none", "elsewhere", "dangling", "right", "file"
    QTest::newRow("no link") << QStringLiteral("none");
    QTest::newRow("link elsewhere") << QStringLiteral("elsewhere");
    QTest::newRow("dangling link") << QStringLiteral("dangling");
    QTest::newRow("right link") << QStringLiteral("right");
    QTest::newRow("stale file") << QStringLiteral("file");
}

void TestInstaller::linkRefreshed()
{
    QFETCH(QString, before);
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/pgp-real");
    const QString other = dir.path() + QStringLiteral("/pgp-other");
    const QString link = dir.path() + QStringLiteral("/pgp");
    QVERIFY(writeFile(target, "new"));
    QVERIFY(writeFile(other, "old"));
    // The row "none" matches no branch, which leaves the name free.
    if (before == QStringLiteral("elsewhere"))
        QVERIFY(QFile::link(other, link));
    else if (before == QStringLiteral("dangling"))
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/gone"), link));
    else if (before == QStringLiteral("right"))
        QVERIFY(QFile::link(target, link));
    else if (before == QStringLiteral("file"))
        QVERIFY(writeFile(link, "stale"));

    QVERIFY(tav::linkTool(target, link));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    // Reading goes through the link, so this shows that it leads to the real file and that the
    // stale content is gone.
    QCOMPARE(readFile(link), QByteArray("new"));
    // An old link has to be replaced, not written through: writing through it would change the
    // file it points to.
    QCOMPARE(readFile(other), QByteArray("old"));
    // QDir::System is needed to list broken links as well. With it, a temporary link left behind
    // by the exchange would show up as a fourth name.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
        QStringList({QStringLiteral("pgp"), QStringLiteral("pgp-other"), QStringLiteral("pgp-real")}));
}

void TestInstaller::folderInPlaceOfLink()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/pgp")));
    // A folder at the link's name is not cleared away, as it may hold files: linkTool gives false
    // and leaves it standing, unlike the stale file in linkRefreshed.
    QVERIFY(!tav::linkTool(dir.path() + QStringLiteral("/x"), dir.path() + QStringLiteral("/pgp")));
    QVERIFY(QFileInfo(dir.path() + QStringLiteral("/pgp")).isDir());
}

void TestInstaller::missingTemplateReported()
{
    TempPrefix prefix;
    QVERIFY(QDir(prefix.host(tav::paths::InstallFolder)).removeRecursively());
    ScriptedMessages boxes;
    boxes.expectOk();
    // Neither the template nor the pgp program exists, and c:\tavelin is gone, so nothing can be
    // installed.
    tav::installPrefix(
        {{prefix.root() + QStringLiteral("/nowhere")}, {prefix.root() + QStringLiteral("/nopgp")}});
    // Two things are missing but the user gets one box only, and it names the template folder that
    // was looked for.
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.texts().at(0).contains(QStringLiteral("nowhere")));
    QVERIFY(boxes.unexpected().isEmpty());
}

// A folder of the template that cannot be made: the message says why, as the system does,
// not only that it failed.
void TestInstaller::folderNotMadeSaysWhy()
{
    TempPrefix prefix;
    QVERIFY(QDir(prefix.host(tav::paths::InstallFolder)).removeRecursively());
    // A plain file takes the name the template needs for a folder, so making tavelin, or anything
    // below it, must fail.
    QVERIFY(writeFile(prefix.driveC() + QStringLiteral("/tavelin"), "um arquivo, não uma pasta\n"));
    Sources src;
    const win::Status copied = tav::copyTemplate(src.templ(), prefix.driveC());
    QVERIFY(!copied);
    // The message has two parts that are checked apart: the path that could not be made, and at
    // its end the system's reason for ENOTDIR. Comparing with systemReason keeps the test free of
    // the exact wording.
    QVERIFY2(copied.error.contains(prefix.driveC() + QStringLiteral("/tavelin")), qPrintable(copied.error));
    QVERIFY2(copied.error.endsWith(win::systemReason(ENOTDIR)), qPrintable(copied.error));
    // The file in the way is neither replaced nor cut short by the failed copy.
    QCOMPARE(readFile(prefix.driveC() + QStringLiteral("/tavelin")),
             QByteArray("um arquivo, não uma pasta\n"));
}

void TestInstaller::foreignFolderRefused()
{
    // TAVELIN_PREFIX names a folder of other files: said so, and the folder left as it was.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/projeto");
    QVERIFY(writeFile(folder + QStringLiteral("/notas.txt"), "minhas notas\n"));
    // Group and others get read and execute as well, so that a change to owner-only access would
    // be seen at the end of the test.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther));
    // Read back from the file system instead of reusing the flags set above, because Qt also
    // reports the flags of the current user, which the call did not name.
    const QFileDevice::Permissions before = QFileInfo(folder).permissions();
    qputenv("TAVELIN_PREFIX", QFile::encodeName(folder));
    // The prefix has to be worked out anew after each change of the variable, so the two steps go
    // together, here and after the install.
    win::Drives::reset();
    Sources src;
    ScriptedMessages boxes;
    boxes.expectOk();
    tav::installPrefix(src.sources());
    // Put back before the checks: a failed QCOMPARE returns at once and would leave the variable
    // set for the tests that follow.
    qunsetenv("TAVELIN_PREFIX");
    win::Drives::reset();
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("TAVELIN_PREFIX")) &&
                 boxes.texts().at(0).contains(folder),
             qPrintable(boxes.texts().at(0)));
    // Hidden entries are listed too, so a dot file made in the user's folder would fail the test.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("notas.txt")});
    QCOMPARE(QFileInfo(folder).permissions(), before);
}

void TestInstaller::repositoryTemplate()
{
    // The template shipped with the program: the defaults name folders it also makes, with
    // 8.3 names that are none of the installation folder's own files.
    TempPrefix prefix;
    QVERIFY(QDir(prefix.host(tav::paths::InstallFolder)).removeRecursively());
    // TAVELIN_SOURCE_DIR must be set in the environment of the test run and name the root of the
    // source tree.
    const QString templ = qEnvironmentVariable("TAVELIN_SOURCE_DIR") + QStringLiteral("/install/drive_c");
    QVERIFY(tav::copyTemplate(templ, prefix.driveC()));

    // Compared byte for byte, CR LF included. These are the same three lines that the first run
    // adds to c:\autoexec.bat.
    QCOMPARE(prefix.read(tav::paths::InstallFolder + QStringLiteral("\\AUTOEXEC.MOD")),
             QByteArray("set pgppath=c:\\tavelin\r\nset path=c:\\tavelin;%path%\r\nset tz=-3\r\n"));
    QVERIFY(prefix.exists(tav::paths::AutoexecBat));
    const auto lines = win::fs::readLines(tav::paths::Defaults);
    QVERIFY(lines);
    QStringList keywords;
    // Names that c:\tavelin uses for its own files. A default folder with one of them would clash
    // with that file.
    const QStringList fixed{
        QStringLiteral("trab"),        QStringLiteral("lihelp"),       QStringLiteral("diretori"),
        QStringLiteral("diretor2"),    QStringLiteral("chaves"),       QStringLiteral("chaveorv"),
        QStringLiteral("chavedet"),    QStringLiteral("atualiza.bat"), QStringLiteral("atualsec.bat"),
        QStringLiteral("secring.pgp"), QStringLiteral("pubring.pgp"),  QStringLiteral("pgp")};
    for (const QString &line : *lines) {
        QVERIFY(line.startsWith(u'"') && line.endsWith(u'"'));
        // The fields stand at fixed places. In "cripto  C:\tavelin\cripto" the quote is at 0, the
        // keyword at 1 to 6, two spaces at 7 and 8, and the folder starts at 9.
        const QString keyword = line.mid(1, 6);
        keywords.append(keyword);
        QCOMPARE(line.mid(7, 2), QStringLiteral("  "));
        // The length leaves out the nine characters before the folder and the closing quote: the
        // line above has 27 characters, so 17 are taken, C:\tavelin\cripto.
        const QString folder = line.mid(9, line.size() - 10);
        QVERIFY2(win::fs::exists(folder, win::fs::Kind::Folder), qPrintable(folder));
        const QString name = folder.section(u'\\', -1);
        QVERIFY(name.size() <= 8 && !name.contains(u'.'));
        // Case is ignored because TRAB and trab are the same name on drive C.
        QVERIFY2(!fixed.contains(name, Qt::CaseInsensitive), qPrintable(name));
    }
    // Sorting frees the test from the order of the lines. The comparison still fails on a keyword
    // that is missing, unknown or given twice.
    keywords.sort();
    QCOMPARE(keywords,
             QStringList({QStringLiteral("chaasc"), QStringLiteral("cripto"), QStringLiteral("decrip")}));
}

void TestInstaller::defaultSourcesFromBuildTree()
{
    // The tests run from the build tree: its own template and pgp come first.
    const tav::InstallSources s = tav::defaultInstallSources();
    // Checked before first() is called below, which must not be used on an empty list.
    QVERIFY(!s.templateFolders.isEmpty() && !s.pgpPrograms.isEmpty());
    QCOMPARE(s.templateFolders.first(),
             qEnvironmentVariable("TAVELIN_SOURCE_DIR") + QStringLiteral("/install/drive_c"));
    QCOMPARE(s.pgpPrograms.first(), qEnvironmentVariable("TAVELIN_BUILD_DIR") + QStringLiteral("/pgp/pgp"));
}

void TestInstaller::homeLink_data()
{
    // What stands at the name: "none", "folder", "file", "broken link", "old link" (the link to
    // c:\tavelin itself that earlier versions made), "other link" (one to another folder).
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("firstRun");
    // False does not mean an error: makeHomeFolder gives true in every row, and what stood at the
    // name is kept.
    QTest::addColumn<bool>("made"); // the clerk's folder is there afterwards
    QTest::newRow("first run") << QStringLiteral("none") << true << true;
    QTest::newRow("later run") << QStringLiteral("none") << false << false;
    QTest::newRow("a folder of that name") << QStringLiteral("folder") << true << false;
    QTest::newRow("a file of that name") << QStringLiteral("file") << true << false;
    QTest::newRow("a broken link of that name") << QStringLiteral("broken link") << true << false;
    QTest::newRow("a link elsewhere") << QStringLiteral("other link") << false << false;
    // The old link is exchanged for the folder on a later run as well, whereas a free name is
    // filled on the first run only.
    QTest::newRow("the old link, later run") << QStringLiteral("old link") << false << true;
    QTest::newRow("the old link, first run") << QStringLiteral("old link") << true << true;
    QTest::newRow("a half-made folder left beside") << QStringLiteral("half made") << true << true;
    // The exchange done, the old link under the temporary name could not be removed.
    QTest::newRow("the old link left beside") << QStringLiteral("old link beside") << false << true;
}

// The clerk's folder holds the three folders and nothing of GnuPG's.
static void verifyClerkFolder(const QString &home, const TempPrefix &prefix)
{
    // isDir() follows links, so the old link to c:\tavelin would pass it. Only the second test
    // proves a real folder.
    const QFileInfo info(home);
    QVERIFY(info.isDir() && !info.isSymLink());
    // The parentheses keep the commas inside the braces from being read as separate macro
    // arguments. A link to the whole of c:\tavelin would also list pubring.pgp here.
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("chaasc"), QStringLiteral("cripto"), QStringLiteral("decrip")}));
    for (const char *name : {"cripto", "decrip", "chaasc"}) {
        const QFileInfo entry(home + u'/' + QLatin1String(name));
        QVERIFY(entry.isSymLink());
        QCOMPARE(entry.symLinkTarget(), prefix.host(tav::paths::InstallFolder) + u'/' + QLatin1String(name));
    }
}

void TestInstaller::homeLink()
{
    QFETCH(QString, before);
    QFETCH(bool, firstRun);
    QFETCH(bool, made);
    TempPrefix prefix;
    // A missing trab is what makes a run the first one; TempPrefix has it by default.
    if (firstRun)
        QVERIFY(QDir(prefix.host(tav::paths::WorkFolder)).removeRecursively());
    for (const char *name : {"cripto", "decrip", "chaasc"})
        QVERIFY(QDir().mkpath(prefix.host(tav::paths::InstallFolder) + u'/' + QLatin1String(name)));
    const QString install = prefix.host(tav::paths::InstallFolder);
    // Stands for what the clerk is not to see in the home folder, and shows at the end that
    // c:\tavelin was not emptied through the old link.
    QVERIFY(writeFile(install + QStringLiteral("/pubring.pgp"), "chaves"));
    QTemporaryDir home;
    const QString link = home.path() + QStringLiteral("/TAVELIN");
    if (before == QStringLiteral("folder"))
        QVERIFY(QDir().mkpath(link));
    else if (before == QStringLiteral("file"))
        QVERIFY(writeFile(link, "meu"));
    else if (before == QStringLiteral("broken link"))
        QVERIFY(QFile::link(home.path() + QStringLiteral("/sumiu"), link));
    else if (before == QStringLiteral("other link"))
        QVERIFY(QFile::link(home.path(), link));
    else if (before == QStringLiteral("old link"))
        QVERIFY(QFile::link(install, link));
    else if (before == QStringLiteral("old link beside")) {
        QVERIFY(QFile::link(install, link));
        // The name makeHomeFolder uses for its work in progress. Here an old link has it, in the
        // next case a folder with only one of the three links; both must be gone afterwards.
        QVERIFY(QFile::link(install, home.path() + QStringLiteral("/.TAVELIN.novo")));
    } else if (before == QStringLiteral("half made")) {
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.TAVELIN.novo")));
        QVERIFY(QFile::link(install + QStringLiteral("/cripto"),
                            home.path() + QStringLiteral("/.TAVELIN.novo/cripto")));
    }

    QVERIFY(tav::makeHomeFolder(link));
    // The second branch takes whatever may be left when no clerk's folder is made: nothing, a
    // file, a link or an empty folder. The checks below then pin down each case.
    if (made)
        verifyClerkFolder(link, prefix);
    else
        QVERIFY(!QFileInfo(link).isDir() || QFileInfo(link).isSymLink() || QDir(link).isEmpty());
    if (before == QStringLiteral("none") && !made)
        QVERIFY(!QFileInfo::exists(link));
    if (before == QStringLiteral("folder"))
        QVERIFY(QDir(link).isEmpty());
    if (before == QStringLiteral("file"))
        QCOMPARE(readFile(link), QByteArray("meu"));
    // exists() is false for a broken link, so its target is compared instead to show it is still
    // the same link.
    if (before == QStringLiteral("broken link"))
        QCOMPARE(QFileInfo(link).symLinkTarget(), home.path() + QStringLiteral("/sumiu"));
    if (before == QStringLiteral("other link"))
        QCOMPARE(QFileInfo(link).symLinkTarget(), home.path());
    // Nothing beside it, and c:\tavelin itself untouched.
    QCOMPARE(
        QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        before == QStringLiteral("none") && !made ? QStringList() : QStringList{QStringLiteral("TAVELIN")});
    QCOMPARE(readFile(install + QStringLiteral("/pubring.pgp")), QByteArray("chaves"));
}

// The program's own launch in a fresh home, as a new clerk meets it: the files the program
// keeps under the hidden ~/.local/share are found in ~/TAVELIN; a second office, in a prefix
// of its own, gets no link.
void TestInstaller::homeLinkAtFirstLaunch()
{
    QTemporaryDir home;
    // HOME and XDG_DATA_HOME are saved to be put back at the end, as the rest of the process uses
    // them too.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // With this and TAVELIN_PREFIX unset, the prefix falls under .local/share of the temporary
    // home, where the checks below look for it.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("TAVELIN_PREFIX");
    win::Drives::reset();
    {
        ScriptedMessages boxes;
        boxes.expectNo(); // the first run's question about c:\autoexec.bat
        boxes.expectOk(); // and the message that follows
        // One call does the whole launch: it installs the prefix, asks the first run's question
        // and makes the clerk's folder.
        const auto menu = tav::openMainMenu();
        QVERIFY(boxes.unexpected().isEmpty());
    }
    const QFileInfo link(home.path() + QStringLiteral("/TAVELIN"));
    QVERIFY(link.isDir() && !link.isSymLink());
    const QString install = home.path() + QStringLiteral("/.local/share/tavelin/drive_c/tavelin");
    for (const char *name : {"cripto", "decrip", "chaasc"}) {
        const QFileInfo entry(link.filePath() + u'/' + QLatin1String(name));
        // For a link, isDir() is true only if it leads to an existing folder, so broken links fail
        // here.
        QVERIFY(entry.isSymLink() && entry.isDir());
        QCOMPARE(entry.symLinkTarget(), install + u'/' + QLatin1String(name));
    }
    // The work folder, the keyrings and GnuPG's sockets stay out of the clerk's sight.
    QCOMPARE(QDir(link.filePath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .size(),
             3);
    win::Drives::reset();

    TempPrefix office; // TAVELIN_PREFIX set
    // Without trab this counts as a first run too. That the folder is not made is then due to the
    // prefix and not to a later run.
    QVERIFY(QDir(office.host(tav::paths::WorkFolder)).removeRecursively());
    // The links themselves are removed, not the folders they lead to.
    QVERIFY(QDir(link.filePath()).removeRecursively());
    QVERIFY(tav::defaultHomeLink().isEmpty());
    // With a prefix of its own there is no path for the folder; makeHomeFolder takes the empty
    // path as nothing to do and reports success.
    QVERIFY(tav::makeHomeFolder(tav::defaultHomeLink()));
    QVERIFY(!QFileInfo::exists(link.filePath()));

    qputenv("HOME", oldHome);
    // qgetenv gives the same empty value for a variable that is unset and one that is empty, so
    // both are put back as unset.
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

QTEST_MAIN(TestInstaller)
#include "tst_installer.moc"
