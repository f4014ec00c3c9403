// The decryption window against the fake tool, which writes the plain file it is told into its
// current folder: the name test, the work folder, the search for the plain file, the
// overwrite question, rename mode and "Confirma", the layout, and the failures the window
// reports itself.
#include "decrypt/form2.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "tests/support/controls.h"
#include "tests/support/fakepgplog.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// In these tests this is the first box whenever the tool gets started. A list holding it alone
// therefore also proves that no overwrite question and no failure followed, while a refusal made
// beforehand shows its own text in its place.
const QString kWillCheck = u"Vou verificar se o arquivo já existe decriptografado"_s;
const QString kKeyProblem =
    u"Houve um problema de chaves. É possível que você não tenha a chave privada necessária "
    u"para abrir este arquivo ou você desistiu da operação. Verifique e repita a operação."_s;
// The CR LF line ends matter: the tests compare bytes, so a copy that translated line ends on the
// way would fail.
const QByteArray kPlain = "plain text\r\nsecond line\r\n";

// Expected text of the overwrite question. `target` is the full path with the name spelled as the
// window was given it, so typing CARTA.DOC asks about C:\PLANO\CARTA.DOC even when the file on
// disk is carta.doc.
QString question(const QString &target)
{
    return u"Já existe um arquivo decriptografado: "_s + target + u" ele será sobreposto. CONTINUA?"_s;
}

// What the fake tool writes on -p, in the folder it runs in.
void toolWrites(const QString &name, const QByteArray &content = kPlain)
{
    // The settings travel as environment variables, which the tool's process inherits. They
    // outlive the test that set them, which is why init() clears them before the next one.
    qputenv("FAKEPGP_PLAIN_NAME", name.toUtf8());
    qputenv("FAKEPGP_PLAIN_CONTENT", content);
}

// Hidden names are included, so a leftover such as .oculto or a temporary file starting with a dot
// cannot slip past a comparison. A folder that does not exist also gives an empty list, so an
// empty result alone does not prove the folder is there.
QStringList hostEntries(const QString &hostFolder)
{
    return QDir(hostFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Resolves symbolic links, so that two spellings of one folder compare equal. The result is empty
// when the path does not exist.
QString canonical(const QString &hostPath)
{
    return QFileInfo(hostPath).canonicalFilePath();
}

// One program start as the main menu leaves it: the installation folder with the fake tool,
// visible windows through the fake terminal, the two folders the window works between.
struct Scene
{
    // Declared first and so destroyed last: the window goes before the scripted answers, and both
    // go before the folders they work with.
    tavtest::TempPrefix prefix{true};
    tavtest::ScriptedMessages boxes;
    // The window carries WA_DeleteOnClose, so calling close() on it while this pointer still owns
    // it would delete it twice. A test that closes the window must release() it first; "Fecha"
    // merely hides it and needs no such care.
    std::unique_ptr<tav::Form2> form;

    // No window is made here, so a test can still change folders, drives or leftovers before
    // open() or before it builds the form itself.
    Scene()
    {
        prefix.installFakePgp();
        prefix.useFakeTerminal();
        // The application state is shared by the whole process. Setting both folders for every
        // scene keeps a value changed by one test, such as the PlainFolder cleared in
        // emptyPlainFolder(), from reaching the next.
        tav::app().CryptFolder = u"C:\\CRIPTO\\"_s;
        tav::app().PlainFolder = u"C:\\PLANO\\"_s;
        prefix.makeFolder(u"C:\\CRIPTO"_s);
        prefix.makeFolder(u"C:\\PLANO"_s);
        // The content is plain filler that the fake tool need not decrypt. Tests read it back to
        // show that the user's own message was left as it was.
        prefix.write(u"C:\\CRIPTO\\carta.pgp"_s, "encrypted carta");
    }

    // Builds the window and goes through the same hide-then-open steps as the main menu. The
    // reference stays valid as long as `form` owns the window.
    tav::Form2 &open()
    {
        form = std::make_unique<tav::Form2>();
        form->hide();
        form->openFromMenu();
        return *form;
    }

    // Needs a window in `form`: call open() or build one first. The typed helpers below share this
    // rule.
    template<class T> T *control(const char *name) const { return tavtest::control<T>(form.get(), name); }
    win::FileList *file1() const { return control<win::FileList>("File1"); }
    win::DirList *dir1() const { return control<win::DirList>("Dir1"); }
    win::DriveList *drive1() const { return control<win::DriveList>("Drive1"); }
    win::TextBox *text1() const { return control<win::TextBox>("Text1"); }

    // The user double-clicks a file of File1.
    bool doubleClick(const QString &name) const
    {
        // Rereads the folder first, so that a message written after the window opened can be
        // picked. A test about a stale list has to call activateFile() directly, as
        // sourceGoneKeepsWorkFolder() does.
        file1()->refresh();
        return file1()->activateFile(name);
    }

    QString work() const { return prefix.host(u"c:\\tavelin\\trab"_s); }
    // Read from the fake tool's log at each call. An empty list is how the tests show that a
    // refusal came before the tool was started.
    QList<tavtest::ToolCall> calls() const { return tavtest::readToolCalls(prefix.logPath()); }

    // The window's normal mode. Both the controls and the form's own flag are checked, so a switch
    // that updates one and forgets the other fails. isHidden() reads each control's own setting,
    // which makes the answer usable even while the window itself is hidden.
    bool listing() const
    {
        bool ok = true;
        for (const char *shown : {"Label1", "Dir1", "File1", "Drive1", "Command1"})
            ok = ok && !control<QWidget>(shown)->isHidden();
        for (const char *hidden : {"Label2", "Text1", "Command2"})
            ok = ok && control<QWidget>(hidden)->isHidden();
        return ok && !form->inRenameMode();
    }
    // The counterpart of listing(): Label1 and Command1 are shown in both modes, the other
    // controls trade places. reopenAfterFecha() calls it on a hidden window, which works because
    // of isHidden().
    bool renaming() const
    {
        bool ok = true;
        for (const char *shown : {"Label1", "Label2", "Text1", "Command2", "Command1"})
            ok = ok && !control<QWidget>(shown)->isHidden();
        for (const char *hidden : {"Dir1", "File1", "Drive1"})
            ok = ok && control<QWidget>(hidden)->isHidden();
        return ok && form->inRenameMode();
    }

    // A decryption of carta.pgp that meets an existing C:\PLANO\carta.doc and is answered No.
    bool intoRenameMode()
    {
        // Call this after open(). The older file has to exist before the double click, since it is
        // what makes the window ask.
        prefix.write(u"C:\\PLANO\\carta.doc"_s, "older carta");
        toolWrites(u"carta.doc"_s);
        // Answers are queued in the order the boxes come: OK for the announcement, No for the
        // overwrite question. Both texts stay recorded afterwards, so a test that wants to compare
        // just the later messages calls boxes.clear() first.
        boxes.expectOk();
        boxes.expectNo();
        return doubleClick(u"carta.pgp"_s) && renaming();
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, and init() and cleanup() run around every row, not just around every function.
class TestForm2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without this, the "nothing written" row of otherBaseName(), which sets no name for the tool,
    // could inherit the name set by the row before it.
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void focusOrder();
    void loadListsCryptFolder();
    void dirClickRereadsFiles();
    void reopenRereadsFiles_data();
    void reopenRereadsFiles();

    void nameLength_data();
    void nameLength();
    void workFolderEmptied();
    void otherExtension();
    void otherBaseName_data();
    void otherBaseName();
    void searchTakesFolders();
    void toolCall();
    void plainFileKeptPrivate();
    void clashYes();
    void clashNoThenConfirma();
    void confirmaKeepsDecryptionTarget();
    void reopenAfterFecha();
    void closeByFrameDestroys();
    void unreadableDrive();
    void unreadableDriveAfterDecryption();

    void confirmaRefusesBadName_data();
    void confirmaRefusesBadName();
    void confirmaOntoExisting_data();
    void confirmaOntoExisting();
    void readOnlyTargetNotReplaced();
    void missingWorkFolderRecreated();
    void workFolderCannotBeEmptied();
    void emptyPlainFolder();
    void plainFileCannotBeCopied();
    void workFolderRefused_data();
    void workFolderRefused();
    void sourceGoneKeepsWorkFolder_data();
    void sourceGoneKeepsWorkFolder();
};

void TestForm2::init()
{
    tavtest::clearFakeToolSettings();
}

// Deferred deletions are delivered before counting, because a test function returns without going
// back to an event loop. Otherwise a window already scheduled for deletion would still be reported
// as left over.
void TestForm2::cleanup()
{
    // Every window a test made is gone with its scene; nothing may stay on screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tavtest::windowsLeft(), QStringList());
}

void TestForm2::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Position and size as x, y, width, height in twips, 1/1440 of an inch. layout() converts
    // them, so the comparison is made in pixels.
    QTest::addColumn<QRect>("twipsRect");
    // True for exactly the five controls that listing() expects to be shown.
    QTest::addColumn<bool>("shownAfterLoad");

    QTest::newRow("Label1") << u"Label1"_s << u"     DECRIPTOGRAFA"_s << QRect(1320, 240, 1935, 255) << true;
    QTest::newRow("Label2") << u"Label2"_s << u"    Informe outro NOME "_s << QRect(1320, 720, 1692, 252)
                            << false;
    QTest::newRow("Text1") << u"Text1"_s << QString() << QRect(1440, 1200, 1452, 288) << false;
    QTest::newRow("Command2") << u"Command2"_s << u"Confirma"_s << QRect(1440, 1680, 1452, 252) << false;
    QTest::newRow("Dir1") << u"Dir1"_s << QString() << QRect(120, 960, 1932, 2184) << true;
    QTest::newRow("File1") << u"File1"_s << QString() << QRect(2520, 960, 1692, 2352) << true;
    QTest::newRow("Drive1") << u"Drive1"_s << QString() << QRect(120, 3600, 1935, 315) << true;
    QTest::newRow("Command1") << u"Command1"_s << u"Fecha"_s << QRect(2520, 3600, 1695, 375) << true;
}

// Checks the window as its constructor leaves it, one control per row. The checks on the form
// itself are repeated with each row.
void TestForm2::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twipsRect);
    QFETCH(bool, shownAfterLoad);

    Scene s;
    // Built directly and not through open(), because openFromMenu() would show the window and the
    // test wants the state before that.
    s.form = std::make_unique<tav::Form2>();
    tav::Form2 &f = *s.form;
    QCOMPARE(f.objectName(), u"Form2"_s);
    QCOMPARE(f.windowTitle(), u"ORV & VALTERA - TELA02"_s);
    QVERIFY(f.isWindow());
    QVERIFY(f.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!f.isVisible());
    // Only the size is compared; where the window stands on the screen is left open.
    QCOMPARE(f.geometry().size(), QSize(win::twips(4596), win::twips(4116)));

    QWidget *w = tavtest::control(&f, name);
    QCOMPARE(w->geometry(), tavtest::pixels(twipsRect));
    // isVisible() would be false for all controls here, since their window has not been shown.
    // isHidden() tells what the control itself was set to.
    QCOMPARE(!w->isHidden(), shownAfterLoad);
    // The casts choose the checks that fit the kind of control. For Dir1, File1 and Drive1 none of
    // them applies, so those rows test geometry and visibility and leave the caption unused.
    if (auto *button = qobject_cast<win::CommandButton *>(w))
        QCOMPARE(button->caption(), caption);
    if (auto *label = qobject_cast<QLabel *>(w)) {
        QCOMPARE(label->text(), caption);
        QVERIFY(label->alignment() & Qt::AlignLeft);
        // Just two labels are in the table, so false here means Label2: no frame and a darker
        // blue, 192 instead of 255.
        const bool bordered = name == u"Label1";
        QCOMPARE(label->frameShape(), bordered ? QFrame::Box : QFrame::NoFrame);
        const QColor text = bordered ? QColor(0, 0, 255) : QColor(0, 0, 192);
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), text);
    }
    if (auto *text = qobject_cast<win::TextBox *>(w)) {
        QVERIFY(text->text().isEmpty());
        QCOMPARE(text->maxLength(), 32767); // no limit on typed characters
    }
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The tab order is checked across both modes at once, since the focus chain holds hidden controls
// as well: Text1 and Command2 have their place in it before rename mode is ever entered.
void TestForm2::focusOrder()
{
    Scene s;
    s.form = std::make_unique<tav::Form2>();
    // Serves twice: as the expected order and as the filter for the walk below.
    const QStringList ours{u"Dir1"_s, u"File1"_s, u"Drive1"_s, u"Command1"_s, u"Text1"_s, u"Command2"_s};
    QWidget *start = s.dir1();
    QStringList order{start->objectName()};
    // The focus chain is a ring, so the walk ends when it comes back to Dir1.
    for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        // The ring also runs through the form, the labels and any inner widgets, which are passed
        // over by name. The second test keeps a name met again from being counted twice.
        if (ours.contains(w->objectName()) && !order.contains(w->objectName()))
            order.append(w->objectName());
    }
    QCOMPARE(order, ours);
}

// The state right after opening: both lists on the encrypted-files folder, normal mode, no box
// shown.
void TestForm2::loadListsCryptFolder()
{
    Scene s;
    s.prefix.write(u"C:\\CRIPTO\\outra.pgp"_s, "x");
    // Present on disk but outside the pattern *.pgp, so it must be missing from the list compared
    // below.
    s.prefix.write(u"C:\\CRIPTO\\nota.txt"_s, "x");
    tav::Form2 &f = s.open();
    QVERIFY(f.isVisible());
    QVERIFY(s.listing());
    QCOMPARE(s.dir1()->path(), u"C:\\CRIPTO"_s);
    QCOMPARE(s.file1()->path(), u"C:\\CRIPTO"_s);
    QCOMPARE(s.file1()->pattern(), u"*.pgp"_s);
    QCOMPARE(s.file1()->files(), (QStringList{u"carta.pgp"_s, u"outra.pgp"_s}));
    QCOMPARE(s.drive1()->drive(), QChar(u'c'));
    QVERIFY(s.boxes.boxes().isEmpty());
}

// A message that arrives while the window is open shows once the user clicks the folder.
void TestForm2::dirClickRereadsFiles()
{
    Scene s;
    s.open();
    s.prefix.write(u"C:\\CRIPTO\\nova.pgp"_s, "x");
    // The new file is on disk but not yet listed. This proves that the click below causes the
    // reread and that the list had not refreshed by itself.
    QCOMPARE(s.file1()->files(), QStringList{u"carta.pgp"_s});
    // The signal is emitted directly, so the test depends on the form's handler and not on where
    // an item lies on the screen.
    Q_EMIT s.dir1()->click();
    QCOMPARE(s.file1()->files(), (QStringList{u"carta.pgp"_s, u"nova.pgp"_s}));
    QCOMPARE(s.file1()->pattern(), u"*.pgp"_s);
}

// A message that arrives while the window is hidden shows at the next opening, on the same
// folder as on another.
void TestForm2::reopenRereadsFiles_data()
{
    // With false, the folder list already stands on C:\CRIPTO at the reopening. The path does not
    // change then, so the reread cannot be left to a change of folder.
    QTest::addColumn<bool>("leftElsewhere");
    QTest::newRow("left on the encrypted-files folder") << false;
    QTest::newRow("left on another folder") << true;
}

void TestForm2::reopenRereadsFiles()
{
    QFETCH(bool, leftElsewhere);

    Scene s;
    s.prefix.makeFolder(u"C:\\OUTROS"_s);
    tav::Form2 &f = s.open();
    QCOMPARE(s.file1()->files(), QStringList{u"carta.pgp"_s});
    if (leftElsewhere)
        QVERIFY(s.dir1()->setPath(u"C:\\OUTROS"_s));
    // "Fecha" hides the window without destroying it, so `f` may still be used below.
    QTest::mouseClick(s.control<QPushButton>("Command1"), Qt::LeftButton);
    s.prefix.write(u"C:\\CRIPTO\\nova.pgp"_s, "x");

    // The window is already hidden by "Fecha"; the call repeats what the main menu does before it
    // opens the window.
    f.hide();
    f.openFromMenu();
    QCOMPARE(s.file1()->files(), (QStringList{u"carta.pgp"_s, u"nova.pgp"_s}));
    QCOMPARE(s.file1()->pattern(), u"*.pgp"_s);
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The limit is 8 characters before the extension. abcdefgh.pgp has 8 + 4 = 12 and passes,
// abcdefghi.pgp has 9 + 4 = 13 and is refused.
void TestForm2::nameLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("12 characters") << u"abcdefgh.pgp"_s << false;
    QTest::newRow("13 characters") << u"abcdefghi.pgp"_s << true;
}

void TestForm2::nameLength()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);

    Scene s;
    s.prefix.write(u"C:\\CRIPTO\\"_s + name, "encrypted");
    // A marker for the order of steps: it survives when the name is refused and disappears when
    // the decryption goes ahead and empties the work folder.
    s.prefix.write(u"c:\\tavelin\\trab\\antigo.doc"_s, "earlier plaintext");
    // Cuts the four characters of ".pgp" and adds the new extension: abcdefgh.pgp gives
    // abcdefgh.txt.
    const QString plain = name.left(name.size() - 4) + u".txt"_s;
    toolWrites(plain);
    s.open();
    // One box in either row: the refusal for the long name, the announcement for the other.
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(name));

    if (refused) {
        QCOMPARE(
            s.boxes.texts(),
            QStringList{name + u" --> O arquivo selecionado tem mais de 8 caracters antes da extensão."_s});
        QCOMPARE(s.boxes.boxes().first().style, tav::OkStyle);
        QVERIFY(s.boxes.boxes().first().title.isEmpty());
        QCOMPARE(hostEntries(s.work()), QStringList{u"antigo.doc"_s});
        QCOMPARE(s.prefix.read(u"c:\\tavelin\\trab\\antigo.doc"_s), QByteArray("earlier plaintext"));
        QVERIFY(s.calls().isEmpty());
        // Still empty, so the name is tested before the window takes over the folder for the plain
        // file. Together with the untouched work folder and the empty log, it shows that a refusal
        // has no side effects.
        QVERIFY(s.form->TargetFolder.isEmpty());
    } else {
        QCOMPARE(s.boxes.texts(), QStringList{kWillCheck});
        // The exact list shows two removals: antigo.doc before the run and the working copy of the
        // .pgp file after it.
        QCOMPARE(hostEntries(s.work()), QStringList{plain});
        QCOMPARE(s.prefix.read(u"C:\\PLANO\\"_s + plain), kPlain);
        QCOMPARE(s.calls().size(), 1);
    }
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The leftovers cover the cases a careless pattern would miss: the same base name with another
// extension, another base name, a name without a dot and a hidden name.
void TestForm2::workFolderEmptied()
{
    Scene s;
    // Earlier runs' leftovers, one of them under the very name this run will look for.
    s.prefix.write(u"c:\\tavelin\\trab\\carta.aaa"_s, "stale plaintext");
    s.prefix.write(u"c:\\tavelin\\trab\\outro.doc"_s, "x");
    s.prefix.write(u"c:\\tavelin\\trab\\SEMPONTO"_s, "x");
    s.prefix.write(u"c:\\tavelin\\trab\\.oculto"_s, "x");
    toolWrites(u"carta.doc"_s);
    s.open();
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    QCOMPARE(hostEntries(s.work()), QStringList{u"carta.doc"_s});
    // carta.aaa shares the base name carta, so a leftover that survived could have been taken for
    // the result in place of carta.doc.
    QCOMPARE(s.form->DecryptedName, u"carta.doc"_s);
    QCOMPARE(hostEntries(s.prefix.host(u"C:\\PLANO"_s)), QStringList{u"carta.doc"_s});
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The plain path through a decryption: message carta.pgp, plain file carta.doc, empty target
// folder.
void TestForm2::otherExtension()
{
    Scene s;
    toolWrites(u"carta.doc"_s);
    tav::Form2 &f = s.open();
    // Just one answer is queued, so an overwrite question here would count as unexpected.
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    // No clash: after "Vou verificar..." the copy is made without a word.
    QCOMPARE(s.boxes.texts(), QStringList{kWillCheck});
    QCOMPARE(s.boxes.boxes().first().style, tav::OkStyle);
    QCOMPARE(f.DecryptedName, u"carta.doc"_s);
    // Taken from PlainFolder exactly as stored, final backslash included.
    QCOMPARE(f.TargetFolder, u"C:\\PLANO\\"_s);
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), kPlain);
    // The .pgp copy is gone from the work folder; the plain file waits there.
    QCOMPARE(hostEntries(s.work()), QStringList{u"carta.doc"_s});
    QVERIFY(s.listing());
    // The lists stay on the folder of the messages, even though the decryption moves the program's
    // current folder to the plain-files folder.
    QCOMPARE(s.dir1()->path(), u"C:\\CRIPTO"_s);
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The tool names the plain file as the message says, not as the .pgp file is called now
// (the sender renamed carta.pgp): the lone file it left is the plain file. A run that left
// nothing is the key problem.
void TestForm2::otherBaseName_data()
{
    QTest::addColumn<QString>("written");
    // False means that the key-problem message is expected and that neither folder keeps a file.
    QTest::addColumn<bool>("decrypted");
    QTest::newRow("another base name") << u"outro.doc"_s << true;
    QTest::newRow("another name without a dot") << u"OUTRO"_s << true;
    QTest::newRow("nothing written") << QString() << false;
    // A tool killed in the middle leaves its temporary file, part of the plaintext: never a
    // result, and not left behind in the work folder either.
    QTest::newRow("the tool's temporary file") << u".pgp-tmp-4242-aB3xY9"_s << false;
}

void TestForm2::otherBaseName()
{
    QFETCH(QString, written);
    QFETCH(bool, decrypted);

    Scene s;
    // The leftover must be gone before the tool runs. In the row where nothing is written it would
    // otherwise be the lone file in the work folder and pass for the plain file.
    s.prefix.write(u"c:\\tavelin\\trab\\antigo.doc"_s, "earlier plaintext");
    if (!written.isEmpty())
        toolWrites(written);
    tav::Form2 &f = s.open();
    // A success shows the announcement alone; a failure adds the key-problem message, which needs
    // a second OK.
    s.boxes.expectOk(decrypted ? 1 : 2);
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    if (!decrypted) {
        QCOMPARE(s.boxes.texts(), (QStringList{kWillCheck, kKeyProblem}));
        QCOMPARE(s.boxes.boxes().at(1).style, tav::OkStyle);
        QVERIFY(f.DecryptedName.isEmpty());
        QVERIFY(hostEntries(s.prefix.host(u"C:\\PLANO"_s)).isEmpty());
        // Checked with hidden names included, so in the last row this proves that the tool's
        // temporary file was deleted and not merely ignored.
        QVERIFY(hostEntries(s.work()).isEmpty());
    } else {
        QCOMPARE(s.boxes.texts(), QStringList{kWillCheck});
        QCOMPARE(f.DecryptedName, written);
        QCOMPARE(hostEntries(s.prefix.host(u"C:\\PLANO"_s)), QStringList{written});
        QCOMPARE(s.prefix.read(u"C:\\PLANO\\"_s + written), kPlain);
        QCOMPARE(hostEntries(s.work()), QStringList{written});
    }
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// No name is given to the fake tool here, so the folder is the one thing the search can find under
// the base name carta.
void TestForm2::searchTakesFolders()
{
    Scene s;
    // Emptying the work folder deletes files only; a folder of the base name is found by the
    // search like a file, and the copy out then fails without harm.
    s.prefix.makeFolder(u"c:\\tavelin\\trab\\carta.dir"_s);
    tav::Form2 &f = s.open();
    s.boxes.expectOk(2);
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    QCOMPARE(f.DecryptedName, u"carta.dir"_s);
    QCOMPARE(s.boxes.texts().size(), 2);
    QCOMPARE(s.boxes.texts().first(), kWillCheck);
    // Only the beginning is compared, because the reason in parentheses comes after it. Here the
    // work folder appears in capitals, unlike in the messages that refuse a run.
    QVERIFY2(s.boxes.texts().at(1).startsWith(
                 u"Não foi possível copiar C:\\TAVELIN\\TRAB\\carta.dir para C:\\PLANO\\carta.dir ("_s),
             qPrintable(s.boxes.texts().at(1)));
    QVERIFY(hostEntries(s.prefix.host(u"C:\\PLANO"_s)).isEmpty());
    // The folder is still in place: neither the emptying nor the failed copy removed it.
    QCOMPARE(hostEntries(s.work()), QStringList{u"carta.dir"_s});
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

void TestForm2::toolCall()
{
    Scene s;
    toolWrites(u"carta.doc"_s);
    // The tool takes its time: only a decryption that waits for it finds the plain file.
    qputenv("FAKEPGP_HANG", "1");
    s.open();
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    const QList<tavtest::ToolCall> calls = s.calls();
    QCOMPARE(calls.size(), 1);
    // The tool gets the full path of the working copy and no output name, so where the plain file
    // lands depends on the folder it runs in, checked next.
    QCOMPARE(calls.first().args, (QStringList{u"-p"_s, u"c:\\tavelin\\trab\\carta.pgp"_s}));
    // Both sides are resolved first, because the folder a process reports and the path the test
    // built may differ by a symbolic link.
    QCOMPARE(canonical(calls.first().cwd), canonical(s.work()));
    QCOMPARE(calls.first().mode, u"normal"_s);
    QCOMPARE(s.boxes.texts(), QStringList{kWillCheck});
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), kPlain);
    // The tool ran on a copy: the user's own .pgp file stays where it was.
    QCOMPARE(s.prefix.read(u"C:\\CRIPTO\\carta.pgp"_s), QByteArray("encrypted carta"));
    // After the search the program stands in the plain-files folder.
    QCOMPARE(win::Drives::currentFolder(), u"C:\\PLANO"_s);
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The plain file in the work folder must be readable and writable by its owner and closed to
// everyone else, whatever permissions the tool gave it.
void TestForm2::plainFileKeptPrivate()
{
    Scene s;
    toolWrites(u"carta.doc"_s);
    // With 022 a file created with mode 0666 ends up as 0644, readable by all. The mask belongs to
    // the process and is inherited by the tool.
    const mode_t before = ::umask(022); // the tool writes what others may read
    s.open();
    s.boxes.expectOk();
    // The result is kept and checked after the mask is restored. A failing QVERIFY returns at once
    // and would leave the changed mask to the tests that follow.
    const bool clicked = s.doubleClick(u"carta.pgp"_s);
    ::umask(before);
    QVERIFY(clicked);

    const QFile::Permissions perms = QFileInfo(s.work() + u"/carta.doc"_s).permissions();
    // Masking with the two owner bits and comparing with both demands that both are set; the check
    // further down demands that none of the six group and other bits is.
    QCOMPARE(perms & (QFile::ReadOwner | QFile::WriteOwner), QFile::ReadOwner | QFile::WriteOwner);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(perms & others, QFile::Permissions());
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), kPlain);
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// Yes replaces the older file in place: the same name holds the new content and nothing else
// appears beside it.
void TestForm2::clashYes()
{
    Scene s;
    s.prefix.write(u"C:\\PLANO\\carta.doc"_s, "older carta");
    toolWrites(u"carta.doc"_s);
    s.open();
    s.boxes.expectOk();
    // Queued after the OK because the question comes second. With the two swapped, the
    // announcement would get the Yes.
    s.boxes.expectYes();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    QCOMPARE(s.boxes.texts(), (QStringList{kWillCheck, question(u"C:\\PLANO\\carta.doc"_s)}));
    QCOMPARE(s.boxes.boxes().at(1).style, tav::ConfirmStyle);
    QCOMPARE(s.boxes.boxes().at(1).title, u"Alerta"_s);
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), kPlain);
    QCOMPARE(hostEntries(s.prefix.host(u"C:\\PLANO"_s)), QStringList{u"carta.doc"_s});
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The whole way round a clash: No keeps the older file and opens rename mode, then "Confirma"
// copies the plain file under the new name and brings the lists back.
void TestForm2::clashNoThenConfirma()
{
    Scene s;
    s.open();
    // Set before the clash to show that entering rename mode neither clears the box nor fills in a
    // suggestion.
    s.text1()->setText(u"left over"_s);
    QVERIFY(s.intoRenameMode());
    QCOMPARE(s.boxes.texts(), (QStringList{kWillCheck, question(u"C:\\PLANO\\carta.doc"_s)}));
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), QByteArray("older carta"));
    // Text1 keeps what it held.
    QCOMPARE(s.text1()->text(), u"left over"_s);

    // The surrounding spaces are dropped when the name is used, so the file below is expected as
    // novo.txt.
    s.text1()->setText(u"  novo.txt "_s);
    // Goes through the real button and so covers its connection to the handler; several later
    // tests call Command2Click() directly.
    QTest::mouseClick(s.control<QPushButton>("Command2"), Qt::LeftButton);
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\novo.txt"_s), kPlain);
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), QByteArray("older carta"));
    QCOMPARE(hostEntries(s.prefix.host(u"C:\\PLANO"_s)), (QStringList{u"carta.doc"_s, u"novo.txt"_s}));
    QVERIFY(s.listing());
    QCOMPARE(s.boxes.boxes().size(), 2); // no message after "Confirma"
    QVERIFY(s.boxes.unexpected().isEmpty());
}

void TestForm2::confirmaKeepsDecryptionTarget()
{
    Scene s;
    // A folder stored without its backslash, and a separator that someone else computed
    // since: the join must still be made for the decryption's own folder.
    tav::app().PlainFolder = u"C:\\PLANO"_s;
    s.open();
    QVERIFY(s.intoRenameMode());
    // The folder is kept as it was stored, without a backslash, so the join has to supply one.
    QCOMPARE(s.form->TargetFolder, u"C:\\PLANO"_s);

    s.prefix.makeFolder(u"C:\\OUTRA"_s);
    tav::app().PlainFolder = u"C:\\OUTRA\\"_s;
    // This path ends in a backslash and C:\PLANO does not, so a separator worked out for one is
    // wrong for the other.
    tav::SetPathSeparator(u"C:\\OUTRA\\"_s);
    s.text1()->setText(u"novo.txt"_s);
    s.form->Command2Click();

    QCOMPARE(s.prefix.read(u"C:\\PLANO\\novo.txt"_s), kPlain);
    QVERIFY(hostEntries(s.prefix.host(u"C:\\OUTRA"_s)).isEmpty());
    // Catches a join made without a separator: C:\PLANO and novo.txt would give C:\PLANOnovo.txt,
    // a file in the root of the drive whose name contains "novo".
    QCOMPARE(hostEntries(s.prefix.host(u"C:\\"_s)).filter(u"novo"_s), QStringList());
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// Reopening resets what the window shows, its mode and its folders, but keeps the result of the
// last decryption in DecryptedName and TargetFolder.
void TestForm2::reopenAfterFecha()
{
    Scene s;
    s.prefix.write(u"C:\\OUTROS\\carta.pgp"_s, "encrypted carta");
    tav::Form2 &f = s.open();
    // Moves away from the starting folder, so that the return to C:\CRIPTO at the reopening can be
    // seen. The file list must follow the folder list.
    QVERIFY(s.dir1()->setPath(u"C:\\OUTROS"_s));
    QCOMPARE(s.file1()->path(), u"C:\\OUTROS"_s);
    QVERIFY(s.intoRenameMode());

    QTest::mouseClick(s.control<QPushButton>("Command1"), Qt::LeftButton);
    QVERIFY(f.isHidden());
    // Hidden, not destroyed: the decryption's state is still there.
    QVERIFY(s.renaming());
    QCOMPARE(f.DecryptedName, u"carta.doc"_s);

    // What the main menu does: hide, then open.
    f.hide();
    f.openFromMenu();
    QVERIFY(f.isVisible());
    QVERIFY(s.listing());
    QCOMPARE(s.dir1()->path(), u"C:\\CRIPTO"_s);
    QCOMPARE(s.file1()->path(), u"C:\\CRIPTO"_s);
    QCOMPARE(s.file1()->pattern(), u"*.pgp"_s);
    QCOMPARE(f.DecryptedName, u"carta.doc"_s);
    QCOMPARE(f.TargetFolder, u"C:\\PLANO\\"_s);
    QVERIFY(s.boxes.unexpected().isEmpty());
}

void TestForm2::closeByFrameDestroys()
{
    Scene s;
    s.open();
    // Ownership is given up first because the window deletes itself on closing. QPointer turns
    // null when that happens, which makes the deletion visible to the test.
    QPointer<tav::Form2> watch(s.form.release());
    QVERIFY(watch->close());
    // The deletion is only scheduled by close(); this carries it out without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watch.isNull());
}

// A drive that cannot be read is reported once, and the drive list goes back to the drive it had.
void TestForm2::unreadableDrive()
{
    Scene s;
    // Drive q points to a host folder that does not exist. The last part of that path is what the
    // message shows in brackets.
    s.prefix.addDrive(u'q', s.prefix.root() + u"/naoexiste"_s);
    s.open();
    s.boxes.expectOk();
    s.drive1()->setDrive(u'q');

    QCOMPARE(s.boxes.texts(), QStringList{u"Erro lendo  q: [naoexiste]"_s});
    QCOMPARE(s.drive1()->drive(), QChar(u'c'));
    QCOMPARE(s.dir1()->path(), u"C:\\CRIPTO"_s);
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// A decryption leaves drive C's own folder on the plain-files folder: a drive that cannot be
// read afterwards must leave the lists on the folder they showed, not take them there.
void TestForm2::unreadableDriveAfterDecryption()
{
    Scene s;
    s.prefix.addDrive(u'q', s.prefix.root() + u"/naoexiste"_s);
    toolWrites(u"carta.doc"_s);
    s.open();
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), kPlain);
    // Drops the recorded announcement, so that the comparison below sees the drive message alone.
    s.boxes.clear();

    s.boxes.expectOk();
    s.drive1()->setDrive(u'q');

    QCOMPARE(s.boxes.texts(), QStringList{u"Erro lendo  q: [naoexiste]"_s});
    QCOMPARE(s.drive1()->drive(), QChar(u'c'));
    QCOMPARE(s.dir1()->path(), u"C:\\CRIPTO"_s);
    QCOMPARE(s.file1()->path(), u"C:\\CRIPTO"_s);
    // The content is checked as well as the path: the list must still show the messages, not the
    // plain file just copied.
    QCOMPARE(s.file1()->files(), QStringList{u"carta.pgp"_s});
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

void TestForm2::confirmaRefusesBadName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString blank = u"Informe o novo nome do arquivo."_s;
    // The message quotes the name after its outer spaces are removed, so the row with " .. "
    // expects "..".
    auto bad = [](const QString &name) {
        return u"\""_s + name +
               u"\" não serve como nome de arquivo. Informe só o nome, sem pasta, sem os caracteres "
               u"\\ / : * ? \" < > | e sem ponto no fim."_s;
    };
    QTest::newRow("empty") << QString() << blank;
    // Spaces alone count as no name once trimmed, and get the same message as an empty box.
    QTest::newRow("spaces") << u"    "_s << blank;
    QTest::newRow("folder part") << u"..\\novo.txt"_s << bad(u"..\\novo.txt"_s);
    // The slash has to be refused as well as the backslash: on the host it separates folders, and
    // this name would lead out of C:\PLANO.
    QTest::newRow("host folder") << u"../novo.txt"_s << bad(u"../novo.txt"_s);
    QTest::newRow("other folder") << u"C:\\OUTRA\\novo.txt"_s << bad(u"C:\\OUTRA\\novo.txt"_s);
    QTest::newRow("dot dot") << u" .. "_s << bad(u".."_s);
    QTest::newRow("star") << u"*.txt"_s << bad(u"*.txt"_s);
    QTest::newRow("question") << u"novo?.txt"_s << bad(u"novo?.txt"_s);
    QTest::newRow("quote") << u"\"novo\""_s << bad(u"\"novo\""_s);
    QTest::newRow("pipe") << u"a|b"_s << bad(u"a|b"_s);
    QTest::newRow("angle") << u"a<b>"_s << bad(u"a<b>"_s);
    // A tab inside the name is not removed by trimming. It is refused although the message does
    // not list it among the characters.
    QTest::newRow("tab") << u"a\tb"_s << bad(u"a\tb"_s);
}

void TestForm2::confirmaRefusesBadName()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);

    Scene s;
    // The folder exists, so in the row that names it a wrongly accepted path would really produce
    // a file there.
    s.prefix.makeFolder(u"C:\\OUTRA"_s);
    s.open();
    QVERIFY(s.intoRenameMode());
    // The two boxes of the clash are forgotten here, leaving the refusal as the sole text to
    // compare.
    s.boxes.clear();
    s.text1()->setText(typed);
    s.boxes.expectOk();
    s.form->Command2Click();

    QCOMPARE(s.boxes.texts(), QStringList{message});
    QCOMPARE(s.boxes.boxes().first().style, tav::OkStyle);
    QVERIFY(s.renaming());
    // The box keeps the text just as typed, outer spaces included, so the user can correct it.
    QCOMPARE(s.text1()->text(), typed);
    QCOMPARE(hostEntries(s.prefix.host(u"C:\\PLANO"_s)), QStringList{u"carta.doc"_s});
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), QByteArray("older carta"));
    QVERIFY(hostEntries(s.prefix.host(u"C:\\OUTRA"_s)).isEmpty());
    // The plain file is still waiting in the work folder, so a second try with a better name
    // remains possible.
    QCOMPARE(hostEntries(s.work()), QStringList{u"carta.doc"_s});
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// A name typed for "Confirma" can clash again, with another file or with the one that led to
// rename mode.
void TestForm2::confirmaOntoExisting_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("yes");
    QTest::newRow("another file, Yes") << u"velho.txt"_s << true;
    QTest::newRow("another file, No") << u"velho.txt"_s << false;
    QTest::newRow("the same name, Yes") << u"carta.doc"_s << true;
    // Names are compared as on Windows, regardless of letter case, so CARTA.DOC has to find
    // carta.doc and ask.
    QTest::newRow("other letter case, No") << u"CARTA.DOC"_s << false;
}

void TestForm2::confirmaOntoExisting()
{
    QFETCH(QString, typed);
    QFETCH(bool, yes);

    Scene s;
    // Holds the same text as the older carta.doc, so one expected value serves the rows for either
    // file.
    s.prefix.write(u"C:\\PLANO\\velho.txt"_s, "older carta");
    s.open();
    QVERIFY(s.intoRenameMode());
    s.boxes.clear();
    s.text1()->setText(typed);
    s.boxes.expect(yes ? win::IdYes : win::IdNo);
    s.form->Command2Click();

    // The question must show the name as typed, not as it is spelled on disk.
    const QString target = u"C:\\PLANO\\"_s + typed;
    QCOMPARE(s.boxes.texts(), QStringList{question(target)});
    QCOMPARE(s.boxes.boxes().first().style, tav::ConfirmStyle);
    QCOMPARE(s.boxes.boxes().first().title, u"Alerta"_s);
    QCOMPARE(s.prefix.read(target), yes ? kPlain : QByteArray("older carta"));
    // Yes finishes the work and returns to the lists; No stays in rename mode for another name.
    QCOMPARE(yes ? s.listing() : s.renaming(), true);
    QCOMPARE(s.text1()->text(), typed); // "Confirma" never clears the box
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// Yes to the overwrite question does not override the read-only attribute: the older file stays
// and the window switches to rename mode.
void TestForm2::readOnlyTargetNotReplaced()
{
    Scene s;
    s.prefix.write(u"C:\\PLANO\\carta.doc"_s, "older carta");
    QVERIFY(win::fs::setAttributes(u"C:\\PLANO\\carta.doc"_s, win::fs::ReadOnly));
    toolWrites(u"carta.doc"_s);
    s.open();
    s.boxes.expectOk();
    s.boxes.expectYes();
    // The third answer is for the notice that the file is read-only, which comes after the Yes.
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    QCOMPARE(
        s.boxes.texts(),
        (QStringList{
            kWillCheck, question(u"C:\\PLANO\\carta.doc"_s),
            u"O arquivo C:\\PLANO\\carta.doc é somente leitura e não foi sobreposto. Informe outro nome."_s}));
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), QByteArray("older carta"));
    // Another name is the way on.
    QVERIFY(s.renaming());
    // The failed overwrite left the plain file in the work folder, so it can still be copied under
    // a free name.
    s.text1()->setText(u"nova.doc"_s);
    s.form->Command2Click();
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\nova.doc"_s), kPlain);
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

void TestForm2::missingWorkFolderRecreated()
{
    Scene s;
    // Removed before the window opens, so the decryption itself has to make the folder again.
    QVERIFY(QDir(s.work()).removeRecursively());
    toolWrites(u"carta.doc"_s);
    s.open();
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    QVERIFY(QFileInfo(s.work()).isDir());
    // The new folder will hold plaintext, so neither the group nor others may list it.
    QCOMPARE(QFileInfo(s.work()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(s.boxes.texts(), QStringList{kWillCheck});
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), kPlain);
    QVERIFY(s.boxes.unexpected().isEmpty());
}

void TestForm2::workFolderCannotBeEmptied()
{
    Scene s;
    s.prefix.write(u"c:\\tavelin\\trab\\carta.txt"_s, "stale plaintext");
    // Sets the attribute through the program's own file layer, which is what makes the deletion
    // fail for the window.
    QVERIFY(win::fs::setAttributes(u"c:\\tavelin\\trab\\carta.txt"_s, win::fs::ReadOnly));
    toolWrites(u"carta.doc"_s);
    s.open();
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    // The stale file could have passed for this run's plain file: nothing goes on.
    QCOMPARE(s.boxes.texts().size(), 1);
    QVERIFY2(s.boxes.texts().first().startsWith(
                 u"Não foi possível esvaziar a pasta de trabalho c:\\tavelin\\trab"_s),
             qPrintable(s.boxes.texts().first()));
    // The run stops before the tool starts, with no announcement shown: the single box is the
    // failure.
    QVERIFY(s.calls().isEmpty());
    QCOMPARE(hostEntries(s.work()), QStringList{u"carta.txt"_s});
    QVERIFY(hostEntries(s.prefix.host(u"C:\\PLANO"_s)).isEmpty());
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// With no folder for the result, the run is refused before the work folder is emptied, so earlier
// plaintext is still there afterwards.
void TestForm2::emptyPlainFolder()
{
    Scene s;
    tav::app().PlainFolder.clear();
    s.prefix.write(u"c:\\tavelin\\trab\\antigo.doc"_s, "earlier plaintext");
    toolWrites(u"carta.doc"_s);
    s.open();
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    QCOMPARE(s.boxes.texts(), QStringList{u"A pasta dos arquivos decriptografados não está definida "
                                          u"(c:\\tavelin\\diretori). Nada foi decriptografado."_s});
    QVERIFY(s.calls().isEmpty());
    QCOMPARE(hostEntries(s.work()), QStringList{u"antigo.doc"_s});
    QVERIFY(s.listing());

    // Once the folder is known again the window works as before.
    tav::app().PlainFolder = u"C:\\PLANO\\"_s;
    // The earlier box stays recorded, since this part compares no texts; the queued OK is for the
    // announcement.
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));
    QCOMPARE(s.prefix.read(u"C:\\PLANO\\carta.doc"_s), kPlain);
    QVERIFY(s.boxes.unexpected().isEmpty());
}

void TestForm2::plainFileCannotBeCopied()
{
    Scene s;
    // A folder that was never made. The decryption itself succeeds and the copy out is the step
    // that fails.
    tav::app().PlainFolder = u"C:\\NAOHA\\"_s;
    toolWrites(u"carta.doc"_s);
    s.open();
    s.boxes.expectOk(2);
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    QCOMPARE(s.boxes.texts().size(), 2);
    QCOMPARE(s.boxes.texts().first(), kWillCheck);
    QVERIFY2(s.boxes.texts().at(1).startsWith(
                 u"Não foi possível copiar C:\\TAVELIN\\TRAB\\carta.doc para C:\\NAOHA\\carta.doc ("_s),
             qPrintable(s.boxes.texts().at(1)));
    QVERIFY(s.boxes.texts().at(1).endsWith(u"O arquivo decriptografado continua em c:\\tavelin\\trab."_s));
    // The missing folder is reported and not created on the user's behalf.
    QVERIFY(!s.prefix.exists(u"C:\\NAOHA"_s));
    // The failure must not cost the user the result: the plain file stays in the work folder,
    // where the message says it is.
    QCOMPARE(hostEntries(s.work()), QStringList{u"carta.doc"_s});
    QCOMPARE(s.form->DecryptedName, u"carta.doc"_s);
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The work folder is emptied by every decryption: as the folder of the message or of the
// plain files it would lose what it holds before anything is decrypted.
void TestForm2::workFolderRefused_data()
{
    QTest::addColumn<QString>("sourceFolder");
    QTest::addColumn<QString>("plainFolder");
    QTest::addColumn<QString>("message");

    // The %1 is left open here because the path seen through drive Z: depends on the temporary
    // folder and is known only when the test runs.
    const QString sourceMessage =
        u"A pasta %1 é a pasta de trabalho do programa, esvaziada a cada "
        u"decriptografia. Mova a mensagem para outra pasta. Nada foi decriptografado."_s;
    const QString plainMessage =
        u"A pasta dos arquivos decriptografados (%1) é a pasta de trabalho do programa, esvaziada a cada "
        u"decriptografia. Escolha outra pasta default. Nada foi decriptografado."_s;
    QTest::newRow("message in the work folder")
        << u"C:\\TAVELIN\\TRAB"_s << u"C:\\PLANO\\"_s << sourceMessage;
    // The same folder through drive Z:, which is the host's root.
    QTest::newRow("work folder by another drive") << u"Z:"_s << u"C:\\PLANO\\"_s << sourceMessage;
    // Filled in at once, since the message repeats PlainFolder as it was stored, final backslash
    // included.
    QTest::newRow("plain files into the work folder")
        << u"C:\\CRIPTO"_s << u"c:\\tavelin\\trab\\"_s << plainMessage.arg(u"c:\\tavelin\\trab\\"_s);
}

void TestForm2::workFolderRefused()
{
    QFETCH(QString, sourceFolder);
    QFETCH(QString, plainFolder);
    QFETCH(QString, message);

    Scene s;
    // Builds the second spelling of the work folder: a host path such as /tmp/x/trab becomes
    // Z:\tmp\x\trab. The refusal must recognise the folder itself and not compare the text of the
    // path.
    if (sourceFolder == u"Z:"_s)
        sourceFolder += canonical(s.work()).replace(u'/', u'\\');
    // The file is the message in the first two rows. In the third the message comes from
    // C:\CRIPTO, and this is one more file that must not be deleted.
    s.prefix.write(u"c:\\tavelin\\trab\\carta.pgp"_s, "encrypted carta");
    s.prefix.write(u"c:\\tavelin\\trab\\antigo.doc"_s, "earlier plaintext");
    tav::app().PlainFolder = plainFolder;
    toolWrites(u"carta.doc"_s);
    s.open();
    // Has to follow open(), which puts the lists on CryptFolder.
    QVERIFY(s.dir1()->setPath(sourceFolder));
    // The message names the folder as the list reports it. The row with plainMessage has no %1
    // left and is skipped.
    if (message.contains(u"%1"_s))
        message = message.arg(s.dir1()->path());
    s.boxes.expectOk();
    QVERIFY(s.doubleClick(u"carta.pgp"_s));

    QCOMPARE(s.boxes.texts(), QStringList{message});
    QVERIFY(s.calls().isEmpty());
    // Both files are still there, so the refusal comes before the emptying.
    QCOMPARE(hostEntries(s.work()), (QStringList{u"antigo.doc"_s, u"carta.pgp"_s}));
    QCOMPARE(s.prefix.read(u"c:\\tavelin\\trab\\carta.pgp"_s), QByteArray("encrypted carta"));
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// The list was read before the message went away (or became something that is not a file):
// the copy cannot go ahead, and the work folder keeps what it held.
void TestForm2::sourceGoneKeepsWorkFolder_data()
{
    QTest::addColumn<QString>("becomes");
    // No branch of the test matches this value, so the message is simply removed and nothing takes
    // its place.
    QTest::newRow("deleted") << u"nothing"_s;
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("a broken link") << u"link"_s;
    // Opened to be copied, a FIFO would wait for a writer and freeze the window.
    QTest::newRow("a FIFO") << u"fifo"_s;
}

void TestForm2::sourceGoneKeepsWorkFolder()
{
    QFETCH(QString, becomes);

    Scene s;
    s.prefix.write(u"c:\\tavelin\\trab\\antigo.doc"_s, "earlier plaintext");
    toolWrites(u"carta.doc"_s);
    s.open();
    // Makes sure the list was read while the message still existed; otherwise the test would not
    // exercise a stale entry.
    QVERIFY(s.file1()->files().contains(u"carta.pgp"_s));
    const QString host = s.prefix.host(u"C:\\CRIPTO\\carta.pgp"_s);
    QVERIFY(QFile::remove(host));
    // The replacement takes the very path of the deleted message, so the name in the list still
    // leads to something, but not to a regular file.
    if (becomes == u"folder"_s)
        QVERIFY(QDir().mkdir(host));
    else if (becomes == u"link"_s)
        QVERIFY(QFile::link(s.prefix.root() + u"/naoexiste"_s, host));
    else if (becomes == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(host).constData(), 0600), 0);
    s.boxes.expectOk();
    // Called without the refresh that doubleClick() makes, because rereading the folder would
    // update the stale entry this test is about.
    QVERIFY(s.file1()->activateFile(u"carta.pgp"_s));

    QCOMPARE(s.boxes.texts().size(), 1);
    // The reason after the colon is left out of the comparison, as the four rows fail in different
    // ways.
    QVERIFY2(s.boxes.texts().first().startsWith(
                 u"Não foi possível copiar C:\\CRIPTO\\carta.pgp para c:\\tavelin\\trab\\carta.pgp: "_s),
             qPrintable(s.boxes.texts().first()));
    QVERIFY(s.calls().isEmpty());
    // The leftover is still there, so the source is checked before the work folder is emptied.
    QCOMPARE(hostEntries(s.work()), QStringList{u"antigo.doc"_s});
    QCOMPARE(s.prefix.read(u"c:\\tavelin\\trab\\antigo.doc"_s), QByteArray("earlier plaintext"));
    QVERIFY(s.listing());
    QVERIFY(s.boxes.unexpected().isEmpty());
}

// Supplies main() with the application object that widgets need. The generated file included below
// holds the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
