// The key maintenance window driven headless: its layout, the four panels, the export with
// its questions and outcomes, the key add, the key list and removal, and the help topics, all
// against the fake tool in a temporary prefix.
#include "keys/form3.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "tests/support/controls.h"
#include "tests/support/decryptfirst.h"
#include "tests/support/fakepgplog.h"
#include "tests/support/keylisting.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using tavtest::keyLine;
using tavtest::TempPrefix;

namespace {

// The identity that prepare writes to c:\tavelin\chaveorv with a CRLF after it. The export tests
// expect it back without the line end, as one single argument of the tool, although it contains a
// space.
const QString SignKey = QStringLiteral("Escritorio ORV <orv@exemplo.invalid>");
// The beginning of the copy that the fake tool writes. existingCopy compares just the start of the
// file with it, so text after this line does not matter there.
const QString ExportedText = QStringLiteral("-----BEGIN PGP PUBLIC KEY BLOCK-----");

// The controls of the right half, in the order the visible sets are written.
const QStringList RightHalf = {
    QStringLiteral("Command2"), QStringLiteral("Command3"), QStringLiteral("Dir1"),  QStringLiteral("Drive1"),
    QStringLiteral("File1"),    QStringLiteral("Label2"),   QStringLiteral("List2"), QStringLiteral("Text1")};
// These stay visible whichever panel is open. shown() adds a marked entry for one that is hidden,
// so a panel comparison fails as well when the left column loses a button.
const QStringList LeftColumn = {QStringLiteral("Label1"),    QStringLiteral("Command7"),
                                QStringLiteral("Command8"),  QStringLiteral("Command9"),
                                QStringLiteral("Command11"), QStringLiteral("Command1")};

// Maps a panel's name to the controls of the right half it shows. Each list must keep the order of
// RightHalf, because shown() collects the names in that order and QCOMPARE on two string lists is
// sensitive to it. "none", like a name not listed here, gives the empty list, meaning that no
// panel is open.
QStringList panelSet(const QString &panel)
{
    if (panel == u"name")
        return {QStringLiteral("Command3"), QStringLiteral("Text1")};
    if (panel == u"folder")
        return {QStringLiteral("Command2"), QStringLiteral("Dir1"), QStringLiteral("Drive1"),
                QStringLiteral("Label2")};
    if (panel == u"keyfile")
        return {QStringLiteral("Dir1"), QStringLiteral("Drive1"), QStringLiteral("File1")};
    if (panel == u"keylist")
        return {QStringLiteral("List2")};
    return {};
}

} // namespace

// Drives Form3 mostly by calling its click handlers directly, so a test need not show the window.
// The message boxes are scripted beforehand through boxes, the file system is the one of prefix,
// and what the tool was asked to do is read back from its log through calls(). Qt Test runs a slot
// once for each row of the _data slot that bears its name.
class TestForm3 : public tavtest::WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void windowProperties();
    void focusOrder();

    void panels_data();
    void panels();
    void closeKeepsName_data();
    void closeKeepsName();

    void blankName_data();
    void blankName();
    void eightCharacterLimit();
    void nameKeepsFolder();

    void exportOutcome_data();
    void exportOutcome();
    void exportAtDriveRoot();
    void existingCopy_data();
    void existingCopy();
    void readOnlyCopy();
    void noSigningKey_data();
    void noSigningKey();
    void hangingExportIsBounded();

    void keyGeneration();
    void keyAdd_data();
    void keyAdd();
    void keyCopyFolderMissing_data();
    void keyCopyFolderMissing();
    void unreadableDrive();
    void unreadableDriveAfterDecryption();

    void keyList();
    void keyRemoval_data();
    void keyRemoval();
    void listingWithoutPublicKeys();
    void missingListing();
    void failedListing_data();
    void failedListing();

    void helpTopics_data();
    void helpTopics();
    void keyboardFocusAfterEachStep();

private:
    void prepare() override;
    // The form has WA_DeleteOnClose and may have deleted itself already. The QPointer is null in
    // that case, and deleting null does nothing.
    void closeWindows() override { delete m_form; }
    // Looks a control up by its object name. The type defaults to QWidget, which is enough for
    // geometry, visibility and focus; a test that needs the text, the path or the entries names
    // the concrete class.
    template<typename T = QWidget> T *control(const QString &name) const
    {
        return tavtest::control<T>(m_form.data(), name);
    }
    // Describes the window's state as a list of names, in a form that can be compared with
    // panelSet(): the visible controls of the right half, then complaints about the left column.
    QStringList shown() const;
    // Opens a panel the way the user would and checks that it is the one showing. A failed
    // QCOMPARE returns from this helper and not from the test that called it, so the test carries
    // on with the failure already recorded.
    void enterPanel(const QString &panel);
    // Reads the log afresh on every call. That lets QTRY_COMPARE and QTRY_VERIFY poll it while a
    // tool started beside the window has yet to write its record.
    QList<tavtest::ToolCall> calls() const { return tavtest::readToolCalls(prefix->logPath()); }
    void writePublicListing(const QByteArray &bytes) const;
    void copyFromFolder(const QString &winFolder);

    // A QPointer and not a plain pointer, because the form can be destroyed by its own closing as
    // well as by closeWindows().
    QPointer<tav::Form3> m_form;
};

// Lays out the files and the application state first and builds the form last. The order matters:
// the form puts its directory and file lists on KeyCopyFolder while it loads, so the folder and
// the setting have to be there already.
void TestForm3::prepare()
{
    prefix->write(QStringLiteral("c:\\tavelin\\chaveorv"), SignKey.toLatin1() + "\r\n");
    prefix->write(QStringLiteral("C:\\CHAVES\\PARC.asc"), "parceiro\r\n");
    // Matches the pattern *.asc* although its extension is longer than asc, while nota.txt below
    // does not match. keyAdd expects the file list to show PARC.asc and PARC2.ascx and nothing
    // else.
    prefix->write(QStringLiteral("C:\\CHAVES\\PARC2.ascx"), "parceiro\r\n");
    prefix->write(QStringLiteral("C:\\CHAVES\\nota.txt"), "nota\r\n");
    tav::app().KeyCopyFolder = QStringLiteral("C:\\CHAVES\\");
    // Deliberately unsorted, with one secret key and one public key listed twice. Of these five
    // lines List2 must show four: the secret key is dropped, both Beta lines stay, and alfa comes
    // before Beta, which only a sort that ignores case gives.
    writePublicListing(
        keyLine("pub", QStringLiteral("Zeta <z@x>")) + keyLine("sec", QStringLiteral("Secreta <s@x>")) +
        keyLine("pub", QStringLiteral("alfa <a@x>")) + keyLine("pub", QStringLiteral("Beta <b@x>")) +
        keyLine("pub", QStringLiteral("Beta <b@x>")));

    // Built but not shown. Tests that depend on real visibility or on the keyboard focus call
    // show() themselves.
    m_form = new tav::Form3;
}

// Asks isHidden() and not isVisible(). While the form itself has not been shown, isVisible() is
// false for every child, whereas isHidden() still tells which controls the form has hidden.
QStringList TestForm3::shown() const
{
    QStringList out;
    for (const QString &name : RightHalf)
        if (!control(name)->isHidden())
            out.append(name);
    // A hidden control of the left column goes into the result under a name that no panel set
    // contains, so the comparison fails and its output says which control is missing.
    for (const QString &name : LeftColumn)
        if (control(name)->isHidden())
            out.append(name + QStringLiteral(" (hidden!)"));
    return out;
}

void TestForm3::enterPanel(const QString &panel)
{
    if (panel == u"none") {
        m_form->Command1Click();
    } else if (panel == u"name") {
        m_form->Command8Click();
    } else if (panel == u"folder") {
        // The folder panel is reached through the name panel, and "Confirma Nome" refuses a blank
        // name with a message box. The name therefore has to be set before Command3Click.
        control<QLineEdit>(QStringLiteral("Text1"))->setText(QStringLiteral("ORV"));
        m_form->Command8Click();
        m_form->Command3Click();
    } else if (panel == u"keyfile") {
        m_form->Command9Click();
    } else if (panel == u"keylist") {
        m_form->Command11Click();
    }
    // Checked here so that a test starting from a panel does not go on from the wrong one without
    // a recorded failure.
    QCOMPARE(shown(), panelSet(panel));
}

// Decides what the listing run will produce for the public keys. prepare gives a default, and
// listingWithoutPublicKeys calls this again to put another listing in its place before it opens
// the key list.
void TestForm3::writePublicListing(const QByteArray &bytes) const
{
    prefix->serveListing(TempPrefix::Listing::Public, bytes);
}

// The folder panel on winFolder with the name ORV, ready for "Confirme cópia".
void TestForm3::copyFromFolder(const QString &winFolder)
{
    enterPanel(QStringLiteral("folder"));
    QVERIFY(control<win::DirList>(QStringLiteral("Dir1"))->setPath(winFolder));
}

// ---- layout

void TestForm3::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Given in twips; layout() converts the rectangle with tavtest::pixels before it compares it
    // with the widget's geometry.
    QTest::addColumn<QRect>("twipRect");
    QTest::addColumn<bool>("visible");

    QTest::newRow("Label1") << "Label1"
                            << "MANUTENÇÃO DE SENHAS" << QRect(600, 120, 4332, 252) << true;
    QTest::newRow("Command7") << "Command7"
                              << "Cria nova chave/senha" << QRect(240, 720, 2052, 372) << true;
    QTest::newRow("Command8") << "Command8"
                              << "Copia chave de Assinar" << QRect(240, 1440, 2052, 372) << true;
    QTest::newRow("Command9") << "Command9"
                              << "Adiciona Chave Destino" << QRect(240, 2160, 2052, 372) << true;
    // The space at the end belongs to the caption and is compared with it.
    QTest::newRow("Command11") << "Command11"
                               << "Remove chave " << QRect(240, 2880, 2055, 375) << true;
    QTest::newRow("Command1") << "Command1"
                              << "FECHA" << QRect(480, 4200, 1335, 495) << true;
    // From here on the controls belong to panels and start hidden. Their rectangles overlap, so
    // the panels must exclude one another: File1 covers 720 to 2112 from the top, and Text1, from
    // 1440 to 1812, lies inside that span. One belongs to the key-file panel, the other to the
    // name panel.
    QTest::newRow("File1") << "File1"
                           << "" << QRect(2640, 720, 2772, 1392) << false;
    QTest::newRow("Text1") << "Text1"
                           << "" << QRect(2640, 1440, 1572, 372) << false;
    QTest::newRow("Label2") << "Label2"
                            << "Selecione o diretório depois Confirme cópia" << QRect(2640, 1920, 2772, 252)
                            << false;
    QTest::newRow("Command3") << "Command3"
                              << "Confirma Nome" << QRect(2640, 2160, 1572, 372) << false;
    QTest::newRow("Dir1") << "Dir1"
                          << "" << QRect(2640, 2280, 2772, 1320) << false;
    QTest::newRow("Drive1") << "Drive1"
                            << "" << QRect(2640, 3840, 2772, 288) << false;
    QTest::newRow("Command2") << "Command2"
                              << "Confirme cópia" << QRect(2640, 4320, 1452, 372) << false;
    QTest::newRow("List2") << "List2"
                           << "" << QRect(2760, 840, 2532, 2544) << false;
}

// Checks one control per row on the freshly built form, before a button has been used, so the
// visible column describes the opening state.
void TestForm3::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twipRect);
    QFETCH(bool, visible);

    QWidget *w = control(name);
    QCOMPARE(w->geometry(), tavtest::pixels(twipRect));
    QCOMPARE(!w->isHidden(), visible);
    // Buttons and labels are the kinds that have a caption to compare. For the lists and the edit
    // field neither cast succeeds, and their empty caption column is not looked at.
    if (auto *button = qobject_cast<win::CommandButton *>(w))
        QCOMPARE(button->caption(), caption);
    else if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), caption);
    if (name.startsWith(u"Label")) {
        // The static_cast relies on each row whose name starts with Label being a QLabel.
        auto *label = static_cast<QLabel *>(w);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(label->frameShape(), QFrame::Box);
        // The mask leaves just the horizontal part of the alignment, so a vertical flag set beside
        // it does not make the comparison fail. Label1 is the centred heading and Label2 is
        // aligned left.
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask,
                 name == u"Label1" ? Qt::AlignHCenter : Qt::AlignLeft);
    }
}

void TestForm3::windowProperties()
{
    QCOMPARE(m_form->objectName(), QStringLiteral("Form3"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("ORV & VALTERA - TELA 03"));
    QVERIFY(m_form->isWindow());
    // Closing the window destroys it, which is why m_form is a QPointer. The button "FECHA" has to
    // hide the window instead; closeKeepsName goes on using the same form after it.
    QVERIFY(m_form->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->geometry(),
             QRect(win::twips(3168), win::twips(828), win::twips(5616), win::twips(5004)));
    QCOMPARE(m_form->palette().color(QPalette::Window), QColor(192, 192, 0));

    QCOMPARE(control<QLineEdit>(QStringLiteral("Text1"))->maxLength(), 8);
    QVERIFY(control<QLineEdit>(QStringLiteral("Text1"))->text().isEmpty());
    // The list does the sorting itself. A row number is therefore a position in the sorted order
    // and not in the listing file.
    QVERIFY(control<QListWidget>(QStringLiteral("List2"))->isSortingEnabled());

    // Load: the directory list on the key-copy folder, the file list following it with the
    // key-copy pattern.
    QCOMPARE(control<win::DirList>(QStringLiteral("Dir1"))->path(), QStringLiteral("C:\\CHAVES"));
    auto *file1 = control<win::FileList>(QStringLiteral("File1"));
    QCOMPARE(file1->path(), QStringLiteral("C:\\CHAVES"));
    QCOMPARE(file1->pattern(), QStringLiteral("*.asc*"));
    QCOMPARE(shown(), QStringList());

    // The default limit for an export, one minute. hangingExportIsBounded shortens it so that it
    // need not wait that long.
    QCOMPARE(m_form->exportTimeoutMs(), 60'000);
}

// Walks Qt's focus chain from Command7 until it comes back round. Widgets that are not in the
// expected list, such as labels or the inner parts of a list, are passed over. The chain also
// holds hidden widgets, so the whole order can be checked without opening a panel.
void TestForm3::focusOrder()
{
    const QStringList expected = {
        QStringLiteral("Command7"),  QStringLiteral("Command8"), QStringLiteral("Command9"),
        QStringLiteral("Command11"), QStringLiteral("Command1"), QStringLiteral("List2"),
        QStringLiteral("Drive1"),    QStringLiteral("Dir1"),     QStringLiteral("File1"),
        QStringLiteral("Text1"),     QStringLiteral("Command2"), QStringLiteral("Command3")};
    QStringList order;
    QWidget *start = control(QStringLiteral("Command7"));
    QWidget *w = start;
    do {
        if (expected.contains(w->objectName()))
            order.append(w->objectName());
        // The chain is circular, so reaching start again is the normal end. The size test covers a
        // walk that keeps meeting the expected names without returning to start: it stops at the
        // thirteenth name, one more than the twelve expected, and the comparison then fails.
        w = w->nextInFocusChain();
    } while (w != start && order.size() <= expected.size());
    QCOMPARE(order, expected);
}

// ---- panels

void TestForm3::panels_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("okBoxes");
    QTest::addColumn<QString>("starts"); // the tool command the action starts beside the window

    const QStringList panels = {QStringLiteral("none"), QStringLiteral("name"), QStringLiteral("folder"),
                                QStringLiteral("keyfile"), QStringLiteral("keylist")};
    // Pairs each left-hand button with the panel it opens. An empty target stands for staying on
    // the current panel.
    const QList<std::pair<QString, QString>> buttons = {
        {QStringLiteral("Command8"), QStringLiteral("name")},
        {QStringLiteral("Command9"), QStringLiteral("keyfile")},
        {QStringLiteral("Command11"), QStringLiteral("keylist")},
        {QStringLiteral("Command1"), QStringLiteral("none")},
        {QStringLiteral("Command7"), QString()}};
    for (const QString &from : panels) {
        for (const auto &[button, to] : buttons) {
            // Five starting panels times five buttons give 25 rows, including those that press the
            // button of the panel already open. With the four rows added below, panels() runs 29
            // times.
            const QString target = to.isEmpty() ? from : to; // key generation leaves the panel open
            QTest::addRow("%s %s", qPrintable(from), qPrintable(button))
                << from << button << target << 0
                << (button == u"Command7" ? QStringLiteral("-kg") : QString());
        }
    }
    // The actions inside a panel.
    QTest::newRow("name Command3") << QStringLiteral("name") << QStringLiteral("Command3")
                                   << QStringLiteral("folder") << 0 << QString();
    // Two boxes: the announcement of the file to be created and the outcome. The starts column is
    // empty because the export is waited for and does not run beside the window; exportOutcome
    // checks its call.
    QTest::newRow("folder Command2") << QStringLiteral("folder") << QStringLiteral("Command2")
                                     << QStringLiteral("none") << 2 << QString();
    QTest::newRow("keyfile File1") << QStringLiteral("keyfile") << QStringLiteral("File1")
                                   << QStringLiteral("none") << 0 << QStringLiteral("-ka");
    // List2 acts on row 0, which after sorting is "alfa <a@x>". Only the command is compared here;
    // keyRemoval checks the key that goes with it.
    QTest::newRow("keylist List2") << QStringLiteral("keylist") << QStringLiteral("List2")
                                   << QStringLiteral("none") << 0 << QStringLiteral("-kr");
}

void TestForm3::panels()
{
    QFETCH(QString, from);
    QFETCH(QString, action);
    QFETCH(QString, to);
    QFETCH(int, okBoxes);
    QFETCH(QString, starts);

    // Set whatever the starting panel is, because the row that leaves the name panel through
    // Command3 needs a name that is not blank.
    control<QLineEdit>(QStringLiteral("Text1"))->setText(QStringLiteral("ORV"));
    enterPanel(from);
    // The answers have to be queued before the click, since the message boxes come up while the
    // click handler is still running.
    if (okBoxes > 0)
        boxes->expectOk(okBoxes);

    if (action == u"Command8")
        m_form->Command8Click();
    else if (action == u"Command9")
        m_form->Command9Click();
    else if (action == u"Command11")
        m_form->Command11Click();
    else if (action == u"Command1")
        m_form->Command1Click();
    else if (action == u"Command7")
        m_form->Command7Click();
    else if (action == u"Command3")
        m_form->Command3Click();
    else if (action == u"Command2")
        m_form->Command2Click();
    else if (action == u"File1")
        QVERIFY(control<win::FileList>(QStringLiteral("File1"))->activateFile(QStringLiteral("PARC.asc")));
    else if (action == u"List2")
        control<win::ListBox>(QStringLiteral("List2"))->activateRow(0);

    QCOMPARE(shown(), panelSet(to));
    // No scripted answer may be left over, so an announced box that did not appear is noticed.
    QCOMPARE(boxes->pending(), 0);
    // Rows with an empty starts column skip the wait.
    if (!starts.isEmpty()) {
        // The tool runs beside the window; its record arrives when it has started.
        const auto started = [&] {
            const QList<tavtest::ToolCall> c = calls();
            // Looks at the last call and not the first, because entering the key list has already
            // logged its own -kv. From "keylist" with Command7, for instance, the log reads -kv
            // and then -kg. The emptiness test comes first since constLast() must not be called on
            // an empty list.
            return !c.isEmpty() && c.constLast().args.value(0) == starts;
        };
        QTRY_VERIFY(started());
    }
}

void TestForm3::closeKeepsName_data()
{
    QTest::addColumn<QString>("panel");
    for (const char *panel : {"none", "name", "folder", "keyfile", "keylist"})
        QTest::newRow(panel) << QString::fromLatin1(panel);
}

// Shows that "FECHA" puts the window away without resetting it: the panel is closed, while the
// typed name and the chosen folder survive to the next opening.
void TestForm3::closeKeepsName()
{
    QFETCH(QString, panel);
    // The window must really be visible first, or the check after Command1Click that it is not
    // visible would prove nothing.
    m_form->show();
    control<QLineEdit>(QStringLiteral("Text1"))->setText(QStringLiteral("ORV"));
    enterPanel(panel);
    const QString folder = control<win::DirList>(QStringLiteral("Dir1"))->path();

    m_form->Command1Click();
    // The handler hides the form and does not destroy it. m_form is dereferenced again just below,
    // and that would fail if the form had been deleted.
    QVERIFY(!m_form->isVisible());
    QCOMPARE(shown(), QStringList());

    // The next opening shows no panel; a new copy starts from the name typed before.
    m_form->show();
    QCOMPARE(shown(), QStringList());
    m_form->Command8Click();
    QCOMPARE(control<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("ORV"));
    QCOMPARE(control<win::DirList>(QStringLiteral("Dir1"))->path(), folder);
    m_form->Command1Click();
}

// ---- the name

void TestForm3::blankName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "        ";
}

// A name made of spaces counts as blank, like an empty one. The refusal is one plain box, and the
// name panel stays open so that the user can correct the entry.
void TestForm3::blankName()
{
    QFETCH(QString, name);
    m_form->Command8Click();
    control<QLineEdit>(QStringLiteral("Text1"))->setText(name);
    boxes->expectOk();
    m_form->Command3Click();

    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().at(0).text, QStringLiteral("Digite um nome para o arquivo de cópia de chave"));
    QCOMPARE(boxes->boxes().at(0).style, 0);
    QCOMPARE(boxes->boxes().at(0).title, QString());
    QCOMPARE(shown(), panelSet(QStringLiteral("name")));
}

// Types nine letters as real key events; the ninth is dropped by the field's length limit and not
// by the click handler. A name that fills the field exactly is then accepted unchanged.
void TestForm3::eightCharacterLimit()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->Command8Click();
    auto *text1 = control<QLineEdit>(QStringLiteral("Text1"));
    // Opening the name panel has to put the focus in the field, so that the user can type at once.
    QCOMPARE(QApplication::focusWidget(), text1);
    QTest::keyClicks(text1, QStringLiteral("ABCDEFGHI"));
    QCOMPARE(text1->text(), QStringLiteral("ABCDEFGH"));

    m_form->Command3Click(); // eight characters are a name
    QCOMPARE(shown(), panelSet(QStringLiteral("folder")));
    QCOMPARE(text1->text(), QStringLiteral("ABCDEFGH"));
}

void TestForm3::nameKeepsFolder()
{
    // "Copia chave de Assinar" leaves the directory list where the user left it;
    // "Adiciona Chave Destino" takes it back to the key-copy folder.
    auto *dir1 = control<win::DirList>(QStringLiteral("Dir1"));
    // The folder exists because prepare wrote chaveorv into it; the different case of the letters
    // does not matter to the path lookup.
    QVERIFY(dir1->setPath(QStringLiteral("C:\\TAVELIN")));
    enterPanel(QStringLiteral("folder"));
    QCOMPARE(dir1->path(), QStringLiteral("C:\\TAVELIN"));
    m_form->Command9Click();
    QCOMPARE(dir1->path(), QStringLiteral("C:\\CHAVES"));
}

// ---- the export

void TestForm3::exportOutcome_data()
{
    QTest::addColumn<bool>("written");
    QTest::newRow("copy written") << true;
    QTest::newRow("no copy") << false;
}

// Follows one export from start to finish, with a tool that writes the copy and with one that does
// not. The window judges by the file and says so in its second box; in both cases the panel closes
// and the name is kept.
void TestForm3::exportOutcome()
{
    QFETCH(bool, written);
    // Tells the fake tool to write no copy. It is set before the click because the tool is started
    // during it.
    if (!written)
        qputenv("FAKEPGP_EXPORT", "0");
    copyFromFolder(QStringLiteral("C:\\CHAVES"));
    boxes->expectOk(2);
    m_form->Command2Click();

    // Read at once, without a retry: Command2Click returns only after the export has ended, so its
    // record is already in the log.
    const QList<tavtest::ToolCall> c = calls();
    QCOMPARE(c.size(), 1);
    // The tool gets the path without an extension, C:\CHAVES\ORV, while the messages and the file
    // on disk have .asc at the end. Code that checks for the copy or deletes it has to use the
    // longer name.
    QCOMPARE(c.at(0).args, QStringList({QStringLiteral("-kxa"), SignKey, QStringLiteral("C:\\CHAVES\\ORV")}));
    QCOMPARE(c.at(0).mode, QStringLiteral("hidden"));

    // The texts are compared exactly, including the two spaces on either side of the path in the
    // success message.
    QCOMPARE(boxes->texts(), QStringList({QStringLiteral("Vou copiar a chave: ") + SignKey +
                                              QStringLiteral(" criando o arquivo C:\\CHAVES\\ORV.asc"),
                                          written ? QStringLiteral("Copia  C:\\CHAVES\\ORV.asc  foi gerada")
                                                  : QStringLiteral("COPIA AINDA NAO FOI GERADA")}));
    for (const tavtest::Box &box : boxes->boxes()) {
        QCOMPARE(box.style, 0);
        QCOMPARE(box.title, QString());
    }
    QCOMPARE(prefix->exists(QStringLiteral("C:\\CHAVES\\ORV.asc")), written);
    QCOMPARE(shown(), QStringList());
    QCOMPARE(control<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("ORV"));
}

// Covers the root of a drive, whose path already ends in a backslash, and a name typed with spaces
// around it. The first must not produce a doubled separator, and the second must not carry its
// spaces into the file name.
void TestForm3::exportAtDriveRoot()
{
    const QString stick = prefix->root() + QStringLiteral("/stick");
    QVERIFY(QDir().mkpath(stick));
    prefix->addDrive(u'x', stick);

    // Seven characters with the spaces, so the text fits the field's limit of eight and is not cut
    // short by setText. The export must come out as X:\ORV.
    control<QLineEdit>(QStringLiteral("Text1"))->setText(QStringLiteral("  ORV  "));
    m_form->Command8Click();
    m_form->Command3Click();
    // The user picks the drive; the directory list follows it to its root.
    control<win::DriveList>(QStringLiteral("Drive1"))->setDrive(u'x');
    QCOMPARE(control<win::DirList>(QStringLiteral("Dir1"))->path(), QStringLiteral("X:\\"));

    boxes->expectOk(2);
    m_form->Command2Click();
    // At a root the separator is empty: "X:\" followed by "ORV" gives X:\ORV. For C:\CHAVES one
    // has to be put in between.
    QCOMPARE(tav::app().PathSep, QString());

    const QList<tavtest::ToolCall> c = calls();
    QCOMPARE(c.size(), 1);
    QCOMPARE(c.at(0).args, QStringList({QStringLiteral("-kxa"), SignKey, QStringLiteral("X:\\ORV")}));
    // Looks at the host folder behind drive X, so the result does not depend on the drive mapping
    // under test.
    QVERIFY(QFile::exists(stick + QStringLiteral("/ORV.asc")));
    QCOMPARE(boxes->texts(), QStringList({QStringLiteral("Vou copiar a chave: ") + SignKey +
                                              QStringLiteral(" criando o arquivo X:\\ORV.asc"),
                                          QStringLiteral("Copia  X:\\ORV.asc  foi gerada")}));
}

void TestForm3::existingCopy_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("toolWrites");
    QTest::addColumn<QString>("outcome");    // empty: no message after the question
    QTest::addColumn<QByteArray>("content"); // the copy afterwards; empty: no copy

    QTest::newRow("yes, replaced") << int(win::IdYes) << true << "Copia  C:\\CHAVES\\ORV.asc  foi gerada"
                                   << ExportedText.toLatin1();
    // The old copy is gone before the tool runs: a tool that writes nothing leaves no copy.
    QTest::newRow("yes, tool fails") << int(win::IdYes) << false << "COPIA AINDA NAO FOI GERADA"
                                     << QByteArray();
    // The tool would write here, so finding the old text afterwards shows that the answer stopped
    // the export and not a failing tool.
    QTest::newRow("no") << int(win::IdNo) << true << "" << QByteArray("antiga\r\n");
}

// The order on yes is question, deletion of the old copy, announcement, tool, outcome. On no the
// handler stops after the question: the tool is not called and the old copy keeps its text, but
// the panel closes all the same.
void TestForm3::existingCopy()
{
    QFETCH(int, answer);
    QFETCH(bool, toolWrites);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, content);

    if (!toolWrites)
        qputenv("FAKEPGP_EXPORT", "0");
    prefix->write(QStringLiteral("C:\\CHAVES\\ORV.asc"), "antiga\r\n");
    copyFromFolder(QStringLiteral("C:\\CHAVES"));
    // The answers are queued in the order of the boxes: first the question, then OK for the
    // announcement and for the outcome, three in all. A no leaves just the question.
    boxes->expect(answer);
    if (!outcome.isEmpty())
        boxes->expectOk(2);
    m_form->Command2Click();

    const QList<tavtest::Box> &shownBoxes = boxes->boxes();
    QVERIFY(!shownBoxes.isEmpty());
    QCOMPARE(shownBoxes.at(0).text, QStringLiteral("Já existe a cópia C:\\CHAVES\\ORV.asc SOBREPÕE ? "));
    // The question has style 4 and takes win::IdYes or win::IdNo, whereas the plain messages
    // elsewhere have style 0 and are answered with OK.
    QCOMPARE(shownBoxes.at(0).style, 4);
    QCOMPARE(shownBoxes.at(0).title, QStringLiteral("Já existe arquivo. SOBREPÕE?"));
    if (outcome.isEmpty()) {
        QCOMPARE(shownBoxes.size(), 1);
        QVERIFY(calls().isEmpty());
    } else {
        QCOMPARE(shownBoxes.size(), 3);
        // Box 0 is the question and box 1 the announcement, which leaves the outcome at index 2.
        QCOMPARE(shownBoxes.at(2).text, outcome);
        QCOMPARE(calls().size(), 1);
    }
    if (content.isEmpty())
        QVERIFY(!prefix->exists(QStringLiteral("C:\\CHAVES\\ORV.asc")));
    else
        QVERIFY(prefix->read(QStringLiteral("C:\\CHAVES\\ORV.asc")).startsWith(content));
    QCOMPARE(shown(), QStringList());
}

// An old copy that cannot be deleted ends the export. Only two boxes appear, the question and the
// failure, so the deletion is tried before the announcement and before the tool is started; the
// old copy keeps its contents.
void TestForm3::readOnlyCopy()
{
    const QString copy = QStringLiteral("C:\\CHAVES\\ORV.asc");
    prefix->write(copy, "antiga\r\n");
    // Done after the write above, since the file must have its contents before it becomes
    // read-only.
    QVERIFY(win::fs::setAttributes(copy, win::fs::ReadOnly));
    copyFromFolder(QStringLiteral("C:\\CHAVES"));
    boxes->expectYes();
    boxes->expectOk();
    m_form->Command2Click();

    QCOMPARE(boxes->boxes().size(), 2);
    QVERIFY2(boxes->boxes().at(1).text.startsWith(QStringLiteral("Não foi possível apagar a cópia ") + copy),
             qPrintable(boxes->boxes().at(1).text));
    QVERIFY(calls().isEmpty());
    QCOMPARE(prefix->read(copy), QByteArray("antiga\r\n"));
    QCOMPARE(shown(), QStringList());

    // The window goes on working.
    m_form->Command8Click();
    QCOMPARE(shown(), panelSet(QStringLiteral("name")));
}

void TestForm3::noSigningKey_data()
{
    QTest::addColumn<QByteArray>("chaveorv"); // "-": no file; "/": a folder in its place
    QTest::addColumn<QString>("said");
    const QString none = QStringLiteral("não existe ou está vazio");
    QTest::newRow("missing") << QByteArray("-") << none;
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("spaces") << QByteArray("    \r\n") << none;
    // There, but the disk does not give it: the reason, not a key never chosen.
    QTest::newRow("unreadable") << QByteArray("/") << QStringLiteral("Não foi possível ler");
}

// The signing key is checked before anything else. A single box appears although ORV.asc already
// exists; if the key were read later, the question about overwriting would come first.
void TestForm3::noSigningKey()
{
    QFETCH(QByteArray, chaveorv);
    QFETCH(QString, said);
    // prepare has already written a valid key file, so it must go before the test can leave it out
    // or put a folder in its place.
    if (chaveorv == "-" || chaveorv == "/")
        QVERIFY(QFile::remove(prefix->host(QStringLiteral("c:\\tavelin\\chaveorv"))));
    if (chaveorv == "/")
        QVERIFY(QDir().mkdir(prefix->host(QStringLiteral("c:\\tavelin\\chaveorv"))));
    else if (chaveorv != "-")
        prefix->write(QStringLiteral("c:\\tavelin\\chaveorv"), chaveorv);
    // An old copy that must neither be questioned nor deleted.
    prefix->write(QStringLiteral("C:\\CHAVES\\ORV.asc"), "antiga\r\n");

    copyFromFolder(QStringLiteral("C:\\CHAVES"));
    boxes->expectOk();
    m_form->Command2Click();

    QCOMPARE(boxes->boxes().size(), 1);
    QVERIFY2(boxes->boxes().at(0).text.contains(QStringLiteral("c:\\tavelin\\chaveorv")),
             qPrintable(boxes->boxes().at(0).text));
    QVERIFY2(boxes->boxes().at(0).text.contains(said), qPrintable(boxes->boxes().at(0).text));
    QCOMPARE(boxes->boxes().at(0).style, 0);
    QVERIFY(calls().isEmpty());
    QCOMPARE(prefix->read(QStringLiteral("C:\\CHAVES\\ORV.asc")), QByteArray("antiga\r\n"));
    QCOMPARE(shown(), QStringList());
}

// A tool that does not come to an end must not freeze the window for good. The export is cut off
// at the limit and reported as not done, and the panel closes as after any other outcome.
void TestForm3::hangingExportIsBounded()
{
    qputenv("FAKEPGP_HANG", "120");
    // 300 ms keeps the test short. The message speaks of 1 segundo, so a limit below one second is
    // not reported as zero.
    m_form->setExportTimeoutMs(300);
    copyFromFolder(QStringLiteral("C:\\CHAVES"));
    boxes->expectOk(2);
    m_form->Command2Click();

    // The call is in the log although the tool was stopped, because it records the call when it
    // starts and not when it finishes.
    QCOMPARE(calls().size(), 1);
    // The classic message first, then why: the tool did not finish in time.
    QCOMPARE(boxes->texts().value(1),
             QStringLiteral("COPIA AINDA NAO FOI GERADA\n\nO programa de criptografia "
                            "não terminou em 1 segundo e foi encerrado."));
    QVERIFY(!prefix->exists(QStringLiteral("C:\\CHAVES\\ORV.asc")));
    QCOMPARE(shown(), QStringList());
}

// ---- key generation and key add

void TestForm3::keyGeneration()
{
    enterPanel(QStringLiteral("name"));
    m_form->Command7Click();
    // The tool runs beside the window and the click returns without waiting for it, hence the
    // retry.
    QTRY_COMPARE(calls().size(), 1);
    QCOMPARE(calls().at(0).args, QStringList({QStringLiteral("-kg"), QStringLiteral("1")}));
    QCOMPARE(calls().at(0).mode, QStringLiteral("maximized"));
    QCOMPARE(shown(), panelSet(QStringLiteral("name")));
}

void TestForm3::keyAdd_data()
{
    QTest::addColumn<QString>("folder"); // where the user goes after the panel opened
    QTest::addColumn<QString>("file");   // the name double-clicked there
    QTest::addColumn<QString>("expectedPath");
    QTest::newRow("key-copy folder") << ""
                                     << "PARC.asc"
                                     << "C:\\CHAVES\\PARC.asc";
    QTest::newRow("drive root") << "X:\\"
                                << "PARC.asc"
                                << "X:\\PARC.asc";
    // Beside PARC.asc on the stick: the name with its spaces is another file.
    QTest::newRow("name with a leading space") << "X:\\"
                                               << " PARC.asc"
                                               << "X:\\ PARC.asc";
    QTest::newRow("name with a trailing space") << "X:\\"
                                                << "PARC.asc "
                                                << "X:\\PARC.asc ";
}

// Opens the key-file panel, optionally moves to another folder, and double-clicks a file there.
// The full path must reach the tool exactly as listed, as one argument, including spaces at either
// end of the name.
void TestForm3::keyAdd()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, expectedPath);

    const QString stick = prefix->root() + QStringLiteral("/stick");
    QVERIFY(QDir().mkpath(stick));
    QFile::copy(prefix->host(QStringLiteral("C:\\CHAVES\\PARC.asc")), stick + QStringLiteral("/PARC.asc"));
    // In the rows where file is PARC.asc the target is already there from the line above.
    // QFile::copy does not overwrite and returns false, so its result is not checked.
    QFile::copy(prefix->host(QStringLiteral("C:\\CHAVES\\PARC.asc")), stick + u'/' + file);
    prefix->addDrive(u'x', stick);

    auto *dir1 = control<win::DirList>(QStringLiteral("Dir1"));
    auto *file1 = control<win::FileList>(QStringLiteral("File1"));
    // Moved away first, so that the check after Command9Click shows the button bringing the list
    // back to the key-copy folder.
    QVERIFY(dir1->setPath(QStringLiteral("C:\\TAVELIN")));
    m_form->Command9Click();
    QCOMPARE(dir1->path(), QStringLiteral("C:\\CHAVES"));
    QCOMPARE(file1->path(), QStringLiteral("C:\\CHAVES"));
    // A copy whose extension only begins with asc is listed too.
    QCOMPARE(file1->files(), QStringList({QStringLiteral("PARC.asc"), QStringLiteral("PARC2.ascx")}));
    if (!folder.isEmpty())
        QVERIFY(dir1->setPath(folder));

    // Attached before the double-click, because the signal is emitted while the activation is
    // being handled. The form asks for Form2 to be hidden exactly once.
    QSignalSpy hideForm2(m_form.data(), &tav::Form3::hideForm2Requested);
    QVERIFY(file1->activateFile(file));
    QCOMPARE(hideForm2.size(), 1);
    QCOMPARE(shown(), QStringList());
    QTRY_COMPARE(calls().size(), 1);
    QCOMPARE(calls().at(0).args, QStringList({QStringLiteral("-ka"), expectedPath}));
    QCOMPARE(calls().at(0).mode, QStringLiteral("normal"));
}

void TestForm3::keyCopyFolderMissing_data()
{
    QTest::addColumn<QString>("keyCopyFolder");
    QTest::addColumn<bool>("shownBefore"); // the directory list stood on it before it went
    QTest::addColumn<QString>("removed");  // the folder removed behind the window's back
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("listed"); // the folder the two lists show afterwards

    QTest::newRow("removed while shown") << "C:\\CHAVES\\" << true << "C:\\CHAVES"
                                         << "Pasta não encontrada: C:\\CHAVES\\"
                                         << "C:\\";
    QTest::newRow("removed, a folder deep") << "C:\\A\\B\\" << true << "C:\\A\\B"
                                            << "Pasta não encontrada: C:\\A\\B\\"
                                            << "C:\\A";
    // Here the list was never on the missing folder, so it stays on C:\CHAVES, where prepare and
    // the form's loading put it.
    QTest::newRow("never there") << "C:\\NAOHA\\" << false << ""
                                 << "Pasta não encontrada: C:\\NAOHA\\"
                                 << "C:\\CHAVES";
    QTest::newRow("unknown drive") << "Q:\\CHAVES\\" << false << ""
                                   << "Pasta não encontrada: Q:\\CHAVES\\"
                                   << "C:\\CHAVES";
    QTest::newRow("no default") << "" << false << ""
                                << "Não há pasta default para este tipo de arquivo."
                                << "C:\\CHAVES";
}

// "Adiciona Chave Destino" with a key-copy folder that cannot be used: one message, and the panel
// opens nevertheless, with both lists on a folder that exists.
void TestForm3::keyCopyFolderMissing()
{
    QFETCH(QString, keyCopyFolder);
    QFETCH(bool, shownBefore);
    QFETCH(QString, removed);
    QFETCH(QString, message);
    QFETCH(QString, listed);

    auto *dir1 = control<win::DirList>(QStringLiteral("Dir1"));
    auto *file1 = control<win::FileList>(QStringLiteral("File1"));
    if (shownBefore) {
        prefix->write(keyCopyFolder + QStringLiteral("velha.asc"), "x");
        QVERIFY(dir1->setPath(keyCopyFolder));
        // Makes sure that the file list had really read the folder. Without this, the later check
        // that velha.asc has gone could pass on a list that never held it.
        QVERIFY(file1->files().contains(QStringLiteral("velha.asc")));
    }
    if (!removed.isEmpty())
        QVERIFY(QDir(prefix->host(removed)).removeRecursively());
    // Changed after the form was built, so the click has to use the current setting and not one
    // remembered from loading.
    tav::app().KeyCopyFolder = keyCopyFolder;

    boxes->expectOk();
    m_form->Command9Click();

    QCOMPARE(boxes->texts(), QStringList{message});
    QCOMPARE(boxes->boxes().at(0).style, 0);
    // The lists stand on a folder that exists, and say what is in it.
    QCOMPARE(dir1->path(), listed);
    QCOMPARE(file1->path(), listed);
    QVERIFY(!file1->files().contains(QStringLiteral("velha.asc")));
    QCOMPARE(shown(), panelSet(QStringLiteral("keyfile")));
}

// Choosing a drive that cannot be read is undone without a message: the drive list returns to C,
// and the directory list and the open panel stay as they were.
void TestForm3::unreadableDrive()
{
    // The host folder behind the drive does not exist, which makes Q a drive that is listed but
    // cannot be read.
    prefix->addDrive(u'q', prefix->root() + QStringLiteral("/not-there"));
    m_form->Command9Click();
    auto *drive1 = control<win::DriveList>(QStringLiteral("Drive1"));
    drive1->setDrive(u'q');
    // Silently back to the drive the directory list stands on.
    QCOMPARE(drive1->drive(), QChar(u'c'));
    QCOMPARE(control<win::DirList>(QStringLiteral("Dir1"))->path(), QStringLiteral("C:\\CHAVES"));
    QVERIFY(boxes->boxes().isEmpty());
    QCOMPARE(shown(), panelSet(QStringLiteral("keyfile")));
}

// A decryption leaves drive C's own folder on the plain-files folder: a drive that cannot be
// read afterwards leaves the key-file panel on the folder it showed.
void TestForm3::unreadableDriveAfterDecryption()
{
    prefix->addDrive(u'q', prefix->root() + QStringLiteral("/not-there"));
    prefix->makeFolder(QStringLiteral("C:\\PLANO"));
    prefix->write(QStringLiteral("C:\\CRIPTO\\carta.pgp"), "encrypted");
    tav::app().PlainFolder = QStringLiteral("C:\\PLANO\\");
    // Opened before the decryption, so the directory list already stands on C:\CHAVES when drive
    // C's own folder changes. Going back has to use the list's path; just selecting C again would
    // land on C:\PLANO.
    m_form->Command9Click();
    QVERIFY(tavtest::decryptOnce(QStringLiteral("C:\\CRIPTO"), QStringLiteral("carta.pgp"),
                                 QStringLiteral("carta.doc")));
    // Confirms that the decryption took place, as otherwise drive C's folder would not have moved
    // and the rest would test nothing new.
    QVERIFY(prefix->exists(QStringLiteral("C:\\PLANO\\carta.doc")));

    auto *drive1 = control<win::DriveList>(QStringLiteral("Drive1"));
    drive1->setDrive(u'q');

    QCOMPARE(drive1->drive(), QChar(u'c'));
    QCOMPARE(control<win::DirList>(QStringLiteral("Dir1"))->path(), QStringLiteral("C:\\CHAVES"));
    auto *file1 = control<win::FileList>(QStringLiteral("File1"));
    QCOMPARE(file1->path(), QStringLiteral("C:\\CHAVES"));
    QVERIFY(file1->files().contains(QStringLiteral("PARC.asc")));
    QVERIFY(boxes->boxes().isEmpty());
    QCOMPARE(shown(), panelSet(QStringLiteral("keyfile")));
}

// ---- key list and removal

void TestForm3::keyList()
{
    m_form->Command11Click();
    // The listing script ran hidden and was waited for; the list sorts the public keys itself.
    QCOMPARE(calls().size(), 1);
    QCOMPARE(calls().at(0).args, QStringList({QStringLiteral("-kv")}));
    QCOMPARE(calls().at(0).mode, QStringLiteral("hidden"));
    QCOMPARE(control<win::ListBox>(QStringLiteral("List2"))->entries(),
             QStringList({QStringLiteral("alfa <a@x>"), QStringLiteral("Beta <b@x>"),
                          QStringLiteral("Beta <b@x>"), QStringLiteral("Zeta <z@x>")}));

    // A second opening starts from an empty list.
    m_form->Command11Click();
    // Four and not eight: the second click fills the list anew and does not append to it.
    QCOMPARE(control<win::ListBox>(QStringLiteral("List2"))->count(), 4);
}

void TestForm3::keyRemoval_data()
{
    QTest::addColumn<QString>("entry"); // empty: double-click the row of "Zeta <z@x>"
    QTest::addColumn<QString>("userId");
    QTest::newRow("double-click") << ""
                                  << "Zeta <z@x>";
    QTest::newRow("padded text") << "  Beta <b@x>  "
                                 << "Beta <b@x>";
}

// Removes a key either by double-clicking its row or by handing the entry's text to the handler.
// The spaces around the text must be trimmed, since the tool is given the bare user ID.
void TestForm3::keyRemoval()
{
    QFETCH(QString, entry);
    QFETCH(QString, userId);

    m_form->Command11Click();
    auto *list2 = control<win::ListBox>(QStringLiteral("List2"));
    if (entry.isEmpty())
        list2->activateRow(int(list2->entries().indexOf(userId)));
    else
        m_form->List2DblClick(entry);
    QCOMPARE(shown(), QStringList());

    // The first call is the listing that opened the panel, so the removal is the second.
    QTRY_COMPARE(calls().size(), 2);
    QCOMPARE(calls().at(1).args, QStringList({QStringLiteral("-kr"), userId}));
    QCOMPARE(calls().at(1).mode, QStringLiteral("maximized"));
}

// A heading, a secret key and a closing count line: none of them is a public key, so the list
// stays empty. This is a valid listing, and the panel opens with no message scripted.
void TestForm3::listingWithoutPublicKeys()
{
    writePublicListing("Key ring: 'pubring.pgp'\r\n" + keyLine("sec", QStringLiteral("Secreta <s@x>")) +
                       "0 matching keys found.\r\n");
    m_form->Command11Click();
    QCOMPARE(shown(), panelSet(QStringLiteral("keylist")));
    QCOMPARE(control<win::ListBox>(QStringLiteral("List2"))->count(), 0);
}

void TestForm3::missingListing()
{
    // Without its script the listing cannot be made at all, unlike in failedListing, where a
    // script runs and ends badly.
    QVERIFY(QFile::remove(prefix->host(QStringLiteral("c:\\tavelin\\atualiza.bat"))));
    QVERIFY(!prefix->exists(QStringLiteral("c:\\tavelin\\chaves")));
    boxes->expectOk(2);
    m_form->Command11Click();

    // The failure was reported, the list is empty, and the window goes on working.
    QVERIFY(!boxes->boxes().isEmpty());
    // The texts are joined because it does not matter which of the boxes names the listing file.
    QVERIFY(boxes->texts().join(u'\n').contains(QStringLiteral("chaves")));
    QCOMPARE(shown(), panelSet(QStringLiteral("keylist")));
    QCOMPARE(control<win::ListBox>(QStringLiteral("List2"))->count(), 0);
    m_form->Command9Click();
    QCOMPARE(shown(), panelSet(QStringLiteral("keyfile")));
}

void TestForm3::failedListing_data()
{
    QTest::addColumn<QByteArray>("script"); // "": the installed one, with a tool that fails
    QTest::addColumn<QString>("message");

    QTest::newRow("tool fails") << QByteArray()
                                << "A lista de chaves c:\\tavelin\\chaves não foi gerada: "
                                   "c:\\tavelin\\atualiza.bat terminou com erro (código 1).";
    // The script leaves one well-formed public key behind and then ends with code 3. The exit code
    // decides: the key must not appear in the list, and the message gives the 3.
    QTest::newRow("script fails after a partial listing")
        << QByteArray(
               "printf 'pub  1024/0A1B2C3D 2024/01/02 Metade <m@x>\\r\\n' > \"$PGPPATH/chaves\"\nexit 3\n")
        << "A lista de chaves c:\\tavelin\\chaves não foi gerada: c:\\tavelin\\atualiza.bat terminou com "
           "erro (código 3).";
    // A script that reports success but leaves no file gets a message of its own, which has no
    // exit code to name.
    QTest::newRow("script writes nothing") << QByteArray("exit 0\n")
                                           << "A lista de chaves c:\\tavelin\\chaves não foi encontrada: o "
                                              "programa de criptografia não a gerou.";
}

// Three ways for the listing to fail, each with a single message and an open but empty list. The
// old listing file must not be mistaken for a new one; in the row where the script writes nothing,
// it would otherwise be shown as the result.
void TestForm3::failedListing()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, message);

    // A listing of an earlier run, which the list must never show again.
    prefix->write(QStringLiteral("c:\\tavelin\\chaves"), keyLine("pub", QStringLiteral("Velha <v@x>")));
    // An empty script column keeps the installed script and makes the tool it runs fail with code
    // 1, the code that the message must then report.
    if (script.isEmpty())
        qputenv("FAKEPGP_EXIT", "1");
    else
        prefix->write(QStringLiteral("c:\\tavelin\\atualiza.bat"), script);
    boxes->expectOk();
    m_form->Command11Click();

    QCOMPARE(boxes->texts(), QStringList{message});
    QCOMPARE(shown(), panelSet(QStringLiteral("keylist")));
    QCOMPARE(control<win::ListBox>(QStringLiteral("List2"))->count(), 0);
}

// ---- help

void TestForm3::helpTopics_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::newRow("Command7") << "Command7"
                              << "*criachave*";
    QTest::newRow("Command8") << "Command8"
                              << "*copiachave*";
    QTest::newRow("Command9") << "Command9"
                              << "*addchave*";
    QTest::newRow("Command11") << "Command11"
                               << "*delchave*";
    QTest::newRow("Command3") << "Command3"
                              << "*confirmacopia*";
}

// Moving the mouse over a button asks for its help topic. The test looks at the signal with the
// topic's key and not at a help window.
void TestForm3::helpTopics()
{
    QFETCH(QString, button);
    QFETCH(QString, key);

    m_form->show();
    m_form->Command8Click(); // Command3 is on the name panel
    // Created after the panel is open, so that a request made while opening it would not be
    // counted.
    QSignalSpy help(m_form.data(), &tav::Form3::helpRequested);
    QWidget *w = control(button);
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // Built by hand and sent straight to the button, with no mouse button pressed, so the test
    // does not depend on where the real pointer is.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);

    QCOMPARE(help.size(), 1);
    QCOMPARE(help.at(0).at(0).toString(), key);
}

// The three steps done at the keyboard, Enter on the button with the focus: after each, the
// focus stands where the next choice is or on the step's own button, never passed on to
// "Cria nova chave/senha", where the next Enter or Space would start a key generation.
void TestForm3::keyboardFocusAfterEachStep()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
    // The name alone is not enough; the focused widget must also belong to this form. With no
    // focus at all the result is false.
    const auto focusIs = [this](const char *name) {
        QWidget *f = QApplication::focusWidget();
        return f && f->objectName() == QLatin1String(name) && f->window() == m_form.data();
    };
    // Sends Enter to whatever has the focus at that moment. The focus is therefore set or checked
    // before each use, because a misplaced focus would press another button.
    const auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };

    control(QStringLiteral("Command8"))->setFocus();
    enter(); // "Copia chave de Assinar"
    QVERIFY(focusIs("Text1"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ORV"));
    // Command2 comes between Text1 and Command3 in the focus chain, but it is hidden on the name
    // panel, so Tab skips it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(focusIs("Command3"));
    enter(); // "Confirma Nome"
    QVERIFY2(focusIs("Dir1"), qPrintable(QApplication::focusWidget()->objectName()));
    // File1 and Text1 come next in the chain and are hidden on this panel, so Tab goes straight to
    // Command2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(focusIs("Command2"));
    boxes->expectOk(2);
    enter(); // "Confirme cópia"
    QVERIFY2(focusIs("Command8"), qPrintable(QApplication::focusWidget()->objectName()));
    QCOMPARE(calls().size(), 1);

    control(QStringLiteral("Command9"))->setFocus();
    enter(); // "Adiciona Chave Destino"
    QVERIFY(focusIs("File1"));
    enter(); // the first copy, PARC.asc
    QTRY_COMPARE(calls().size(), 2);
    QCOMPARE(calls().at(1).args.value(0), QStringLiteral("-ka"));
    QVERIFY2(focusIs("Command9"), qPrintable(QApplication::focusWidget()->objectName()));

    control(QStringLiteral("Command11"))->setFocus();
    enter(); // "Remove chave "
    QVERIFY(focusIs("List2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    enter();
    // The log now holds -kxa, -ka, -kv and -kr, in that order, which puts the removal at index 3.
    QTRY_COMPARE(calls().size(), 4); // the listing, then the removal
    QCOMPARE(calls().at(3).args.value(0), QStringLiteral("-kr"));
    QVERIFY2(focusIs("Command11"), qPrintable(QApplication::focusWidget()->objectName()));
    // Nothing started a key generation on the way.
    for (const tavtest::ToolCall &call : calls())
        QVERIFY(call.args.value(0) != QStringLiteral("-kg"));
}

// The moc file included below is needed because the class with Q_OBJECT is defined in this source
// and not in a header; it has to come after the class definition.
QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
