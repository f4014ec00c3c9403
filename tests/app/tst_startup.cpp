// The start-up: keyrings hidden, the first run and its two answers on c:\autoexec.bat, the
// help text cut from its file, the folder defaults, and what each reports when a file is
// missing or wrong.
#include "app/startup.h"
#include "platform/paths/winfs.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/windowtest.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using tavtest::TempPrefix;

namespace {

// What the first run adds to c:\autoexec.bat, in this order and with CR LF after each line. The
// expected values below are built from it.
const QByteArray ThreeLines = "set pgppath=c:\\tavelin\r\nset path=c:\\tavelin;%path%\r\nset tz=-3\r\n";
const QByteArray GoodDefaults = "\"cripto  C:\\CRIP\"\r\n\"decrip  C:\\PLAIN\"\r\n\"chaasc  C:\\ASC\"\r\n";

// A prefix as installed, before the first run: c:\tavelin with help and defaults, no trab.
void prepareInstalled(const TempPrefix &prefix)
{
    prefix.write(tav::paths::HelpFile, "*enviar* x*fim*\r\n");
    prefix.write(tav::paths::Defaults, GoodDefaults);
    // The missing trab is the one sign of a first run. The fixture makes the folder, so it has to
    // go again here.
    QVERIFY(QDir(prefix.host(tav::paths::WorkFolder)).removeRecursively());
    QVERIFY(!prefix.exists(tav::paths::WorkFolder));
}

// Takes ints because a value such as 0xE7 does not fit a signed char and would be refused inside
// braces. The cast keeps the low byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

class TestStartup : public tavtest::WindowTest
{
    Q_OBJECT

public:
    // Each test starts with trab in place but without help or defaults files. A call of runStartup
    // therefore asks no first-run question unless prepareInstalled took trab away.
    TestStartup() : WindowTest(tavtest::WorkFolderOnly) {}

private Q_SLOTS:
    void rewriteAutoexec_data();
    void rewriteAutoexec();
    void cutHelpText_data();
    void cutHelpText();

    void firstRunYes_data();
    void firstRunYes();
    void firstRunNo();
    void firstRunYesWithoutAutoexec();
    void firstRunAgainWhenTrabRemoved();
    void hiddenTrabIsNoFirstRun();
    void nextStartAsksNothing();

    void keyringsHiddenAndWritable();
    void missingKeyringsAreSilent();

    void helpText_data();
    void helpText();
    void helpFileMissing();

    void folderDefaultsAtStart_data();
    void folderDefaultsAtStart();
    void folderDefaultsMissing();
};

void TestStartup::rewriteAutoexec_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("expected");

    // An empty file gets the three lines alone, with no blank line before them.
    QTest::newRow("empty") << QByteArray() << ThreeLines;
    QTest::newRow("CR LF lines") << QByteArray("@echo off\r\nprompt $p$g\r\n")
                                 << QByteArray("@echo off\r\nprompt $p$g\r\n") + ThreeLines;
    // The open last line is ended first. Otherwise the first new line would run on from prompt
    // $p$g and neither command would work.
    QTest::newRow("last line without end")
        << QByteArray("@echo off\r\nprompt $p$g") << QByteArray("@echo off\r\nprompt $p$g\r\n") + ThreeLines;
    QTest::newRow("one line, no end") << QByteArray("rem") << QByteArray("rem\r\n") + ThreeLines;
    // Line ends are made uniform over the whole file, not only where the new lines are joined on.
    QTest::newRow("LF alone") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n") + ThreeLines;
    // A final CR counts as half a line end: only the LF is added, giving one CR LF and not CR CR
    // LF.
    QTest::newRow("CR at the very end") << QByteArray("a\r") << QByteArray("a\r\n") + ThreeLines;
    QTest::newRow("empty lines kept")
        << QByteArray("\r\n\r\nx\r\n") << QByteArray("\r\n\r\nx\r\n") + ThreeLines;
    QTest::newRow("lone LF first") << QByteArray("\nx") << QByteArray("\r\nx\r\n") + ThreeLines;
    // cedilla, a tilde and the bytes CP1252 leaves undefined go through untouched
    const QByteArray cp1252 =
        "rem instala" + bytes({0xE7, 0xE3, 0x6F, 0x20, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xFF});
    QTest::newRow("CP1252 bytes") << cp1252 + "\r\n" << cp1252 + "\r\n" + ThreeLines;
    QTest::newRow("CP1252 last line") << cp1252 << cp1252 + "\r\n" + ThreeLines;
    // DOS takes Ctrl-Z as the end of a text file, so lines added after it would not be read. As
    // the last byte it is dropped.
    QTest::newRow("Ctrl-Z end mark") << QByteArray("a\r\n\x1a") << QByteArray("a\r\n") + ThreeLines;
    // The literal is split because the b would otherwise be read as one more digit of the \x1a
    // escape.
    QTest::newRow("Ctrl-Z inside kept") << QByteArray("a\x1a"
                                                      "b\r\n")
                                        << QByteArray("a\x1a"
                                                      "b\r\n") +
                                               ThreeLines;
    // The lengths are given because a QByteArray made from a bare literal ends at the first NUL:
    // three bytes go in, and CR LF makes five.
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QByteArray("a\0b\r\n", 5) + ThreeLines;
    // A first run done again adds only what is not there yet.
    QTest::newRow("already has the lines") << ThreeLines << ThreeLines;
    // Lines are compared without regard to case or to blanks and tabs at their ends. All three are
    // found, so only the missing CR LF at the end is added.
    QTest::newRow("has the lines in other case and spacing")
        << QByteArray("SET PGPPATH=C:\\TAVELIN\r\n  set path=c:\\tavelin;%PATH%\t\r\nSet Tz=-3")
        << QByteArray("SET PGPPATH=C:\\TAVELIN\r\n  set path=c:\\tavelin;%PATH%\t\r\nSet Tz=-3\r\n");
    // The line already there stays at its place, and the other two follow in their usual order.
    QTest::newRow("has one of the lines")
        << QByteArray("@echo off\r\nset tz=-3\r\n")
        << QByteArray("@echo off\r\nset tz=-3\r\nset pgppath=c:\\tavelin\r\nset path=c:\\tavelin;%path%\r\n");
    // The whole line has to match: -30 is not -3, and a line behind rem does not count, so all
    // three are added.
    QTest::newRow("a line that only begins like ours")
        << QByteArray("set tz=-30\r\nrem set pgppath=c:\\tavelin\r\n")
        << QByteArray("set tz=-30\r\nrem set pgppath=c:\\tavelin\r\n") + ThreeLines;
}

void TestStartup::rewriteAutoexec()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, expected);
    QCOMPARE(tav::rewriteAutoexec(old), expected);
}

void TestStartup::cutHelpText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("problem");

    // The problem goes through the table as an int, which needs no registration of the enum with
    // Qt's type system and prints as a number on failure.
    const int none = int(tav::HelpCut::Problem::None);
    const int tooShort = int(tav::HelpCut::Problem::TooShort);
    const int tooBig = int(tav::HelpCut::Problem::TooBig);

    QTest::newRow("ends in CR LF") << QByteArray("*enviar* texto\r\n*fim*\r\n")
                                   << QStringLiteral("*enviar* texto\r\n*fim*") << none;
    // The shortest file without a problem: both bytes are cut off and the text is empty. One byte
    // less is TooShort.
    QTest::newRow("exactly two bytes") << QByteArray("\r\n") << QString() << none;
    // The cut does not look for CR LF; X and Y are lost just the same.
    QTest::newRow("last two bytes go whatever they are")
        << QByteArray("abcXY") << QStringLiteral("abc") << none;
    // 0xE7, 0xE3 and 0x80 are ç, ã and the euro sign in CP1252. The last would come out as a
    // control character if the bytes were read as Latin-1.
    QTest::newRow("CP1252") << bytes({'a', 0xE7, 0xE3, 0x80, '\r', '\n'}) << QStringLiteral("açã€") << none;
    QTest::newRow("empty") << QByteArray() << QString() << tooShort;
    QTest::newRow("one byte") << QByteArray("x") << QString() << tooShort;

    QByteArray limit(32767, 'a');
    // The z stands at the last place that is kept: 32767 bytes less two leave 32765, with indexes
    // 0 to 32764. A cut one byte off would lose it or show an a after it.
    limit[32764] = 'z';
    QTest::newRow("32767 bytes") << limit << QString(32764, u'a') + u'z' << none;
    // Five more bytes make 32772. The file is first cut at 32767 and then loses two bytes as
    // usual, so the text is the same as in the row above and only the problem differs.
    QByteArray over = limit + "bcd\r\n";
    QTest::newRow("32772 bytes: cut at the limit") << over << QString(32764, u'a') + u'z' << tooBig;
    // The first size over the limit, by a single byte.
    QTest::newRow("32768 bytes") << QByteArray(32768, 'q') << QString(32765, u'q') << tooBig;
}

void TestStartup::cutHelpText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(int, problem);
    const tav::HelpCut cut = tav::cutHelpText(file);
    QCOMPARE(cut.text, text);
    QCOMPARE(int(cut.problem), problem);
}

void TestStartup::firstRunYes_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("CR LF lines") << QByteArray("@echo off\r\nprompt $p$g\r\n")
                                 << QByteArray("@echo off\r\nprompt $p$g\r\n") + ThreeLines;
    QTest::newRow("last line without CR LF") << QByteArray("@echo off\r\npath c:\\dos")
                                             << QByteArray("@echo off\r\npath c:\\dos\r\n") + ThreeLines;
    QTest::newRow("empty file") << QByteArray() << ThreeLines;
    const QByteArray accented = "rem configura" + bytes({0xE7, 0xE3, 0x6F}) + "\r\n";
    QTest::newRow("CP1252") << accented << accented + ThreeLines;
}

void TestStartup::firstRunYes()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, expected);
    prepareInstalled(*prefix);
    prefix->write(tav::paths::AutoexecBat, old);
    // An older copy must not stop the first run or survive it: it is replaced by the file as it is
    // now.
    prefix->write(tav::paths::AutoexecCri, "an earlier copy\r\n");

    // Answers are set before the call, because the boxes are answered while runStartup is still
    // running.
    boxes->expectYes();
    tav::runStartup();

    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().at(0).text, tav::FirstRunQuestion);
    QCOMPARE(boxes->boxes().at(0).style, tav::ConfirmStyle);
    QCOMPARE(boxes->boxes().at(0).title, QStringLiteral("Alerta"));
    QVERIFY(boxes->unexpected().isEmpty());

    // The copy must be made before the file is rewritten; in the other order it would already hold
    // the added lines.
    QCOMPARE(prefix->read(tav::paths::AutoexecCri), old);
    QCOMPARE(prefix->read(tav::paths::AutoexecBat), expected);
    QVERIFY(QFileInfo(prefix->host(tav::paths::WorkFolder)).isDir());
    // The rest of the start-up ran after the question.
    QCOMPARE(tav::app().HelpText, QStringLiteral("*enviar* x*fim*"));
    QCOMPARE(tav::app().CryptFolder, QStringLiteral("C:\\CRIP\\"));
}

void TestStartup::firstRunNo()
{
    prepareInstalled(*prefix);
    // The last line is left without CR LF on purpose: even a rewrite that added nothing else would
    // end it and be noticed.
    const QByteArray old = "@echo off\r\nprompt $p$g";
    prefix->write(tav::paths::AutoexecBat, old);

    // The answer No brings up a second box, the one that tells the user to add the lines by hand.
    boxes->expectNo();
    boxes->expectOk();
    tav::runStartup();

    QCOMPARE(boxes->texts(), QStringList({tav::FirstRunQuestion, tav::ManualAutoexecMessage}));
    QCOMPARE(boxes->texts().at(1), QStringLiteral("Você deverá incluir no AUTOEXEC.BAT as linhas contidas no "
                                                  "AUTOEXEC.MOD"));
    QCOMPARE(boxes->boxes().at(1).style, tav::OkStyle);
    QCOMPARE(boxes->boxes().at(1).title, QString());
    QVERIFY(boxes->unexpected().isEmpty());
    QCOMPARE(prefix->read(tav::paths::AutoexecBat), old);
    QVERIFY(!prefix->exists(tav::paths::AutoexecCri));
    // trab is made after No as well, so the question is not asked again at the next start.
    QVERIFY(QFileInfo(prefix->host(tav::paths::WorkFolder)).isDir());
}

void TestStartup::firstRunYesWithoutAutoexec()
{
    prepareInstalled(*prefix);
    // Nothing in the fixture makes this file; the test is worth something only while that holds.
    QVERIFY(!prefix->exists(tav::paths::AutoexecBat));

    boxes->expectYes();
    boxes->expectOk();
    tav::runStartup();

    QCOMPARE(boxes->boxes().size(), 2);
    QVERIFY(boxes->texts().at(1).contains(QStringLiteral("c:\\autoexec.bat não existia")));
    QVERIFY(boxes->unexpected().isEmpty());
    // Yes still leads to a working file: it is made new with the three lines alone. The user is
    // told, and no copy is made as there was nothing to copy.
    QCOMPARE(prefix->read(tav::paths::AutoexecBat), ThreeLines);
    QVERIFY(!prefix->exists(tav::paths::AutoexecCri));
}

void TestStartup::firstRunAgainWhenTrabRemoved()
{
    prepareInstalled(*prefix);
    prefix->write(tav::paths::AutoexecBat, "rem\r\n");
    boxes->expectYes();
    tav::runStartup();
    QVERIFY(boxes->unexpected().isEmpty());
    // Clears the boxes of the first start, so that the list compared below holds those of the
    // second one only.
    boxes->forgetShown();
    QVERIFY(QDir(prefix->host(tav::paths::WorkFolder)).removeRecursively());
    boxes->expectYes();
    tav::runStartup();
    QCOMPARE(boxes->texts(), QStringList{tav::FirstRunQuestion});
    // The copy holds the file as it was; the lines already there are not added again.
    QCOMPARE(prefix->read(tav::paths::AutoexecCri), "rem\r\n" + ThreeLines);
    QCOMPARE(prefix->read(tav::paths::AutoexecBat), "rem\r\n" + ThreeLines);
}

void TestStartup::hiddenTrabIsNoFirstRun()
{
    // Anything named trab, folder or file, hidden or not, means the setup ran already.
    prepareInstalled(*prefix);
    // prepareInstalled took trab away; it is put back so that it can be hidden.
    prefix->makeFolder(tav::paths::WorkFolder);
    QVERIFY(win::fs::setAttributes(tav::paths::WorkFolder, win::fs::Hidden));
    // False means that no first run took place. No answer is scripted, so a question would be
    // noticed.
    QVERIFY(!tav::firstRunSetup());
    QVERIFY(boxes->boxes().isEmpty());

    QVERIFY(QDir(prefix->host(tav::paths::WorkFolder)).removeRecursively());
    // The case differs as well as the kind: a file named TRAB is found under the name trab.
    prefix->write(QStringLiteral("c:\\tavelin\\TRAB"), "a file");
    QVERIFY(!tav::firstRunSetup());
    QVERIFY(boxes->boxes().isEmpty());
}

void TestStartup::nextStartAsksNothing()
{
    prepareInstalled(*prefix);
    prefix->write(tav::paths::AutoexecBat, "rem\r\n");
    // The answer No is the harder case, as autoexec.bat then shows no trace of the first run and
    // only trab can tell the next start.
    boxes->expectNo();
    boxes->expectOk();
    tav::runStartup();
    QVERIFY(boxes->unexpected().isEmpty());
    QCOMPARE(boxes->pending(), 0);
    boxes->forgetShown();
    // Without this, the help text and folder checked below could still be those of the first
    // start.
    tav::resetAppState();
    tav::runStartup();
    QVERIFY2(boxes->boxes().isEmpty(), qPrintable(boxes->texts().join(u'|')));
    QCOMPARE(prefix->read(tav::paths::AutoexecBat), QByteArray("rem\r\n"));
    QCOMPARE(tav::app().HelpText, QStringLiteral("*enviar* x*fim*"));
    QCOMPARE(tav::app().PlainFolder, QStringLiteral("C:\\PLAIN\\"));
}

void TestStartup::keyringsHiddenAndWritable()
{
    prefix->write(tav::paths::SecRing, "secret");
    prefix->write(tav::paths::PubRing, "public");
    // a user made one visible and read-only, the other system and archive
    QVERIFY(win::fs::setAttributes(tav::paths::SecRing, win::fs::ReadOnly));
    QVERIFY(
        win::fs::setAttributes(tav::paths::PubRing, win::fs::System | win::fs::Archive | win::fs::ReadOnly));
    // Makes sure of the starting point. attributes() gives an optional, and -1 stands in for no
    // answer, a value that equals no set of flags.
    QCOMPARE(win::fs::attributes(tav::paths::SecRing).value_or(-1), int(win::fs::ReadOnly));

    tav::hideKeyrings();
    QVERIFY(boxes->boxes().isEmpty());
    for (const QString &ring : {tav::paths::SecRing, tav::paths::PubRing}) {
        // An exact comparison: Hidden is not added to what was there but replaces it, so ReadOnly,
        // System and Archive are gone.
        QCOMPARE(win::fs::attributes(ring).value_or(-1), int(win::fs::Hidden));
        // The file on the host must be writable as well, since that is what a program writing to
        // the keyring meets.
        QVERIFY(QFileInfo(prefix->host(ring)).isWritable());
    }
}

void TestStartup::missingKeyringsAreSilent()
{
    prefix->write(tav::paths::PubRing, "public");
    // A missing secret keyring is neither reported nor made, and it does not keep the other one
    // from being hidden.
    tav::hideKeyrings();
    QVERIFY(boxes->boxes().isEmpty());
    QVERIFY(!prefix->exists(tav::paths::SecRing));
    QCOMPARE(win::fs::attributes(tav::paths::PubRing).value_or(-1), int(win::fs::Hidden));
}

void TestStartup::helpText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // a part of the one message, or empty for none

    QTest::newRow("ends in CR LF") << QByteArray("*x* y*fim*\r\n") << QStringLiteral("*x* y*fim*")
                                   << QString();
    QTest::newRow("two bytes") << QByteArray("\r\n") << QString() << QString();
    // The limit itself is still in order: 32767 bytes less the last two give 32765 characters and
    // no message.
    QTest::newRow("32767 bytes") << QByteArray(32767, 'h') << QString(32765, u'h') << QString();
    // The text is cut at the limit as before, but the message gives the full size of the file, not
    // what was kept.
    QTest::newRow("too big") << QByteArray(40000, 'h') << QString(32765, u'h')
                             << QStringLiteral("40000 bytes");
    QTest::newRow("empty") << QByteArray() << QString() << QStringLiteral("está vazio");
}

void TestStartup::helpText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, message);
    prefix->write(tav::paths::HelpFile, file);
    if (!message.isEmpty())
        boxes->expectOk();
    tav::loadHelpText();
    // Checked in every row: even with a message, the text is set to what could be read, or left
    // empty.
    QCOMPARE(tav::app().HelpText, text);
    QVERIFY(boxes->unexpected().isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(boxes->boxes().size(), 1);
        QVERIFY2(boxes->texts().at(0).contains(message), qPrintable(boxes->texts().at(0)));
        QVERIFY(boxes->texts().at(0).contains(QStringLiteral("c:\\tavelin\\lihelp")));
    }
}

void TestStartup::helpFileMissing()
{
    // The defaults are there, so the one box can only be about the help file, and the folder
    // checked at the end shows that the start-up went on.
    prefix->write(tav::paths::Defaults, GoodDefaults);
    boxes->expectOk();
    tav::runStartup(); // goes on to the defaults after the message
    QCOMPARE(boxes->boxes().size(), 1);
    QVERIFY(boxes->texts().at(0).contains(QStringLiteral("c:\\tavelin\\lihelp")));
    QVERIFY(tav::app().HelpText.isEmpty());
    QCOMPARE(tav::app().KeyCopyFolder, QStringLiteral("C:\\ASC\\"));
}

void TestStartup::folderDefaultsAtStart_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("folders"); // crypt, plain, key copies
    QTest::addColumn<int>("messages");

    QTest::newRow("as installed") << GoodDefaults
                                  << QStringList{QStringLiteral("C:\\CRIP\\"), QStringLiteral("C:\\PLAIN\\"),
                                                 QStringLiteral("C:\\ASC\\")}
                                  << 0;
    // Lines are taken in order and each overwrites the one before with the same keyword. Folders
    // without a line stay empty.
    QTest::newRow("later line wins") << QByteArray("\"cripto  C:\\A\"\r\n\"cripto  C:\\B\"\r\n")
                                     << QStringList{QStringLiteral("C:\\B\\"), QString(), QString()} << 0;
    QTest::newRow("drive root") << QByteArray("\"decrip  C:\"\r\n")
                                << QStringList{QString(), QStringLiteral("C:\\"), QString()} << 0;
    // Blanks around keyword and folder are dropped while the one inside X Y is kept. Keywords are
    // matched by case, so CRIPTO is passed over like an unknown line, without a message.
    QTest::newRow("spaces trimmed, other lines passed over")
        << QByteArray("\"  chaasc   D:\\X Y  \"\r\n\"qualquer coisa\"\r\n\"CRIPTO  C:\\NO\"\r\n")
        << QStringList{QString(), QString(), QStringLiteral("D:\\X Y\\")} << 0;
    // The x and the empty line are both too short. They are counted together in one message, and
    // the line after them is still read.
    QTest::newRow("a line too short")
        << QByteArray("\"cripto  C:\\A\"\r\nx\r\n\r\n\"decrip  C:\\B\"\r\n")
        << QStringList{QStringLiteral("C:\\A\\"), QStringLiteral("C:\\B\\"), QString()} << 1;
    // Unlike the help file, an empty defaults file is no fault: no folder is set and no box comes
    // up.
    QTest::newRow("empty file") << QByteArray() << QStringList{QString(), QString(), QString()} << 0;
}

void TestStartup::folderDefaultsAtStart()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, folders);
    QFETCH(int, messages);
    prefix->write(tav::paths::Defaults, file);
    // Scripts as many answers as the row expects boxes; with 0, a box would count as unexpected.
    boxes->expectOk(messages);
    tav::reportFolderDefaults();
    QCOMPARE(tav::app().CryptFolder, folders.at(0));
    QCOMPARE(tav::app().PlainFolder, folders.at(1));
    QCOMPARE(tav::app().KeyCopyFolder, folders.at(2));
    QCOMPARE(boxes->boxes().size(), messages);
    QVERIFY(boxes->unexpected().isEmpty());
    // The one row with a message has two lines that are too short, hence the 2.
    if (messages)
        QVERIFY(boxes->texts().at(0).contains(QStringLiteral("2 linha(s)")));
}

void TestStartup::folderDefaultsMissing()
{
    // Nothing wrote the defaults file, so the one box has to name it, and the folders stay empty.
    boxes->expectOk();
    tav::reportFolderDefaults();
    QCOMPARE(boxes->boxes().size(), 1);
    QVERIFY(boxes->texts().at(0).contains(QStringLiteral("c:\\tavelin\\diretori")));
    QVERIFY(tav::app().CryptFolder.isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
