// The folder defaults file: subdireto's rewrite on a table of files (the form written back,
// the message for each replaced line, diretor2 left equal to diretori), then the reader of the
// next start-up on what it wrote; SetPathSeparator.
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/folderdefaults.h"
#include "tests/support/windowtest.h"
#include "viewer/form4.h"

#include <QFile>
#include <QTest>

using tavtest::TempPrefix;

namespace {
const QString Announce = QStringLiteral("Quando reiniciar o TAVELIN o default será: ");
}

// The storing tests compare the files under the fixture's prefix, the path handed back and the
// boxes shown; the separator test needs only the app state.
class TestFolderDefaults : public tavtest::WindowTest
{
    Q_OBJECT

public:
    // subdiretoWithoutFile relies on a start without a defaults file; the other storing tests
    // write their own before the call.
    TestFolderDefaults() : WindowTest(tavtest::WorkFolderOnly) {}

private Q_SLOTS:
    void subdireto_data();
    void subdireto();
    void subdiretoWithoutFile();
    void rewriteKeepsOldFileOnFailure();
    void setPathSeparator_data();
    void setPathSeparator();
};

// The bytes in "after" are expected in diretori and diretor2 alike. "reread" stays empty where the
// rewrite leaves no line with a folder for the keyword.
void TestFolderDefaults::subdireto_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stored"); // xpath on return
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("reread"); // the folder the next start-up reads for the keyword

    const QByteArray installed = "\"cripto  C:\\tavelin\\cripto\"\r\n\"decrip  C:\\tavelin\\decrip\"\r\n"
                                 "\"chaasc  C:\\tavelin\\chaasc\"\r\n";

    QTest::newRow("a folder") << installed << tav::CryptKeyword << QStringLiteral("C:\\DADOS\\PGP")
                              << QStringLiteral("C:\\DADOS\\PGP")
                              << QByteArray(
                                     "\"cripto  C:\\DADOS\\PGP\"\r\n\"decrip  C:\\tavelin\\decrip\"\r\n"
                                     "\"chaasc  C:\\tavelin\\chaasc\"\r\n")
                              << 1 << QStringLiteral("C:\\DADOS\\PGP\\");
    QTest::newRow("drive root stored as C:")
        << installed << tav::PlainKeyword << QStringLiteral("C:\\") << QStringLiteral("C:")
        << QByteArray(
               "\"cripto  C:\\tavelin\\cripto\"\r\n\"decrip  C:\"\r\n\"chaasc  C:\\tavelin\\chaasc\"\r\n")
        << 1 << QStringLiteral("C:\\");
    QTest::newRow("two lines, both replaced, two messages")
        << QByteArray("\"chaasc  C:\\A\"\r\n\"cripto  C:\\X\"\r\n\"chaasc  C:\\B\"\r\n")
        << tav::KeyCopyKeyword << QStringLiteral("D:\\COPIAS") << QStringLiteral("D:\\COPIAS")
        << QByteArray("\"chaasc  D:\\COPIAS\"\r\n\"cripto  C:\\X\"\r\n\"chaasc  D:\\COPIAS\"\r\n") << 2
        << QStringLiteral("D:\\COPIAS\\");
    // A missing line is not added and is no failure: the call still returns true and hands back
    // the path, but the next start-up finds no folder for decrip.
    QTest::newRow("keyword without a line: no message, lines as they were")
        << QByteArray("\"cripto  C:\\X\"\r\n") << tav::PlainKeyword << QStringLiteral("C:\\NOVO")
        << QStringLiteral("C:\\NOVO") << QByteArray("\"cripto  C:\\X\"\r\n") << 0 << QString();
    // Blanks just inside the quotes go from each line, replaced or not, and a blank before the
    // keyword does not keep " cripto" from matching.
    QTest::newRow("other line written back trimmed")
        << QByteArray("\"   outra coisa  \"\r\n\" cripto  C:\\X \"\r\n") << tav::CryptKeyword
        << QStringLiteral("C:\\Y") << QStringLiteral("C:\\Y")
        << QByteArray("\"outra coisa\"\r\n\"cripto  C:\\Y\"\r\n") << 1 << QStringLiteral("C:\\Y\\");
    // With no path after it, the keyword does not count as its line: nothing is replaced or
    // announced, and the reader gets no folder from it.
    QTest::newRow("keyword alone is written back as read")
        << QByteArray("\"cripto\"\r\n") << tav::CryptKeyword << QStringLiteral("C:\\Y")
        << QStringLiteral("C:\\Y") << QByteArray("\"cripto\"\r\n") << 0 << QString();
    QTest::newRow("last line without CR LF")
        << QByteArray("\"decrip  C:\\P\"") << tav::PlainKeyword << QStringLiteral("C:\\Q")
        << QStringLiteral("C:\\Q") << QByteArray("\"decrip  C:\\Q\"\r\n") << 1 << QStringLiteral("C:\\Q\\");
    // The file holds one byte per letter: Ç is C7 and Ã is C3. The O after \xc3 is no hex digit,
    // so it ends the escape and stands for itself.
    QTest::newRow("CP1252 folder") << installed << tav::CryptKeyword << QStringLiteral("C:\\AÇÃO")
                                   << QStringLiteral("C:\\AÇÃO")
                                   << QByteArray(
                                          "\"cripto  C:\\A\xc7\xc3O\"\r\n\"decrip  C:\\tavelin\\decrip\"\r\n"
                                          "\"chaasc  C:\\tavelin\\chaasc\"\r\n")
                                   << 1 << QStringLiteral("C:\\AÇÃO\\");
}

void TestFolderDefaults::subdireto()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, keyword);
    QFETCH(QString, path);
    QFETCH(QString, stored);
    QFETCH(QByteArray, after);
    QFETCH(int, messages);
    QFETCH(QString, reread);

    prefix->write(tav::paths::Defaults, before);
    // Set before the call, because the boxes come up while storeFolderDefault runs.
    boxes->expectOk(messages);

    // A copy, since storeFolderDefault writes the stored form back into its argument.
    QString xpath = path;
    QVERIFY(tav::storeFolderDefault(keyword, xpath));
    QCOMPARE(xpath, stored);
    QCOMPARE(prefix->read(tav::paths::Defaults), after);
    QCOMPARE(prefix->read(tav::paths::DefaultsCopy), after);
    // Parentheses make a list of that many equal texts: two for the row with two chaasc lines, an
    // empty list for 0.
    QCOMPARE(boxes->texts(), QStringList(messages, Announce + stored));
    for (const auto &box : boxes->boxes()) {
        QCOMPARE(box.style, tav::OkStyle);
        QCOMPARE(box.title, QString());
    }
    QVERIFY(boxes->unexpected().isEmpty());

    // What the next start-up makes of the file.
    tav::resetAppState();
    // The state was just reset, so a folder found below can only come from the file. Loading
    // succeeds even when the keyword has no line.
    QVERIFY(tav::LoadFolderDefaults());
    const tav::AppState &s = tav::app();
    // Whatever is neither cripto nor decrip falls to KeyCopyFolder; a further keyword in the table
    // would need its own branch here.
    const QString folder = keyword == tav::CryptKeyword   ? s.CryptFolder
                           : keyword == tav::PlainKeyword ? s.PlainFolder
                                                          : s.KeyCopyFolder;
    QCOMPARE(folder, reread);
}

void TestFolderDefaults::subdiretoWithoutFile()
{
    QString xpath = QStringLiteral("C:\\X\\");
    QVERIFY(!tav::storeFolderDefault(tav::CryptKeyword, xpath));
    QCOMPARE(xpath, QStringLiteral("C:\\X"));
    QVERIFY(boxes->boxes().isEmpty());
    QVERIFY(!prefix->exists(tav::paths::Defaults));
}

void TestFolderDefaults::rewriteKeepsOldFileOnFailure()
{
    // diretor2 cannot be written (a folder stands in its place): diretori keeps every default.
    const QByteArray before = "\"cripto  C:\\X\"\r\n";
    prefix->write(tav::paths::Defaults, before);
    prefix->makeFolder(tav::paths::DefaultsCopy);
    boxes->expectOk();
    QString xpath = QStringLiteral("C:\\Y");
    QVERIFY(!tav::storeFolderDefault(tav::CryptKeyword, xpath));
    // If diretori were replaced before diretor2 is known to be written, it would hold C:\Y by now.
    QCOMPARE(prefix->read(tav::paths::Defaults), before);
}

// The separator is what must stand between folder and file name to give exactly one backslash:
// none after C:\DADOS\, one after C:\DADOS. An empty folder gets one too.
void TestFolderDefaults::setPathSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("separator");
    QTest::newRow("drive root") << QStringLiteral("C:\\") << QString();
    QTest::newRow("default folder") << QStringLiteral("C:\\DADOS\\") << QString();
    QTest::newRow("list path") << QStringLiteral("C:\\DADOS") << QStringLiteral("\\");
    QTest::newRow("empty") << QString() << QStringLiteral("\\");
}

void TestFolderDefaults::setPathSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, separator);
    // A value that no row expects, so the test fails if SetPathSeparator leaves the old one
    // standing.
    tav::app().PathSep = QStringLiteral("unchanged?");
    tav::SetPathSeparator(folder);
    QCOMPARE(tav::app().PathSep, separator);
}

QTEST_MAIN(TestFolderDefaults)
#include "tst_folderdefaults.moc"
