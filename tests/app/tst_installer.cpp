// The installation of the prefix at launch: the template of drive C copied into a drive C
// without c:\tavelin (files already there untouched), and c:\tavelin\pgp kept a link to the
// pgp command.
#include "app/installer.h"
#include "app/state/fixedpaths.h"
#include "platform/paths/drives.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using tavtest::ScriptedMessages;
using tavtest::TempPrefix;

namespace {

void writeHost(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readHost(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A template and a pgp program outside the prefix.
struct Sources
{
    QTemporaryDir dir;
    QString templ() const { return dir.path() + QStringLiteral("/drive_c"); }
    QString pgp() const { return dir.path() + QStringLiteral("/libexec/pgp"); }

    Sources()
    {
        writeHost(templ() + QStringLiteral("/tavelin/diretori"), "\"cripto  C:\\tavelin\\cripto\"\r\n");
        writeHost(templ() + QStringLiteral("/tavelin/cripto/.keep"), {});
        writeHost(templ() + QStringLiteral("/autoexec.bat"), "@echo off\r\n");
        writeHost(pgp(), "#!/bin/sh\n");
        QFile(pgp()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    tav::InstallSources sources() const
    {
        return {{dir.path() + QStringLiteral("/missing"), templ()},
                {dir.path() + QStringLiteral("/none"), pgp()}};
    }
};

QString driveC(const TempPrefix &prefix)
{
    return prefix.root() + QStringLiteral("/drive_c");
}

} // namespace

class TestInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshPrefixGetsTemplate();
    void existingInstallationUntouched();
    void existingFilesKept();
    void linkRefreshed_data();
    void linkRefreshed();
    void folderInPlaceOfLink();
    void missingTemplateReported();
    void foreignFolderRefused();
    void repositoryTemplate();
    void defaultSourcesFromBuildTree();
};

void TestInstaller::freshPrefixGetsTemplate()
{
    TempPrefix prefix;
    QVERIFY(QDir(prefix.host(tav::paths::InstallFolder)).removeRecursively());
    Sources src;
    ScriptedMessages boxes;
    tav::installPrefix(src.sources());
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(readHost(driveC(prefix) + QStringLiteral("/tavelin/diretori")),
             QByteArray("\"cripto  C:\\tavelin\\cripto\"\r\n"));
    QCOMPARE(readHost(driveC(prefix) + QStringLiteral("/autoexec.bat")), QByteArray("@echo off\r\n"));
    QVERIFY(QFileInfo(driveC(prefix) + QStringLiteral("/tavelin/cripto")).isDir());
    QVERIFY(!QFileInfo::exists(driveC(prefix) + QStringLiteral("/tavelin/cripto/.keep")));
    const QFileInfo link(driveC(prefix) + QStringLiteral("/tavelin/pgp"));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(), src.pgp());
    // The first run is still to come: the installer makes no work folder.
    QVERIFY(!prefix.exists(tav::paths::WorkFolder));
}

void TestInstaller::existingInstallationUntouched()
{
    TempPrefix prefix; // has c:\tavelin already
    prefix.write(tav::paths::Defaults, "\"cripto  D:\\MEU\"\r\n");
    Sources src;
    ScriptedMessages boxes;
    tav::installPrefix(src.sources());
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(prefix.read(tav::paths::Defaults), QByteArray("\"cripto  D:\\MEU\"\r\n"));
    QVERIFY(!QFileInfo::exists(driveC(prefix) + QStringLiteral("/autoexec.bat")));
    QVERIFY(QFileInfo(driveC(prefix) + QStringLiteral("/tavelin/pgp")).isSymLink());
}

void TestInstaller::existingFilesKept()
{
    TempPrefix prefix;
    QVERIFY(QDir(prefix.host(tav::paths::InstallFolder)).removeRecursively());
    writeHost(driveC(prefix) + QStringLiteral("/autoexec.bat"), "rem meu\r\n");
    Sources src;
    QVERIFY(tav::copyTemplate(src.templ(), driveC(prefix)));
    QCOMPARE(readHost(driveC(prefix) + QStringLiteral("/autoexec.bat")), QByteArray("rem meu\r\n"));
    QVERIFY(QFileInfo::exists(driveC(prefix) + QStringLiteral("/tavelin/diretori")));
}

void TestInstaller::linkRefreshed_data()
{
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
    writeHost(target, "new");
    writeHost(other, "old");
    if (before == QStringLiteral("elsewhere"))
        QVERIFY(QFile::link(other, link));
    else if (before == QStringLiteral("dangling"))
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/gone"), link));
    else if (before == QStringLiteral("right"))
        QVERIFY(QFile::link(target, link));
    else if (before == QStringLiteral("file"))
        writeHost(link, "stale");

    QVERIFY(tav::linkTool(target, link));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(readHost(link), QByteArray("new"));
    QCOMPARE(readHost(other), QByteArray("old"));
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
        QStringList({QStringLiteral("pgp"), QStringLiteral("pgp-other"), QStringLiteral("pgp-real")}));
}

void TestInstaller::folderInPlaceOfLink()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/pgp")));
    QVERIFY(!tav::linkTool(dir.path() + QStringLiteral("/x"), dir.path() + QStringLiteral("/pgp")));
    QVERIFY(QFileInfo(dir.path() + QStringLiteral("/pgp")).isDir());
}

void TestInstaller::missingTemplateReported()
{
    TempPrefix prefix;
    QVERIFY(QDir(prefix.host(tav::paths::InstallFolder)).removeRecursively());
    ScriptedMessages boxes;
    boxes.expectOk();
    tav::installPrefix(
        {{prefix.root() + QStringLiteral("/nowhere")}, {prefix.root() + QStringLiteral("/nopgp")}});
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.texts().at(0).contains(QStringLiteral("nowhere")));
    QVERIFY(boxes.unexpected().isEmpty());
}

void TestInstaller::foreignFolderRefused()
{
    // TAVELIN_PREFIX names a folder of other files: said so, and the folder left as it was.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/projeto");
    writeHost(folder + QStringLiteral("/notas.txt"), "minhas notas\n");
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther));
    const QFileDevice::Permissions before = QFileInfo(folder).permissions();
    qputenv("TAVELIN_PREFIX", QFile::encodeName(folder));
    win::Drives::reset();
    Sources src;
    ScriptedMessages boxes;
    boxes.expectOk();
    tav::installPrefix(src.sources());
    qunsetenv("TAVELIN_PREFIX");
    win::Drives::reset();
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("TAVELIN_PREFIX")) &&
                 boxes.texts().at(0).contains(folder),
             qPrintable(boxes.texts().at(0)));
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
    const QString templ = qEnvironmentVariable("TAVELIN_SOURCE_DIR") + QStringLiteral("/install/drive_c");
    QVERIFY(tav::copyTemplate(templ, driveC(prefix)));

    QCOMPARE(prefix.read(tav::paths::InstallFolder + QStringLiteral("\\AUTOEXEC.MOD")),
             QByteArray("set pgppath=c:\\tavelin\r\nset path=c:\\tavelin;%path%\r\nset tz=-3\r\n"));
    QVERIFY(prefix.exists(tav::paths::AutoexecBat));
    const auto lines = win::fs::readLines(tav::paths::Defaults);
    QVERIFY(lines);
    QStringList keywords;
    const QStringList fixed{
        QStringLiteral("trab"),        QStringLiteral("lihelp"),       QStringLiteral("diretori"),
        QStringLiteral("diretor2"),    QStringLiteral("chaves"),       QStringLiteral("chaveorv"),
        QStringLiteral("chavedet"),    QStringLiteral("atualiza.bat"), QStringLiteral("atualsec.bat"),
        QStringLiteral("secring.pgp"), QStringLiteral("pubring.pgp"),  QStringLiteral("pgp")};
    for (const QString &line : *lines) {
        QVERIFY(line.startsWith(u'"') && line.endsWith(u'"'));
        const QString keyword = line.mid(1, 6);
        keywords.append(keyword);
        QCOMPARE(line.mid(7, 2), QStringLiteral("  "));
        const QString folder = line.mid(9, line.size() - 10);
        QVERIFY2(win::fs::exists(folder, win::fs::Kind::Folder), qPrintable(folder));
        const QString name = folder.section(u'\\', -1);
        QVERIFY(name.size() <= 8 && !name.contains(u'.'));
        QVERIFY2(!fixed.contains(name, Qt::CaseInsensitive), qPrintable(name));
    }
    keywords.sort();
    QCOMPARE(keywords,
             QStringList({QStringLiteral("chaasc"), QStringLiteral("cripto"), QStringLiteral("decrip")}));
}

void TestInstaller::defaultSourcesFromBuildTree()
{
    // The tests run from the build tree: its own template and pgp come first.
    const tav::InstallSources s = tav::defaultInstallSources();
    QVERIFY(!s.templateFolders.isEmpty() && !s.pgpPrograms.isEmpty());
    QCOMPARE(s.templateFolders.first(),
             qEnvironmentVariable("TAVELIN_SOURCE_DIR") + QStringLiteral("/install/drive_c"));
    QCOMPARE(s.pgpPrograms.first(), qEnvironmentVariable("TAVELIN_BUILD_DIR") + QStringLiteral("/pgp/pgp"));
}

QTEST_MAIN(TestInstaller)
#include "tst_installer.moc"
