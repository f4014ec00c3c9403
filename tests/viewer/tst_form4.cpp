// The file viewer window driven without a mouse: the three kinds of files, the pattern that
// follows the list, "DIR default" and the defaults file, the deletion and its questions,
// drives that cannot be read and kinds whose folder lies on another drive.
#include "viewer/form4.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/folderdefaults.h"
#include "tests/support/controls.h"
#include "tests/support/decryptfirst.h"
#include "tests/support/leftovers.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using tav::Form4;
using tav::PlainFilePattern;

namespace {

const QByteArray kDefaults = "\"cripto  C:\\CRIPTO\"\r\n"
                             "\"decrip  C:\\DADOS\"\r\n"
                             "\"chaasc  C:\\CHAVES\"\r\n";

// The order counts: plainPatternHasSixteenExtensions compares this list with the window's pattern
// item by item. init also creates one file doc.<ext> for each entry, which categories expects to
// see listed.
const QStringList kPlainExtensions = {u"doc"_s, u"txt"_s, u"tex"_s, u"bat"_s, u"xlc"_s, u"html"_s,
                                      u"htm"_s, u"dot"_s, u"ini"_s, u"prg"_s, u"rtf"_s, u"mws"_s,
                                      u"eml"_s, u"msg"_s, u"log"_s, u"wri"_s};

} // namespace

// Each test runs between init, which lays out a fresh simulated C: drive and loads the defaults
// from it, and cleanup, which removes the window before the drive under it. Tests work on the
// window's controls by object name, then compare four things: the controls, the message boxes, the
// files on disk and the shared state in tav::app(). Answers to message boxes are queued in m_msgs
// before the action that raises them. Changes to tav::app() must come before the opening or click
// that reads them.
class TestForm4 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void windowItself();
    void firstOpening();
    void categories_data();
    void categories();
    void plainPatternHasSixteenExtensions();
    void patternKeptAcrossFoldersAndDrives();
    void dirDefault_data();
    void dirDefault();
    void dirDefaultFileFails_data();
    void dirDefaultFileFails();
    void missingCategoryFolder_data();
    void missingCategoryFolder();
    void missingFolderAtOpening();
    void vanishedFolderAtReopening();
    void vanishedFolderNotStored();
    void dirDefaultOutsideCp1252_data();
    void dirDefaultOutsideCp1252();
    void doubleClickOnlyReports();
    void deleta_data();
    void deleta();
    void readOnlyFileNotDeleted();
    void hiddenFilesNeverListed();
    void keyringNeverDeleted_data();
    void keyringNeverDeleted();
    void reopenKeepsCategory();
    void frameCloseStartsAfresh();
    void brokenDrive_data();
    void brokenDrive();
    void brokenDriveAfterDecryption();
    void folderOnAnotherDrive_data();
    void folderOnAnotherDrive();
    void helpTopics_data();
    void helpTopics();

private:
    Form4 *open();
    // Looks the control up afresh on each call, so the accessors below stay right after the window
    // has been destroyed and made again. m_form must be set first.
    template<class T> T *child(const char *name) const { return tavtest::control<T>(m_form.data(), name); }
    win::FileList *File1() const { return child<win::FileList>("File1"); }
    win::DirList *Dir1() const { return child<win::DirList>("Dir1"); }
    win::DriveList *Drive1() const { return child<win::DriveList>("Drive1"); }
    win::CommandButton *button(const QString &name) const
    {
        // The temporary text behind qPrintable lives until the end of this full expression, which
        // is long enough for the lookup.
        return child<win::CommandButton>(qPrintable(name));
    }
    // Which of the three "DIR default" buttons stand visible, by object name.
    QStringList visibleDefaults() const;
    // A second drive, D:, on a folder of its own.
    void addDriveD();
    // Gives the real path behind D:, written with forward slashes for QFile and QDir. addDriveD
    // must have run, because m_driveD is null until then.
    QString hostD(const QString &relative) const { return m_driveD->path() + u'/' + relative; }

    std::unique_ptr<tavtest::TempPrefix> m_prefix;
    std::unique_ptr<tavtest::ScriptedMessages> m_msgs;
    std::unique_ptr<QTemporaryDir> m_driveD;
    // Becomes null by itself when the window is destroyed. open() relies on that to know when a
    // new window is needed, and cleanup can delete it in either case.
    QPointer<Form4> m_form;
};

void TestForm4::init()
{
    m_prefix = std::make_unique<tavtest::TempPrefix>(true);
    m_msgs = std::make_unique<tavtest::ScriptedMessages>();
    m_prefix->write(tav::paths::Defaults, kDefaults);
    // One folder holds files of the three kinds. B.PGP shows that matching ignores case, while
    // nota.txt and copia.asc are what the list must show when another kind is chosen without
    // leaving C:\CRIPTO.
    for (const char *name : {"a.pgp", "B.PGP", "nota.txt", "copia.asc"})
        m_prefix->write(QStringLiteral("C:\\CRIPTO\\") + QLatin1String(name), "x");
    m_prefix->makeFolder(QStringLiteral("C:\\CRIPTO\\SUB"));
    for (const QString &ext : kPlainExtensions)
        m_prefix->write(QStringLiteral("C:\\DADOS\\doc.") + ext, "x");
    // CARTA.DOC belongs to the plain files in spite of its capitals. The others must stay out of
    // that list: f.doc.bak has doc in the middle but ends in bak, and semext has no extension at
    // all.
    for (const char *name : {"CARTA.DOC", "f.pgp", "f.asc", "f.exe", "semext", "f.doc.bak"})
        m_prefix->write(QStringLiteral("C:\\DADOS\\") + QLatin1String(name), "x");
    // outra.pgp must be left out when this folder is listed with *.asc.
    for (const char *name : {"parceiro.asc", "outra.pgp"})
        m_prefix->write(QStringLiteral("C:\\CHAVES\\") + QLatin1String(name), "x");
    // The defaults are loaded after the file is written, so a window made by the test finds its
    // three folders in tav::app(). The next check shows the final backslash being added.
    QVERIFY(tav::LoadFolderDefaults());
    QCOMPARE(tav::app().CryptFolder, QStringLiteral("C:\\CRIPTO\\"));
}

// The order matters. The window goes first, while its drives and the message script still exist,
// and the posted deferred deletions are carried out at once because no event loop is running here.
// Leftovers are collected before the prefix goes and judged last, after both temporary folders
// have been released.
void TestForm4::cleanup()
{
    delete m_form;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const tavtest::Leftovers left = tavtest::takeLeftovers(m_msgs, true);
    m_prefix.reset();
    m_driveD.reset();
    tavtest::verifyNothingLeft(left);
}

// Makes a window when none is alive and otherwise opens the existing one again. A window that was
// merely hidden therefore keeps its chosen kind, while one destroyed by close() is replaced by a
// new one.
Form4 *TestForm4::open()
{
    if (!m_form)
        m_form = new Form4;
    m_form->openFromMenu();
    return m_form;
}

QStringList TestForm4::visibleDefaults() const
{
    QStringList out;
    // isHidden tells whether the button itself was hidden. isVisible would also be false for a
    // shown button in a window not yet opened, and windowItself calls this before any opening.
    for (const char *name : {"Command6", "Command7", "Command8"})
        if (!child<win::CommandButton>(name)->isHidden())
            out.append(QLatin1String(name));
    return out;
}

// A failed check here leaves this helper and not the test that called it. The drive is registered
// with a small letter, and the lists then show it as D:\.
void TestForm4::addDriveD()
{
    m_driveD = std::make_unique<QTemporaryDir>();
    QVERIFY(m_driveD->isValid());
    m_prefix->addDrive(u'd', m_driveD->path());
}

void TestForm4::layout_data()
{
    // Positions and sizes are in twips, converted to pixels in the test before they are compared.
    // The lists have no caption, so their rows carry an empty one that is not checked.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("visible");

    QTest::newRow("Label1") << u"Label1"_s << u"Visualização de Arquivos"_s << QRect(480, 120, 3492, 252)
                            << true;
    QTest::newRow("Command1") << u"Command1"_s << u"Criptografado"_s << QRect(360, 600, 1212, 252) << true;
    QTest::newRow("Command2") << u"Command2"_s << u"Não cripto."_s << QRect(1800, 600, 1092, 252) << true;
    QTest::newRow("Command3") << u"Command3"_s << u"Tipo chave"_s << QRect(3120, 600, 1092, 252) << true;
    // The three "DIR default" buttons stand 360 twips below the kind buttons, with the same left
    // edge and width: Command6 under Command1, Command7 under Command2, Command8 under Command3.
    // They start hidden.
    QTest::newRow("Command6") << u"Command6"_s << u"DIR default"_s << QRect(360, 960, 1212, 252) << false;
    QTest::newRow("Command7") << u"Command7"_s << u"DIR default"_s << QRect(1800, 960, 1092, 252) << false;
    QTest::newRow("Command8") << u"Command8"_s << u"DIR default"_s << QRect(3120, 960, 1092, 252) << false;
    // The file list ends level with the drive list beside it: 1320 + 1968 and 3000 + 288 both give
    // 3288.
    QTest::newRow("File1") << u"File1"_s << QString() << QRect(360, 1320, 1452, 1968) << true;
    QTest::newRow("Dir1") << u"Dir1"_s << QString() << QRect(2040, 1320, 2172, 1536) << true;
    QTest::newRow("Drive1") << u"Drive1"_s << QString() << QRect(2040, 3000, 2172, 288) << true;
    QTest::newRow("Command4") << u"Command4"_s << u"DELETA"_s << QRect(360, 3480, 1452, 252) << true;
    QTest::newRow("Command5") << u"Command5"_s << u"FECHA"_s << QRect(2040, 3480, 2172, 252) << true;
}

void TestForm4::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(bool, visible);

    // The window is created but not opened, so the states compared are those of creation, before a
    // folder or kind is chosen.
    m_form = new Form4;
    QWidget *w = tavtest::control(m_form.data(), name);
    // Geometry is relative to the parent, so the comparison below has its meaning only when the
    // control sits directly on the window.
    QCOMPARE(w->parentWidget(), m_form.data());
    QCOMPARE(w->geometry(), tavtest::pixels(twips));
    QCOMPARE(!w->isHidden(), visible);
    if (auto *b = qobject_cast<win::CommandButton *>(w))
        QCOMPARE(b->caption(), caption);
    else if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), caption);
}

void TestForm4::windowItself()
{
    m_form = new Form4;
    QCOMPARE(m_form->objectName(), QStringLiteral("Form4"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Ver / Deleta arquivo"));
    QVERIFY(m_form->isWindow());
    // This attribute makes close() destroy the window, which frameCloseStartsAfresh depends on.
    QVERIFY(m_form->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!m_form->isVisible()); // the opening shows it, not the creation
    // geometry() leaves the frame out, so this is the size of the inner area.
    QCOMPARE(m_form->geometry().size(), QSize(win::twips(4368), win::twips(3984)));
    QCOMPARE(m_form->palette().color(QPalette::Window), QColor(0, 192, 0));
    QVERIFY(m_form->autoFillBackground());
    const auto *label = child<QLabel>("Label1");
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // Tested as a bit because the alignment may carry a vertical flag as well.
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    QCOMPARE(label->frameShape(), QFrame::Box);
    // The lists keep their own colours: only the window is green.
    QVERIFY(File1()->palette().color(QPalette::Base) != QColor(0, 192, 0));
    // Load: the list on the folder of the directory list, encrypted files, no kind chosen.
    QCOMPARE(m_form->CurrentPattern, QStringLiteral("*.pgp"));
    // The pattern is held twice, in CurrentPattern and in the file list, and both must agree from
    // the start.
    QCOMPARE(File1()->pattern(), QStringLiteral("*.pgp"));
    QCOMPARE(File1()->path(), Dir1()->path());
    QVERIFY(visibleDefaults().isEmpty());
}

void TestForm4::firstOpening()
{
    open();
    QVERIFY(m_form->isVisible());
    QCOMPARE(Dir1()->path(), QStringLiteral("C:\\CRIPTO"));
    QCOMPARE(File1()->path(), QStringLiteral("C:\\CRIPTO"));
    // The order ignores case: by character code the capital B would come before a. SUB is a folder
    // and does not appear.
    QCOMPARE(File1()->files(), (QStringList{u"a.pgp"_s, u"B.PGP"_s}));
    QCOMPARE(Drive1()->drive(), QChar(u'c'));
    QVERIFY(visibleDefaults().isEmpty());
    QVERIFY(m_msgs->boxes().isEmpty());
}

void TestForm4::categories_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("dirDefault");
    QTest::addColumn<QStringList>("files");

    QStringList plain;
    for (const QString &ext : kPlainExtensions)
        plain.append(QStringLiteral("doc.") + ext);
    // With CARTA.DOC the expected list has 17 names. The sort ignores case, as the file list does,
    // which puts CARTA.DOC ahead of the doc.* names.
    plain.append(QStringLiteral("CARTA.DOC"));
    plain.sort(Qt::CaseInsensitive);

    QTest::newRow("Criptografado") << u"Command1"_s << u"C:\\CRIPTO"_s << u"*.pgp"_s << u"Command6"_s
                                   << QStringList{u"a.pgp"_s, u"B.PGP"_s};
    QTest::newRow("Não cripto.") << u"Command2"_s << u"C:\\DADOS"_s << PlainFilePattern << u"Command7"_s
                                 << plain;
    QTest::newRow("Tipo chave") << u"Command3"_s << u"C:\\CHAVES"_s << u"*.asc"_s << u"Command8"_s
                                << QStringList{u"parceiro.asc"_s};
}

void TestForm4::categories()
{
    QFETCH(QString, kind);
    QFETCH(QString, folder);
    QFETCH(QString, pattern);
    QFETCH(QString, dirDefault);
    QFETCH(QStringList, files);

    open();
    // Start from another kind and folder so that every part of the choice must change.
    Dir1()->setPath(QStringLiteral("C:\\CRIPTO\\SUB"));
    // Picks a kind other than the one under test: Command2 when that is Command3, otherwise
    // Command3. Without this, the starting *.pgp pattern would already be right for the first row
    // and the click would prove little.
    button(kind == u"Command3" ? QStringLiteral("Command2") : QStringLiteral("Command3"))->click();
    button(kind)->click();
    QCOMPARE(Dir1()->path(), folder);
    QCOMPARE(File1()->path(), folder);
    QCOMPARE(m_form->CurrentPattern, pattern);
    QCOMPARE(File1()->pattern(), pattern);
    QCOMPARE(File1()->files(), files);
    // Comparing the whole list proves both that the right button appeared and that the one shown
    // for the previous kind went away.
    QCOMPARE(visibleDefaults(), QStringList{dirDefault});
    QVERIFY(m_msgs->boxes().isEmpty());
}

void TestForm4::plainPatternHasSixteenExtensions()
{
    // split keeps empty parts, so a stray semicolon at the end of the pattern would give a
    // seventeenth, empty item and fail the count.
    const QStringList items = PlainFilePattern.split(u';');
    QCOMPARE(items.size(), 16);
    QStringList expected;
    for (const QString &ext : kPlainExtensions)
        expected.append(QStringLiteral("*.") + ext);
    QCOMPARE(items, expected);
}

void TestForm4::patternKeptAcrossFoldersAndDrives()
{
    addDriveD();
    // D: receives one file of the chosen kind and one .pgp that the pattern must hold back, under
    // names not used on C:, so a list left over from C: cannot pass for the right one.
    QFile::copy(m_prefix->host(QStringLiteral("C:\\DADOS\\doc.rtf")), hostD(QStringLiteral("d.rtf")));
    QFile::copy(m_prefix->host(QStringLiteral("C:\\DADOS\\f.pgp")), hostD(QStringLiteral("d.pgp")));
    m_prefix->write(QStringLiteral("C:\\DADOS\\MAIS\\m.txt"), "x");
    m_prefix->write(QStringLiteral("C:\\DADOS\\MAIS\\m.pgp"), "x");

    open();
    button(QStringLiteral("Command2"))->click();
    // Walking into a subfolder must refresh the file list without touching the kind: MAIS also
    // holds m.pgp, which stays out.
    QVERIFY(Dir1()->openEntry(QStringLiteral("MAIS")));
    QCOMPARE(File1()->path(), QStringLiteral("C:\\DADOS\\MAIS"));
    QCOMPARE(File1()->pattern(), PlainFilePattern);
    QCOMPARE(File1()->files(), QStringList{u"m.txt"_s});

    Drive1()->setDrive(u'd');
    // D: has not been visited yet, so the directory list starts at its root. A root keeps its
    // backslash, unlike other folders.
    QCOMPARE(Dir1()->path(), QStringLiteral("D:\\"));
    QCOMPARE(File1()->path(), QStringLiteral("D:\\"));
    QCOMPARE(File1()->files(), QStringList{u"d.rtf"_s});
    QCOMPARE(m_form->CurrentPattern, PlainFilePattern);

    // Back to C: the list returns to the folder it left there.
    Drive1()->setDrive(u'c');
    QCOMPARE(Dir1()->path(), QStringLiteral("C:\\DADOS\\MAIS"));
    QCOMPARE(File1()->files(), QStringList{u"m.txt"_s});
    QCOMPARE(visibleDefaults(), QStringList{u"Command7"_s});
    QVERIFY(m_msgs->boxes().isEmpty());
}

void TestForm4::dirDefault_data()
{
    // defaults is the file before the click and expectedFile the bytes wanted after it. messages
    // holds the texts of the whole run in order, including one raised by the kind button.
    // expectedFolder is the value in memory, with its final backslash.
    QTest::addColumn<QByteArray>("defaults");
    QTest::addColumn<QString>("kindButton");
    QTest::addColumn<QString>("navigateTo");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QByteArray>("expectedFile");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("expectedFolder");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("after navigating")
        << kDefaults << u"Command1"_s << u"C:\\OUTRA\\PGP"_s << u"Command6"_s
        << QByteArray("\"cripto  C:\\OUTRA\\PGP\"\r\n"
                      "\"decrip  C:\\DADOS\"\r\n"
                      "\"chaasc  C:\\CHAVES\"\r\n")
        << QStringList{u"Quando reiniciar o TAVELIN o default será: C:\\OUTRA\\PGP"_s}
        << u"C:\\OUTRA\\PGP\\"_s << u"*.pgp"_s;
    QTest::newRow("drive root") << kDefaults << u"Command2"_s << u"C:\\"_s << u"Command7"_s
                                << QByteArray("\"cripto  C:\\CRIPTO\"\r\n"
                                              "\"decrip  C:\"\r\n"
                                              "\"chaasc  C:\\CHAVES\"\r\n")
                                << QStringList{u"Quando reiniciar o TAVELIN o default será: C:"_s}
                                << u"C:\\"_s << PlainFilePattern;
    // Without a line for the keyword the kind has no folder: the button says so, and
    // "DIR default" then sets the folder in memory alone, silently.
    const QByteArray noKeyCopy = "\"cripto  C:\\CRIPTO\"\r\n"
                                 "\"  outra coisa  \"\r\n"
                                 "\"decrip  C:\\DADOS\"\r\n";
    // The one message comes from choosing the kind, not from "DIR default". The file is still
    // rewritten, and the line with an unknown text loses the spaces inside its quotes: "  outra
    // coisa  " becomes "outra coisa". No chaasc line is added.
    QTest::newRow("keyword with no line") << noKeyCopy << u"Command3"_s << u"C:\\CHAVES"_s << u"Command8"_s
                                          << QByteArray("\"cripto  C:\\CRIPTO\"\r\n"
                                                        "\"outra coisa\"\r\n"
                                                        "\"decrip  C:\\DADOS\"\r\n")
                                          << QStringList{u"Não há pasta default para este tipo de arquivo."_s}
                                          << u"C:\\CHAVES\\"_s << u"*.asc"_s;
}

void TestForm4::dirDefault()
{
    QFETCH(QByteArray, defaults);
    QFETCH(QString, kindButton);
    QFETCH(QString, navigateTo);
    QFETCH(QString, defaultButton);
    QFETCH(QByteArray, expectedFile);
    QFETCH(QStringList, messages);
    QFETCH(QString, expectedFolder);
    QFETCH(QString, pattern);

    m_prefix->write(tav::paths::Defaults, defaults);
    m_prefix->makeFolder(QStringLiteral("C:\\OUTRA\\PGP"));
    // init has already loaded other defaults. They must be dropped before the row's own file is
    // read, or the row without a chaasc line could still have a folder for that kind.
    tav::resetAppState();
    QVERIFY(tav::LoadFolderDefaults());
    // One OK is queued for each expected text, before the window opens, since the box may already
    // come up at the kind button.
    m_msgs->expectOk(int(messages.size()));

    open();
    button(kindButton)->click();
    QVERIFY(Dir1()->setPath(navigateTo));
    const QStringList listed = File1()->files();
    // This is a copy, taken before the click; a reference would follow the change and make the
    // comparisons below meaningless. Further down, now is a reference for the opposite reason.
    const tav::AppState before = tav::app();

    button(defaultButton)->click();

    QCOMPARE(m_msgs->texts(), messages);
    for (const tavtest::Box &b : m_msgs->boxes()) {
        QCOMPARE(b.style, tav::OkStyle);
        QVERIFY(b.title.isEmpty());
    }
    // The defaults file and its working copy must end up with the same bytes, also in the row
    // where the stored folders do not change.
    QCOMPARE(m_prefix->read(tav::paths::Defaults), expectedFile);
    QCOMPARE(m_prefix->read(tav::paths::DefaultsCopy), expectedFile);
    const tav::AppState &now = tav::app();
    // Choose the folder that belongs to the clicked button: Command6 encrypted, Command7 plain,
    // Command8 key copies.
    const QString changed = defaultButton == u"Command6"   ? now.CryptFolder
                            : defaultButton == u"Command7" ? now.PlainFolder
                                                           : now.KeyCopyFolder;
    QCOMPARE(changed, expectedFolder);
    // The other two defaults stay as they were.
    if (defaultButton != u"Command6")
        QCOMPARE(now.CryptFolder, before.CryptFolder);
    if (defaultButton != u"Command7")
        QCOMPARE(now.PlainFolder, before.PlainFolder);
    if (defaultButton != u"Command8")
        QCOMPARE(now.KeyCopyFolder, before.KeyCopyFolder);
    // Nothing else moves: folder, pattern, list, visible button.
    QCOMPARE(Dir1()->path(), navigateTo);
    QCOMPARE(m_form->CurrentPattern, pattern);
    QCOMPARE(File1()->files(), listed);
    QCOMPARE(visibleDefaults(), QStringList{defaultButton});

    // The next start-up reads the same folder back, where the file has a line for it.
    if (m_msgs->texts().first().startsWith(u"Quando")) {
        // Clearing the state first proves that the folder comes from the file and not from what
        // the click left in memory. Two folders are enough in the choice below, because no
        // Command8 row announces a new default.
        tav::resetAppState();
        QVERIFY(tav::LoadFolderDefaults());
        const tav::AppState &again = tav::app();
        QCOMPARE(defaultButton == u"Command6" ? again.CryptFolder : again.PlainFolder, expectedFolder);
    }
}

void TestForm4::dirDefaultFileFails_data()
{
    QTest::addColumn<bool>("missing"); // else the working copy cannot be written
    QTest::newRow("defaults file missing") << true;
    QTest::newRow("working copy cannot be written") << false;
}

// Whatever the cause, a failed save must leave the folder in memory and the defaults file as they
// were. The number of boxes differs: one when the file is missing, two when the copy cannot be
// written.
void TestForm4::dirDefaultFileFails()
{
    QFETCH(bool, missing);
    if (missing) {
        QVERIFY(QFile::remove(m_prefix->host(tav::paths::Defaults)));
    } else {
        // A folder that is not empty where diretor2 should go: nothing can be renamed onto it.
        m_prefix->write(tav::paths::DefaultsCopy + QStringLiteral("\\ocupado"), "x");
        m_msgs->expectOk(); // the announcement comes before the writing
    }
    m_msgs->expectOk();

    open();
    button(QStringLiteral("Command1"))->click();
    QVERIFY(Dir1()->openEntry(QStringLiteral("SUB")));
    button(QStringLiteral("Command6"))->click();

    const QString last = m_msgs->texts().last();
    // The text is compared up to the opening bracket, because what follows is the reason for the
    // failure and differs between the rows.
    QVERIFY2(last.startsWith(QStringLiteral("O default não foi gravado em c:\\tavelin\\diretori (")),
             qPrintable(last));
    QCOMPARE(tav::app().CryptFolder, QStringLiteral("C:\\CRIPTO\\"));
    if (missing) {
        QVERIFY(!m_prefix->exists(tav::paths::Defaults));
        QVERIFY(!m_prefix->exists(tav::paths::DefaultsCopy));
    } else {
        // The original must survive byte for byte when the failure comes at the working copy.
        QCOMPARE(m_prefix->read(tav::paths::Defaults), kDefaults);
    }
    // Still usable: another kind can be chosen and listed.
    button(QStringLiteral("Command3"))->click();
    QCOMPARE(File1()->files(), QStringList{u"parceiro.asc"_s});
}

void TestForm4::missingCategoryFolder_data()
{
    QTest::addColumn<QString>("plainFolder");
    QTest::addColumn<QString>("message");
    // The folder in the message keeps its final backslash, as it stands in tav::app(). The Q: row
    // names a drive that was not set up, and it gets the same wording as a missing folder.
    QTest::newRow("folder gone") << u"C:\\NAOHA\\"_s << u"Pasta não encontrada: C:\\NAOHA\\"_s;
    QTest::newRow("drive unknown") << u"Q:\\DADOS\\"_s << u"Pasta não encontrada: Q:\\DADOS\\"_s;
    QTest::newRow("no default") << u""_s << u"Não há pasta default para este tipo de arquivo."_s;
}

void TestForm4::missingCategoryFolder()
{
    QFETCH(QString, plainFolder);
    QFETCH(QString, message);
    // Changes the folder in memory alone. The file still names C:\DADOS, so the later comparison
    // of the file shows that choosing a kind does not write to it.
    tav::app().PlainFolder = plainFolder;
    const QByteArray defaultsBefore = m_prefix->read(tav::paths::Defaults);

    open();
    // Queued after the opening, because the opening itself uses the encrypted folder, which
    // exists, and must raise no box.
    m_msgs->expectOk();
    button(QStringLiteral("Command2"))->click();
    QCOMPARE(m_msgs->texts(), QStringList{message});
    // The kind is chosen on the folder already shown, so the user can walk to the right one.
    QCOMPARE(Dir1()->path(), QStringLiteral("C:\\CRIPTO"));
    QCOMPARE(File1()->path(), QStringLiteral("C:\\CRIPTO"));
    QCOMPARE(m_form->CurrentPattern, PlainFilePattern);
    QCOMPARE(File1()->files(), QStringList{u"nota.txt"_s});
    QCOMPARE(visibleDefaults(), QStringList{u"Command7"_s});
    QCOMPARE(tav::app().PlainFolder, plainFolder);
    QCOMPARE(m_prefix->read(tav::paths::Defaults), defaultsBefore);

    // ...and mend the default from there.
    QVERIFY(Dir1()->setPath(QStringLiteral("C:\\DADOS")));
    m_msgs->expectOk();
    button(QStringLiteral("Command7"))->click();
    // The folder shown replaces the bad default, in the row with no default as well, and gets its
    // final backslash.
    QCOMPARE(tav::app().PlainFolder, QStringLiteral("C:\\DADOS\\"));
}

void TestForm4::missingFolderAtOpening()
{
    // Removed before the window exists, so the opening has no earlier folder of its own to fall
    // back on.
    QVERIFY(QDir(m_prefix->host(QStringLiteral("C:\\CRIPTO"))).removeRecursively());
    m_msgs->expectOk();
    open();
    QCOMPARE(m_msgs->texts(), QStringList{u"Pasta não encontrada: C:\\CRIPTO\\"_s});
    QVERIFY(m_form->isVisible());
    // Which folder is shown is left open. What must hold is that there is one and that the file
    // list is on the same one.
    const QString shown = Dir1()->path();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(File1()->path(), shown);
    button(QStringLiteral("Command3"))->click();
    QCOMPARE(File1()->files(), QStringList{u"parceiro.asc"_s});
}

void TestForm4::vanishedFolderAtReopening()
{
    open();
    // A kind has to be chosen now, so that Command6 is visible and can be used after the window is
    // opened again.
    button(QStringLiteral("Command1"))->click();
    // FECHA hides the window without destroying it, so its directory list still stands on
    // C:\CRIPTO when that folder is removed.
    button(QStringLiteral("Command5"))->click();
    QVERIFY(QDir(m_prefix->host(QStringLiteral("C:\\CRIPTO"))).removeRecursively());

    m_msgs->expectOk();
    open();
    QCOMPARE(m_msgs->texts(), QStringList{u"Pasta não encontrada: C:\\CRIPTO\\"_s});
    // Not the folder that is gone: the nearest one that exists.
    QCOMPARE(Dir1()->path(), QStringLiteral("C:\\"));
    QCOMPARE(File1()->path(), QStringLiteral("C:\\"));
    QCOMPARE(Drive1()->drive(), QChar(u'c'));

    // "DIR default" can then only store a folder that exists.
    m_msgs->clear();
    m_msgs->expectOk();
    button(QStringLiteral("Command6"))->click();
    QCOMPARE(m_msgs->texts(), QStringList{u"Quando reiniciar o TAVELIN o default será: C:"_s});
    QVERIFY(m_prefix->read(tav::paths::Defaults).startsWith("\"cripto  C:\"\r\n"));
}

void TestForm4::vanishedFolderNotStored()
{
    open();
    button(QStringLiteral("Command1"))->click();
    QVERIFY(Dir1()->openEntry(QStringLiteral("SUB")));
    // The folder disappears while the list is showing it, so the window finds out at the moment of
    // saving.
    QVERIFY(QDir(m_prefix->host(QStringLiteral("C:\\CRIPTO\\SUB"))).removeRecursively());

    m_msgs->expectOk();
    button(QStringLiteral("Command6"))->click();
    // The path has no final backslash here because it comes from the directory list and not from a
    // stored default. The refusal is the one box: no new default is announced first.
    QCOMPARE(m_msgs->texts(), QStringList{u"Pasta não encontrada: C:\\CRIPTO\\SUB"_s});
    QCOMPARE(m_prefix->read(tav::paths::Defaults), kDefaults);
    QVERIFY(!m_prefix->exists(tav::paths::DefaultsCopy));
    QCOMPARE(tav::app().CryptFolder, QStringLiteral("C:\\CRIPTO\\"));
    // After the refusal the list has moved up to the parent, which still exists, and the files
    // shown are those of that folder.
    QCOMPARE(Dir1()->path(), QStringLiteral("C:\\CRIPTO"));
    QCOMPARE(File1()->files(), (QStringList{u"a.pgp"_s, u"B.PGP"_s}));
}

void TestForm4::dirDefaultOutsideCp1252_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("stored");
    // The names in the first two rows have letters that CP1252 lacks. In the third, ç, ã and the
    // euro sign fit and Ł alone does not, so a single character is enough for a refusal. The last
    // row drops the Ł and is stored.
    QTest::newRow("Greek") << u"C:\\Ωmega"_s << false;
    QTest::newRow("Japanese") << u"C:\\DADOS\\文書"_s << false;
    QTest::newRow("one character outside") << u"C:\\Ação€ŁX"_s << false;
    QTest::newRow("CP1252 accents and euro") << u"C:\\Ação€"_s << true;
}

void TestForm4::dirDefaultOutsideCp1252()
{
    QFETCH(QString, folder);
    QFETCH(bool, stored);
    m_prefix->makeFolder(folder);

    open();
    button(QStringLiteral("Command2"))->click();
    QVERIFY(Dir1()->setPath(folder));
    QCOMPARE(Dir1()->path(), folder);
    m_msgs->expectOk();
    button(QStringLiteral("Command7"))->click();

    // One box in both outcomes. An unsuitable name is refused before the new default is announced,
    // unlike the failed working copy in dirDefaultFileFails, where the announcement comes first.
    QCOMPARE(m_msgs->texts().size(), 1);
    const QString text = m_msgs->texts().first();
    if (stored) {
        // The folder is shown with its accents and euro sign intact, and reading the file back
        // below must give the same characters.
        QCOMPARE(text, u"Quando reiniciar o TAVELIN o default será: "_s + folder);
        QCOMPARE(tav::app().PlainFolder, folder + u'\\');
        // The next start finds the same folder.
        tav::resetAppState();
        QVERIFY(tav::LoadFolderDefaults());
        QCOMPARE(tav::app().PlainFolder, folder + u'\\');
        return;
    }
    // The message names the folder as the user sees it, including the characters that cannot be
    // stored; the rest of the reason is not compared.
    QVERIFY2(
        text.startsWith(u"O default não foi gravado em c:\\tavelin\\diretori (o nome da pasta "_s + folder),
        qPrintable(text));
    QCOMPARE(m_prefix->read(tav::paths::Defaults), kDefaults);
    QVERIFY(!m_prefix->exists(tav::paths::DefaultsCopy));
    QCOMPARE(tav::app().PlainFolder, QStringLiteral("C:\\DADOS\\"));
}

void TestForm4::doubleClickOnlyReports()
{
    open();
    m_msgs->expectOk();
    // The name is given in small letters, but the message must carry the spelling of the list,
    // B.PGP. The file has to stay on disk and in the list.
    QVERIFY(File1()->activateFile(QStringLiteral("b.pgp")));
    QCOMPARE(m_msgs->texts(), QStringList{u"Arquivo selecionado B.PGP"_s});
    QCOMPARE(m_msgs->boxes().first().style, tav::OkStyle);
    QVERIFY(m_prefix->exists(QStringLiteral("C:\\CRIPTO\\B.PGP")));
    QCOMPARE(File1()->files(), (QStringList{u"a.pgp"_s, u"B.PGP"_s}));
}

void TestForm4::deleta_data()
{
    QTest::addColumn<QString>("cryptFolder");
    QTest::addColumn<bool>("choose");
    // choose selects alvo.pgp in the list; removeBehind deletes it from the disk after that.
    // answers are the replies in the order of the boxes, and remains tells whether the file should
    // be there at the end.
    QTest::addColumn<bool>("removeBehind");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("remains");

    const QList<int> ok{win::IdOk};
    QTest::newRow("nothing chosen") << u"C:\\CRIPTO\\"_s << false << false << ok
                                    << QStringList{u"Arquivo não selecionado!!!"_s} << true;
    // With the file already gone the user is told so at once, without the question about deleting
    // it.
    QTest::newRow("already gone") << u"C:\\CRIPTO\\"_s << true << true << ok
                                  << QStringList{u"Arquivo já foi deletado"_s} << false;
    // Answering No leads to a second box that confirms the file was kept, hence two answers.
    // Answering Yes, in the rows below, leads to no further box.
    QTest::newRow("answer No") << u"C:\\CRIPTO\\"_s << true << false << QList<int>{win::IdNo, win::IdOk}
                               << QStringList{u"Voce quer DELETAR o arquivo: C:\\CRIPTO\\alvo.pgp"_s,
                                              u"Arquivo não deletado."_s}
                               << true;
    QTest::newRow("answer Yes") << u"C:\\CRIPTO\\"_s << true << false << QList<int>{win::IdYes}
                                << QStringList{u"Voce quer DELETAR o arquivo: C:\\CRIPTO\\alvo.pgp"_s}
                                << false;
    // At a root the folder already ends in a backslash, so joining it to the name must not double
    // it: C:\alvo.pgp.
    QTest::newRow("answer Yes at a drive root")
        << u"C:\\"_s << true << false << QList<int>{win::IdYes}
        << QStringList{u"Voce quer DELETAR o arquivo: C:\\alvo.pgp"_s} << false;
}

void TestForm4::deleta()
{
    QFETCH(QString, cryptFolder);
    QFETCH(bool, choose);
    QFETCH(bool, removeBehind);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, texts);
    QFETCH(bool, remains);

    const QString target = cryptFolder + QStringLiteral("alvo.pgp");
    const QString other = cryptFolder + QStringLiteral("outro.pgp");
    m_prefix->write(target, "alvo");
    m_prefix->write(other, "outro");
    // Set before the opening, which takes the folder to show from here.
    tav::app().CryptFolder = cryptFolder;

    open();
    QVERIFY(File1()->files().contains(QStringLiteral("alvo.pgp")));
    if (choose) {
        File1()->setFileName(QStringLiteral("alvo.pgp"));
        QCOMPARE(File1()->fileName(), QStringLiteral("alvo.pgp"));
    }
    // Done after the choice, so the list still holds a name whose file no longer exists when
    // DELETA is pressed.
    if (removeBehind)
        QVERIFY(QFile::remove(m_prefix->host(target))); // another program got there first
    for (int a : answers)
        m_msgs->expect(a);

    button(QStringLiteral("Command4"))->click();

    QCOMPARE(m_msgs->texts(), texts);
    for (const tavtest::Box &b : m_msgs->boxes()) {
        // The boxes are told apart by their text: the question has its own style and the title
        // Alerta, while the others are plain notices without a title.
        if (b.text.startsWith(u"Voce quer")) {
            QCOMPARE(b.style, tav::ConfirmStyle);
            QCOMPARE(b.title, QStringLiteral("Alerta"));
        } else {
            QCOMPARE(b.style, tav::OkStyle);
            QVERIFY(b.title.isEmpty());
        }
    }
    QCOMPARE(m_prefix->exists(target), remains);
    // The neighbour must keep its contents, so deleting by pattern or emptying the folder would be
    // caught.
    QCOMPARE(m_prefix->read(other), QByteArray("outro"));
    // When the file vanished behind the window's back, the test leaves open whether the list still
    // shows it.
    if (!removeBehind)
        QCOMPARE(File1()->files().contains(QStringLiteral("alvo.pgp")), remains);
    QVERIFY(File1()->files().contains(QStringLiteral("outro.pgp")));
}

void TestForm4::readOnlyFileNotDeleted()
{
    const QString target = QStringLiteral("C:\\CRIPTO\\a.pgp");
    // The attribute is set through the win::fs layer before the window opens. It does not hide the
    // file from the list, so the file can still be chosen.
    QVERIFY(win::fs::setAttributes(target, win::fs::ReadOnly));
    open();
    File1()->setFileName(QStringLiteral("a.pgp"));
    // Two boxes are expected: the question is asked as usual, and the failure comes after the user
    // has said Yes.
    m_msgs->expectYes();
    m_msgs->expectOk();
    button(QStringLiteral("Command4"))->click();

    QCOMPARE(m_msgs->texts().size(), 2);
    QCOMPARE(m_msgs->texts().first(), QStringLiteral("Voce quer DELETAR o arquivo: C:\\CRIPTO\\a.pgp"));
    const QString failure = m_msgs->texts().last();
    QVERIFY2(failure.startsWith(QStringLiteral("O arquivo não pôde ser deletado: C:\\CRIPTO\\a.pgp (")),
             qPrintable(failure));
    QCOMPARE(m_msgs->boxes().last().style, tav::OkStyle);
    QVERIFY(m_prefix->exists(target));
    // A failed deletion must not take the name out of the list while the file is still on disk.
    QCOMPARE(File1()->files(), (QStringList{u"a.pgp"_s, u"B.PGP"_s}));

    // The window goes on working: another file is deleted as usual.
    m_msgs->clear();
    File1()->setFileName(QStringLiteral("B.PGP"));
    m_msgs->expectYes();
    button(QStringLiteral("Command4"))->click();
    QCOMPARE(m_msgs->texts().size(), 1);
    QCOMPARE(File1()->files(), QStringList{u"a.pgp"_s});
}

void TestForm4::hiddenFilesNeverListed()
{
    // Five .pgp files stand in the folder, and four must stay out of the list: two marked hidden,
    // one marked system and one whose name starts with a dot.
    m_prefix->write(tav::paths::SecRing, "s");
    m_prefix->write(tav::paths::PubRing, "p");
    m_prefix->write(QStringLiteral("c:\\tavelin\\sistema.pgp"), "y");
    m_prefix->write(QStringLiteral("c:\\tavelin\\.oculto.pgp"), "o");
    m_prefix->write(QStringLiteral("c:\\tavelin\\visivel.pgp"), "v");
    for (const QString &f : {tav::paths::SecRing, tav::paths::PubRing}) {
        // Where the host cannot keep these attributes the test is skipped with the reason, since
        // the list would have nothing to go by.
        const win::Status s = win::fs::setAttributes(f, win::fs::Hidden);
        if (!s)
            QSKIP(qPrintable(QStringLiteral("attributes not kept here: ") + s.error));
    }
    QVERIFY(win::fs::setAttributes(QStringLiteral("c:\\tavelin\\sistema.pgp"), win::fs::System));
    tav::app().CryptFolder = QStringLiteral("c:\\tavelin\\");

    open();
    QCOMPARE(File1()->files(), QStringList{u"visivel.pgp"_s});
    // The name is not in the list, so asking for it selects nothing and DELETA answers as if no
    // file had been chosen. The secret keyring stays on disk.
    File1()->setFileName(QStringLiteral("secring.pgp"));
    m_msgs->expectOk();
    button(QStringLiteral("Command4"))->click();
    QCOMPARE(m_msgs->texts(), QStringList{u"Arquivo não selecionado!!!"_s});
    QVERIFY(m_prefix->exists(tav::paths::SecRing));
}

void TestForm4::keyringNeverDeleted_data()
{
    QTest::addColumn<QString>("cryptFolder");
    QTest::addColumn<QString>("name");
    // GnuPG rewrote the keyring during the session and the hidden mark went with the old file.
    QTest::newRow("pubring.pgp") << u"c:\\tavelin\\"_s << u"pubring.pgp"_s;
    QTest::newRow("secring.pgp") << u"c:\\tavelin\\"_s << u"secring.pgp"_s;
    // K: leads to the same real folder as the install folder, so K:\pubring.pgp is the keyring
    // under another path. Comparing the text of the paths would not recognise it.
    QTest::newRow("through another drive") << u"K:\\"_s << u"pubring.pgp"_s;
}

void TestForm4::keyringNeverDeleted()
{
    QFETCH(QString, cryptFolder);
    QFETCH(QString, name);
    // The keyrings are written without the hidden mark, so they do appear in the list and the
    // protection has to act at the deletion itself.
    m_prefix->write(tav::paths::SecRing, "s");
    m_prefix->write(tav::paths::PubRing, "p");
    m_prefix->write(QStringLiteral("c:\\tavelin\\visivel.pgp"), "v");
    m_prefix->addDrive(u'k', m_prefix->host(tav::paths::InstallFolder));
    tav::app().CryptFolder = cryptFolder;

    open();
    QVERIFY(File1()->files().contains(name));
    File1()->setFileName(name);
    // One box and no question: the refusal comes before the user is asked to confirm.
    m_msgs->expectOk();
    button(QStringLiteral("Command4"))->click();

    // PathSep is shared state that depends on the folder, so it has to be set for this path before
    // it is read on the next line. The path in the message is the one of the drive shown, K:
    // included.
    tav::SetPathSeparator(Dir1()->path());
    const QString target = Dir1()->path() + tav::app().PathSep + name;
    QCOMPARE(m_msgs->texts(),
             QStringList{u"O arquivo "_s + target +
                         u" é um chaveiro do programa de criptografia: não pode ser deletado."_s});
    QCOMPARE(m_msgs->boxes().first().style, tav::OkStyle);
    QVERIFY(m_prefix->exists(tav::paths::SecRing));
    QVERIFY(m_prefix->exists(tav::paths::PubRing));
    QVERIFY(File1()->files().contains(name));

    // Any other file of the folder is deleted as before.
    m_msgs->clear();
    File1()->setFileName(QStringLiteral("visivel.pgp"));
    m_msgs->expectYes();
    button(QStringLiteral("Command4"))->click();
    QVERIFY(!m_prefix->exists(QStringLiteral("c:\\tavelin\\visivel.pgp")));
    QVERIFY(m_prefix->exists(tav::paths::PubRing));
}

void TestForm4::reopenKeepsCategory()
{
    open();
    button(QStringLiteral("Command3"))->click();
    QCOMPARE(Dir1()->path(), QStringLiteral("C:\\CHAVES"));
    button(QStringLiteral("Command5"))->click();
    QVERIFY(!m_form->isVisible());
    // Guards against a window destroyed and made anew: this pointer would then be null and could
    // not equal the new window below.
    QPointer<Form4> same = m_form;

    open();
    QCOMPARE(m_form.data(), same.data());
    QVERIFY(m_form->isVisible());
    // Opening again returns to the encrypted files' folder but keeps the chosen kind. The *.asc
    // pattern therefore applies to C:\CRIPTO and finds copia.asc, not the files of C:\CHAVES.
    QCOMPARE(Dir1()->path(), QStringLiteral("C:\\CRIPTO"));
    QCOMPARE(m_form->CurrentPattern, QStringLiteral("*.asc"));
    QCOMPARE(File1()->files(), QStringList{u"copia.asc"_s});
    QCOMPARE(visibleDefaults(), QStringList{u"Command8"_s});

    // The visible "DIR default" now stores the folder shown as the key copies' default.
    m_msgs->expectOk();
    button(QStringLiteral("Command8"))->click();
    QCOMPARE(m_msgs->texts(), QStringList{u"Quando reiniciar o TAVELIN o default será: C:\\CRIPTO"_s});
    // The button saves for the kind it belongs to, whatever folder is on show. Both defaults now
    // hold C:\CRIPTO\, the second one because it was not touched.
    QCOMPARE(tav::app().KeyCopyFolder, QStringLiteral("C:\\CRIPTO\\"));
    QCOMPARE(tav::app().CryptFolder, QStringLiteral("C:\\CRIPTO\\"));
}

void TestForm4::frameCloseStartsAfresh()
{
    open();
    button(QStringLiteral("Command2"))->click();
    QVERIFY(m_form->close());
    // close() only posts the deletion. Without an event loop at this point it has to be carried
    // out here, or m_form would still be set and open() would reuse the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_form.isNull());

    open();
    QCOMPARE(m_form->CurrentPattern, QStringLiteral("*.pgp"));
    QVERIFY(visibleDefaults().isEmpty());
    QCOMPARE(File1()->files(), (QStringList{u"a.pgp"_s, u"B.PGP"_s}));
}

void TestForm4::brokenDrive_data()
{
    QTest::addColumn<bool>("onD");
    QTest::newRow("from C:") << false;
    // Another list of the program has meanwhile moved D:'s own folder: going back to D:
    // must not pull this list there.
    QTest::newRow("from D:, its folder moved elsewhere") << true;
}

void TestForm4::brokenDrive()
{
    QFETCH(bool, onD);
    // E: points at a folder that is not created, which makes the drive unreadable. Its last part,
    // sem_midia, is the label that appears in the message.
    m_prefix->addDrive(u'e', m_prefix->root() + u"/sem_midia"_s);
    QString folder = u"C:\\CRIPTO"_s;
    QStringList files{u"a.pgp"_s, u"B.PGP"_s};
    open();
    if (onD) {
        addDriveD();
        QDir().mkpath(hostD(u"OUTRA"_s));
        QDir().mkpath(hostD(u"DOCS"_s));
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(hostD(u"DOCS/x.txt"_s)).open(QIODevice::WriteOnly);
        tav::app().PlainFolder = u"D:\\DOCS\\"_s;
        button(u"Command2"_s)->click();
        folder = u"D:\\DOCS"_s;
        files = QStringList{u"x.txt"_s};
        // Changes the folder that D: itself remembers while this window's list stays on D:\DOCS.
        // If the return from E: used the remembered folder, the list would jump to D:\OUTRA.
        QVERIFY(win::Drives::setDriveFolder(u"D:\\OUTRA"_s));
    }
    const QChar drive = folder[0].toLower();
    QCOMPARE(Drive1()->drive(), drive);
    // The spy starts after the preparation, so it counts moves caused by the attempt on E: alone.
    // With none counted, the list did not even leave its folder and come back.
    QSignalSpy moves(Dir1(), &win::DirList::change);
    m_msgs->expectOk();
    Drive1()->setDrive(u'e');

    QCOMPARE(m_msgs->texts(), QStringList{u"Erro lendo unidade   e: [sem_midia]"_s});
    QCOMPARE(m_msgs->boxes().first().style, tav::OkStyle);
    // The drive list returns to the letter it had, and its text must follow, so that it does not
    // go on naming E:.
    QCOMPARE(Drive1()->drive(), drive);
    QVERIFY(Drive1()->driveText().startsWith(QString(drive) + u':'));
    QCOMPARE(Dir1()->path(), folder);
    QCOMPARE(File1()->path(), folder);
    QCOMPARE(File1()->files(), files);
    QCOMPARE(moves.count(), 0);
}

// A decryption leaves drive C's own folder on the plain-files folder: a drive that cannot be
// read afterwards leaves the list on the folder it showed.
void TestForm4::brokenDriveAfterDecryption()
{
    m_prefix->addDrive(u'e', m_prefix->root() + u"/sem_midia"_s);
    open();
    // The plain file lands in C:\DADOS while this window still shows C:\CRIPTO, so the folder
    // remembered for C: and the folder on show are now different.
    QVERIFY(tavtest::decryptOnce(u"C:\\CRIPTO"_s, u"a.pgp"_s, u"a.doc"_s));
    QVERIFY(m_prefix->exists(u"C:\\DADOS\\a.doc"_s));
    QSignalSpy moves(Dir1(), &win::DirList::change);
    m_msgs->expectOk();
    Drive1()->setDrive(u'e');

    QCOMPARE(m_msgs->texts(), QStringList{u"Erro lendo unidade   e: [sem_midia]"_s});
    QCOMPARE(Drive1()->drive(), QChar(u'c'));
    QCOMPARE(Dir1()->path(), u"C:\\CRIPTO"_s);
    QCOMPARE(File1()->files(), (QStringList{u"a.pgp"_s, u"B.PGP"_s}));
    QCOMPARE(moves.count(), 0);
}

void TestForm4::folderOnAnotherDrive_data()
{
    QTest::addColumn<bool>("byOpening"); // else by the kind's button
    QTest::newRow("kind button") << false;
    QTest::newRow("opening") << true;
}

void TestForm4::folderOnAnotherDrive()
{
    QFETCH(bool, byOpening);
    addDriveD();
    QDir().mkpath(hostD(QStringLiteral("OUTRA")));
    QDir().mkpath(hostD(QStringLiteral("DOCS/2024")));
    // The folder gets a file for each way in: the opening lists *.pgp and finds x.pgp, the kind
    // button lists the plain files and finds x.txt.
    QFile(hostD(QStringLiteral("DOCS/2024/x.pgp"))).open(QIODevice::WriteOnly);
    QFile(hostD(QStringLiteral("DOCS/2024/x.txt"))).open(QIODevice::WriteOnly);

    open();
    // Leave D: standing on another folder first, then come back to C:.
    Drive1()->setDrive(u'd');
    QVERIFY(Dir1()->openEntry(QStringLiteral("OUTRA")));
    Drive1()->setDrive(u'c');
    QCOMPARE(Dir1()->path(), QStringLiteral("C:\\CRIPTO"));

    // Created after the walk through D: and back, so those moves are not counted.
    QSignalSpy moves(Dir1(), &win::DirList::change);
    if (byOpening) {
        tav::app().CryptFolder = QStringLiteral("D:\\DOCS\\2024\\");
        // The window is already open; opening it again sends it to the encrypted files' folder,
        // which has just been set on D:.
        open();
    } else {
        tav::app().PlainFolder = QStringLiteral("D:\\DOCS\\2024\\");
        button(QStringLiteral("Command2"))->click();
    }
    QCOMPARE(Dir1()->path(), QStringLiteral("D:\\DOCS\\2024"));
    QCOMPARE(Drive1()->drive(), QChar(u'd'));
    QCOMPARE(File1()->path(), QStringLiteral("D:\\DOCS\\2024"));
    QCOMPARE(File1()->files(), QStringList{byOpening ? u"x.pgp"_s : u"x.txt"_s});
    QCOMPARE(moves.count(), 1); // one move, never pulled back to D:\OUTRA
    QVERIFY(m_msgs->boxes().isEmpty());
}

void TestForm4::helpTopics_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::newRow("Criptografado") << u"Command1"_s << u"*vcrip*"_s;
    QTest::newRow("Não cripto.") << u"Command2"_s << u"*vdecrip*"_s;
    QTest::newRow("Tipo chave") << u"Command3"_s << u"*vchave*"_s;
}

void TestForm4::helpTopics()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    open();
    QSignalSpy spy(m_form.data(), &Form4::helpRequested);
    // The signal is raised directly in place of a real mouse movement, which keeps the test
    // independent of the pointer.
    Q_EMIT button(kind)->mouseMoved();
    QCOMPARE(spy.count(), 1);
    // The topic key is the first argument of the first signal recorded.
    QCOMPARE(spy.first().first().toString(), key);
    // The other buttons have no topic.
    for (const char *name : {"Command4", "Command5", "Command6", "Command7", "Command8"})
        Q_EMIT child<win::CommandButton>(name)->mouseMoved();
    // Still the one signal from the kind button, so passing over the five others asked for no
    // help.
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestForm4)
#include "tst_form4.moc"
