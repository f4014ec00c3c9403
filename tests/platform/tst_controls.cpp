// The classic controls: drive, directory and file lists with their Change, Click and DblClick
// events, the sorted list box, the wrapping command button, the bordered label, the text box
// limit and twips.
#include "tests/support/controls.h"
#include "tests/support/tempprefix.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/browsepanel.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/messages.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <cerrno>
#include <functional>
#include <sys/xattr.h>

using namespace win;
using tavtest::TempPrefix;

namespace {

// Panel's pattern callback hands this text to File1, fileListPatterns uses it as a data row, and
// panelOpensFolderItStandsOn compares File1's pattern with it. It holds no *.pgp, which lets that
// last test tell it apart from a pattern set by hand.
const QString kPlain = QStringLiteral(
    "*.doc;*.txt;*.tex;*.bat;*.xlc;*.html;*.htm;*.dot;*.ini;*.prg;*.rtf;*.mws;*.eml;*.msg;*.log;*.wri");

// A list written as one string of names separated by spaces.
QStringList names(const char *spaced)
{
    // Runs of blanks yield no empty names, and an empty text yields an empty list. A name that
    // itself holds a blank cannot be written this way.
    return QString::fromUtf8(spaced).split(u' ', Qt::SkipEmptyParts);
}

// Reads the text as drawn, straight from the items. It can differ from files() or entries(), which
// give the real names: an entry holding U+202E is drawn with <U+202E> in its place. Reading the
// items also asks the control for nothing, so a test can see whether the list brought itself up to
// date.
QStringList itemTexts(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out.append(list.item(i)->text());
    return out;
}

// Takes the entries as they stand and does not open the list. A test that expects a drive added or
// removed meanwhile has to call refreshDrives() or showPopup() first.
QStringList comboTexts(const QComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out.append(box.itemText(i));
    return out;
}

// The match takes the whole text and its case, so "ALFA" does not find "alfa". The result is null
// when nothing matches, and the item stays the property of the list: fetch it again after anything
// that re-reads the list.
QListWidgetItem *findItem(const QListWidget &list, const QString &text)
{
    const auto found = list.findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The browsing panel every window of the program uses: Dir1 Change points File1 and Drive1
// at the new folder; Drive1 Change moves Dir1 to the chosen drive, or Drive1 back on failure.
struct Panel
{
    // Members are built in the order they stand here. The window comes first because the three
    // lists take it as parent, and it deletes them when the struct goes; the panel comes last
    // because it needs all three lists.
    QWidget window;
    DriveList *drive1 = new DriveList(QStringLiteral("Drive1"), &window);
    DirList *dir1 = new DirList(QStringLiteral("Dir1"), &window);
    FileList *file1 = new FileList(QStringLiteral("File1"), &window);
    int driveFailures = 0;
    QStringList unreadable; // the drives' texts the panel told
    // The last callback holds the address of this struct, so a Panel has to stay where it was
    // built. The pattern is a callback too, asked for by the panel, which is how kPlain reaches
    // File1 without a test setting it.
    BrowsePanel *panel = new BrowsePanel(drive1, dir1, file1,
                                         {.pattern = [] { return kPlain; },
                                          .rereadOnChange = true,
                                          .unreadableDrive =
                                              [this](const QString &drive) {
                                                  ++driveFailures;
                                                  unreadable.append(drive);
                                              }});
};

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of one with
// data, so rows share no folders or drives. A _data function runs before init(), which means it
// can fill in texts and numbers but cannot use m_prefix.
class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void twipsScaleWithScreen();
    void commandButtonWrapsCaption();
    void commandButtonReportsMovement();
    void commandButtonTakesEnter_data();
    void commandButtonTakesEnter();
    void focusMarkIsSeen_data();
    void focusMarkIsSeen();
    void listBoxShowsLongEntriesWhole();
    void messageBoxShowsItsTitleWhole();
    void windowsStayOnScreen();
    void listsAreNamedForScreenReaders();
    void labelBorderAndAlignment_data();
    void labelBorderAndAlignment();
    void textBoxLimitsTyping_data();
    void textBoxLimitsTyping();
    void listBoxSortsWithoutCase();
    void listsSortAsPortuguese();
    void listBoxDblClick();
    void messageLinesKeepWordsAndPaths_data();
    void messageLinesKeepWordsAndPaths();
    void messageBoxShowsTheLines();

    void driveListEntries();
    void driveListChange();
    void driveListFollowsPendrive();

    void dirListChange_data();
    void dirListChange();
    void dirListShowsTree();
    void dirListMouse();
    void dirListOpenEntry();
    void dirListRowsOfTheClassicHeight();

    void fileListLeavesOutHidden();
    void fileListLeavesOutNamesWindowsCannotHold();
    void listsShowControlsInert();
    void fileListPatterns_data();
    void fileListPatterns();
    void fileListRereads();
    void fileListChoosing();
    void fileListMouseAndKeyboard();

    void panelRemembersFolderPerDrive();
    void panelFallsBackFromBrokenDrive();
    void panelStaysWhenItsDriveFolderMoved();
    void panelOpensFolderItStandsOn();
    void controlsKeepOwnColours();

private:
    // Tells whether the file system under drive C can store extended attributes, on which the
    // hidden and system marks rest. Tests that set those marks ask here first and choose their
    // expected list by the answer.
    bool xattrs() const;
    std::unique_ptr<TempPrefix> m_prefix;
    QString m_home; // host folder of drive H
};

// Builds the map the tests count on: c with the folders below, h on a real home folder, q on a
// folder that does not exist. The drive lists also show a z for "/", which comes with the prefix
// itself. A drive or folder added here shifts the row numbers and expected lists of many tests.
void TestControls::init()
{
    m_prefix = std::make_unique<TempPrefix>(TempPrefix::Contents::DriveMap);
    // The names are picked for the checks. "alfa" and "Beta" come in this order only when case is
    // ignored, since "B" has a lower code than "a"; ".oculta" must stay out of the folder list;
    // "fundo" gives "alfa" a sub-folder to go down into.
    m_prefix->makeHostFolders({QStringLiteral("dados/Beta"), QStringLiteral("dados/alfa/fundo"),
                               QStringLiteral("dados/.oculta"), QStringLiteral("tavelin/trab")});
    m_home = m_prefix->root() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/docs")));
    m_prefix->addDrive(u'h', m_home);
    // The target is never created, which makes q the drive that is listed but cannot be read.
    // Creating it would turn the failure cases of dirListChange and of the panel tests into
    // successes.
    m_prefix->addDrive(u'q', m_prefix->root() + QStringLiteral("/sem-midia"));
}

// The prefix goes first because QCOMPARE leaves the function when it fails: in the other order a
// window left over would also keep the temporary drive map alive into the next test.
void TestControls::cleanup()
{
    m_prefix.reset();
    // Every control of a test lives on that test's stack: nothing may be left over.
    QCOMPARE(tavtest::windowsLeft(), QStringList());
}

// Sets a throw-away attribute on the drive C folder and takes it off again. ENOTSUP alone gives
// false; with another error the answer is true, and the tests then stop at their own setAttributes
// check instead of quietly expecting the marked names to show.
bool TestControls::xattrs() const
{
    // The encoded path needs a variable of its own, since constData() points into it and both
    // calls below use that pointer.
    const QByteArray probe = QFile::encodeName(m_prefix->driveC());
    if (::lsetxattr(probe.constData(), "user.tavelin_probe", "1", 1, 0) != 0 && errno == ENOTSUP)
        return false;
    ::lremovexattr(probe.constData(), "user.tavelin_probe");
    return true;
}

// A twip is 1/1440 of an inch, so pixels are twips * dpi / 1440, rounded. At 96 dpi that is a
// division by 15: 2052 gives 136.8 and so 137, 2544 gives 169.6 and so 170. The fixed rectangle at
// the end is compared at 96 dpi only; the other checks follow the screen.
void TestControls::twipsScaleWithScreen()
{
    const double dpi =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96.0;
    QCOMPARE(twips(1440), qRound(dpi));
    QCOMPARE(twips(2052), qRound(2052 * dpi / 1440));
    QCOMPARE(twips(0), 0);
    QWidget w;
    setTwipsGeometry(&w, 3000, 1200, 2052, 2544);
    QCOMPARE(w.geometry(), QRect(twips(3000), twips(1200), twips(2052), twips(2544)));
    if (qFuzzyCompare(dpi, 96.0))
        QCOMPARE(w.geometry(), QRect(200, 80, 137, 170));
}

// The sizes are those at which the caption has to break. At 96 dpi the button is 137 by 33 pixels,
// room for two lines of 8 point text but not for the caption on one line.
void TestControls::commandButtonWrapsCaption()
{
    const QString caption = QStringLiteral("  Seleciona  Arquivo para                     Criptografar");
    QWidget window;
    // The family stays and the size alone changes. The font goes to the window before the button
    // is made, and the button inherits it; the line counts checked further down depend on this
    // size.
    QFont classic = window.font(); // the program's own font (set once at start)
    classic.setPointSize(8);
    window.setFont(classic);
    auto *button = new CommandButton(QStringLiteral("Command1"), caption, &window);
    setTwipsGeometry(button, 0, 0, 2052, 492);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("Command1")), button);
    // Both caption() and text() keep the blanks exactly as given, although the label draws a
    // different text. Code that looks a button up by its caption can therefore use the original
    // string.
    QCOMPARE(button->caption(), caption);
    QCOMPARE(button->text(), caption);
    // The caption is drawn by one word-wrapping label that covers the button.
    const auto labels = button->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QLabel *wrap = labels.first();
    QVERIFY(wrap->wordWrap());
    // The long run of blanks is where the caption breaks; the blanks are not drawn.
    QCOMPARE(wrap->text(), QStringLiteral("Seleciona  Arquivo para\nCriptografar"));
    // QTest hands a mouse event straight to the widget it is given, so the attribute is checked by
    // itself. It is what makes a real click on the label reach the button beneath, instead of
    // ending at the label.
    QVERIFY(wrap->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(button->rect().contains(wrap->geometry()));
    // The height of one line is the measure for the two checks that follow: at least twice that
    // height means the text wraps, and less than three times means it wraps once.
    const int oneLine = wrap->fontMetrics().height();
    QVERIFY2(wrap->heightForWidth(wrap->width()) >= 2 * oneLine, "a long caption takes two lines");
    QVERIFY2(wrap->heightForWidth(wrap->width()) < 3 * oneLine, "and no more than two");

    // A click lands on the button through the label.
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton, {}, wrap->geometry().center());
    QCOMPARE(clicked.count(), 1);

    // Widened until it fits, the caption is laid out again and shown exactly as written.
    setTwipsGeometry(button, 0, 0, 9000, 492);
    // At 9000 twips the button is 600 pixels wide at 96 dpi. Nothing set the caption again, so the
    // resize alone must have produced the new layout, and with it the leading blanks and the long
    // run come back.
    QCOMPARE(wrap->text(), caption);

    // The new caption has to reach three places: caption(), text() and the label that draws it. A
    // label left with the old text would show one thing while the program and a screen reader use
    // another.
    button->setCaption(QStringLiteral("FIM"));
    QCOMPARE(button->caption(), QStringLiteral("FIM"));
    QCOMPARE(button->text(), QStringLiteral("FIM"));
    QCOMPARE(wrap->text(), QStringLiteral("FIM"));
}

// The clicks column counts clicks of the button with the focus. The letter row is the
// counter-check: it would fail if the button took just any key for a click.
void TestControls::commandButtonTakesEnter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Enter") << int(Qt::Key_Return) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << 1;
    QTest::newRow("a letter") << int(Qt::Key_A) << 0;
}

// As on the classic platform: Enter clicks the button with the focus, as Space does, and only
// that one.
void TestControls::commandButtonTakesEnter()
{
    QFETCH(int, key);
    QFETCH(int, clicks);
    QWidget window;
    auto *first = new CommandButton(QStringLiteral("Command1"), QStringLiteral("Um"), &window);
    auto *second = new CommandButton(QStringLiteral("Command2"), QStringLiteral("Dois"), &window);
    first->setGeometry(0, 0, 80, 25);
    second->setGeometry(0, 30, 80, 25);
    window.show();
    // Keyboard focus belongs to the active window, so the test waits for activation before it sets
    // the focus.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The second button gets the focus on purpose. If Enter went to the first button of the
    // window, as with a default button, the count of the first one would show it.
    second->setFocus();
    QSignalSpy one(first, &QPushButton::clicked);
    QSignalSpy two(second, &QPushButton::clicked);
    QTest::keyClick(second, Qt::Key(key));
    // Runs the event loop for 150 ms, so a click raised by a timer and not directly by the key is
    // counted too. Without the wait, a late click on the wrong button would go unseen.
    QTest::qWait(150);
    QCOMPARE(two.count(), clicks);
    QCOMPARE(one.count(), 0);
}

namespace {

// How many dark and how many light pixels lie on a row of the picture, from x0 to x1.
std::pair<int, int> darkAndLight(const QImage &image, int y, int x0, int x1)
{
    // Greys from 64 to 192 count for neither side, so a face of medium brightness adds nothing to
    // either number. Both x0 and x1 are included, and all coordinates are pixels of the image,
    // which on a scaled screen are not those of the widget.
    int dark = 0, light = 0;
    for (int x = x0; x <= x1; ++x) {
        const int v = qGray(image.pixel(x, y));
        dark += v < 64;
        light += v > 192;
    }
    return {dark, light};
}

} // namespace

// A dark line could vanish on one face and a light line on another, so the button is tried on two
// colours. The list has its own branch in the test because its mark follows a row and not the edge
// of the control.
void TestControls::focusMarkIsSeen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QColor>("face");
    QTest::newRow("button on teal") << QStringLiteral("button") << Teal;
    QTest::newRow("button on yellow") << QStringLiteral("button") << DarkYellow;
    QTest::newRow("list") << QStringLiteral("list") << Teal;
}

// The control with the focus carries a dotted rectangle of dark and light dots, which stands
// out on any face; without the focus it has none.
void TestControls::focusMarkIsSeen()
{
    QFETCH(QString, kind);
    QFETCH(QColor, face);
    QWidget window;
    setBackColor(&window, face);
    auto *other = new CommandButton(QStringLiteral("Command9"), QStringLiteral("Outro"), &window);
    other->setGeometry(0, 150, 100, 25);
    QWidget *control = nullptr;
    QRect mark; // where the mark's top side runs, in the control
    if (kind == QStringLiteral("button")) {
        control = new CommandButton(QStringLiteral("Command1"), QStringLiteral("Criptografar"), &window);
        control->setGeometry(10, 10, 137, 33);
        // Top side of the mark: 4 pixels down and 6 in from either edge of the 137 pixel wide
        // button, since 137 - 2 * 6 = 125. The numbers belong to the size set one line up and
        // change with it.
        mark = QRect(6, 4, 125, 1);
    } else {
        auto *list = new ListBox(QStringLiteral("List1"), &window);
        list->setGeometry(10, 10, 169, 100);
        list->addEntry(QStringLiteral("Escritorio <orv@exemplo.com.br>"));
        list->addEntry(QStringLiteral("Parceiro <valtera@exemplo.com.br>"));
        list->setCurrentRow(0);
        control = list;
        // A row can be wider than the list, and the mark runs along the part that is seen, so the
        // row is cut to the viewport first. The result is then mapped into the list, because
        // grab() takes the whole control with its frame. The mark starts 2 pixels in on each side,
        // hence the width less 4.
        const QRect row = list->visualItemRect(list->item(0));
        const QRect seen = row.intersected(list->viewport()->rect());
        mark =
            QRect(list->viewport()->mapTo(list, seen.topLeft()) + QPoint(2, 0), QSize(seen.width() - 4, 1));
    }
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The focus is put on another control first, as the window may have given it to the control
    // under test when it was activated. The first picture then surely shows the state without
    // focus.
    other->setFocus();
    QVERIFY(!control->hasFocus());
    const QImage without = control->grab().toImage();
    control->setFocus();
    QVERIFY(control->hasFocus());
    const QImage with = control->grab().toImage();
    // The grabbed picture is in device pixels while the mark is in widget coordinates. At a ratio
    // of 2, row 4 of the button is row 8 of the picture.
    const qreal ratio = with.devicePixelRatio();
    const auto [dark, light] = darkAndLight(with, qRound(mark.top() * ratio), qRound(mark.left() * ratio),
                                            qRound(mark.right() * ratio));
    const int length = qRound(mark.width() * ratio);
    // A third of the length must be dark and a third light: of 125 pixels, at least 41 each.
    // Evenly alternating dots would give about 62 each, so the limit leaves room for uneven dots
    // but rejects a line of a single colour.
    QVERIFY2(dark >= length / 3 && light >= length / 3,
             qPrintable(QStringLiteral("%1 dark and %2 light of %3").arg(dark).arg(light).arg(length)));
    const auto [darkBefore, lightBefore] = darkAndLight(
        without, qRound(mark.top() * ratio), qRound(mark.left() * ratio), qRound(mark.right() * ratio));
    // One of the two counts must fall short here. A row with many dark pixels or many light ones
    // is fine without the focus; it is the mixture that makes the mark.
    QVERIFY(darkBefore < length / 3 || lightBefore < length / 3);
}

// A key's user ID may be 60 characters: a list shows every entry whole, and scrolls sideways,
// also when a shorter entry stands first.
void TestControls::listBoxShowsLongEntriesWhole()
{
    QWidget window;
    auto *list = new ListBox(QStringLiteral("List2"), &window);
    // At 96 dpi the list is 169 pixels wide, far too narrow for the first entry. The long entry is
    // added first but sorts after "Ana", so the shorter one ends up in row 0, and a list that took
    // its width from the first row would cut the other.
    setTwipsGeometry(list, 0, 0, 2532, 2544);
    list->addEntry(QStringLiteral("Parceiro de Testes Limitada Filial Centro <parceiro@exemplo.com.br>"));
    list->addEntry(QStringLiteral("Ana <a@b.br>"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(list->item(0)->text(), QStringLiteral("Ana <a@b.br>"));
    for (int i = 0; i < list->count(); ++i) {
        // The rectangle of a row must be at least as wide as its text in the list's own font. The
        // scroll range comes from these widths, so a row that is too narrow leaves the end of its
        // text out of reach.
        const int needed = list->fontMetrics().horizontalAdvance(list->item(i)->text());
        QVERIFY2(list->visualItemRect(list->item(i)).width() >= needed, qPrintable(list->item(i)->text()));
    }
    QVERIFY(list->horizontalScrollBar()->maximum() > 0);
    QVERIFY(list->horizontalScrollBar()->isVisible());
    // With any other mode the view would shorten long texts with dots instead of letting them run
    // on past the edge.
    QCOMPARE(list->textElideMode(), Qt::ElideNone);
}

// A box is made wide enough for its title, which the window manager would otherwise cut.
void TestControls::messageBoxShowsItsTitleWhole()
{
    const QString title = QStringLiteral("Arquivo - chave origem ---> chave destino");
    // The caller owns the box. It is shown with show() and not run as a modal dialog, so the test
    // goes on while the box is open and has to hide it at the end.
    const std::unique_ptr<QMessageBox> box =
        makeMessageBox(QStringLiteral("Arquivo: carta.doc"), MbYesNo, title);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The title is measured in bold, the wider form of the box's font, and 100 pixels are kept
    // free beside it. The message itself is short, so the width can only come from the title.
    QFont bar = box->font();
    bar.setBold(true);
    QVERIFY2(box->width() >= QFontMetrics(bar).horizontalAdvance(title) + 100,
             qPrintable(QStringLiteral("%1 pixels").arg(box->width())));
    box->hide();
}

// A window placed in twips beyond a small (or scaled) screen is moved onto it.
void TestControls::windowsStayOnScreen()
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // At 96 dpi a pixel is 15 twips. The window is put 50 pixels from the right edge and 40 from
    // the bottom but measures 133 by 100 pixels, so it would stick out on both sides if it were
    // left there.
    setTwipsGeometry(&window, (room.right() - 50) * 15, (room.bottom() - 40) * 15, 2000, 1500);
    QVERIFY2(room.contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(window.x())
                                                              .arg(window.y())
                                                              .arg(window.width())
                                                              .arg(window.height())));
    // The window is moved, not shrunk: its size must still be the one asked for.
    QCOMPARE(window.size(), QSize(twips(2000), twips(1500)));
    // One larger than the screen keeps its top left corner on it.
    QWidget huge;
    // The window is 100 pixels larger than the free area both ways at 96 dpi, so no position holds
    // all of it. Its corner is then expected at the top left of that area and not at the 600 twips
    // asked for.
    setTwipsGeometry(&huge, 600, 600, (room.width() + 100) * 15, (room.height() + 100) * 15);
    QCOMPARE(huge.pos(), room.topLeft());
}

// A screen reader says what a list or a text box is for, not only "list".
void TestControls::listsAreNamedForScreenReaders()
{
    QWidget window;
    auto *files = new FileList(QStringLiteral("File1"), &window);
    auto *dirs = new DirList(QStringLiteral("Dir1"), &window);
    auto *drives = new DriveList(QStringLiteral("Drive1"), &window);
    auto *caption = new Label(QStringLiteral("Label2"), QStringLiteral("    Informe outro NOME "), &window);
    auto *text = new TextBox(QStringLiteral("Text1"), &window);
    // Ties the caption to the text box. The box takes its accessible name from the caption,
    // without the blanks around it, and becomes the caption's buddy; both are checked below.
    labelFor(caption, text);
    auto *button = new CommandButton(
        QStringLiteral("Command1"),
        QStringLiteral("  Seleciona  Arquivo para                     Criptografar"), &window);
    // Asks through the accessibility interface, as a screen reader does, and not through the
    // widget's own property. A widget without an interface gives an empty name, which fails the
    // comparison instead of crashing.
    const auto name = [](QWidget *w) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    const auto role = [](QWidget *w) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        return a ? a->role() : QAccessible::NoRole;
    };
    QCOMPARE(name(files), QStringLiteral("Arquivos"));
    QCOMPARE(name(dirs), QStringLiteral("Pastas"));
    // A drop-down list reads out its chosen entry; what it is for is its description.
    QCOMPARE(drives->accessibleName(), QStringLiteral("Unidades"));
    QCOMPARE(name(text), QStringLiteral("Informe outro NOME"));
    QCOMPARE(caption->buddy(), text);
    // The runs of blanks that place the words on the button are reduced to one blank each in the
    // spoken name, while text() keeps them.
    QCOMPARE(name(button), QStringLiteral("Seleciona Arquivo para Criptografar"));
    QCOMPARE(role(files), QAccessible::List);
    QCOMPARE(role(text), QAccessible::EditableText);
    QCOMPARE(role(button), QAccessible::Button);
}

void TestControls::commandButtonReportsMovement()
{
    QWidget window;
    auto *button = new CommandButton(QStringLiteral("Command4"), QStringLiteral("Ajuda"), &window);
    button->setGeometry(0, 0, 100, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Without mouse tracking Qt sends move events only while a mouse button is held down, and
    // exactly those moves are the ones not reported.
    QVERIFY(button->hasMouseTracking());

    QSignalSpy moved(button, &CommandButton::mouseMoved);
    const QPointF at(10, 10);
    // The event is built by hand so that the state of the mouse buttons is exact. sendEvent()
    // delivers it at once and does not take it over, so the same object can be sent twice; the
    // second one counts although the position has not changed.
    QMouseEvent free(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(button, &free);
    QCOMPARE(moved.count(), 1);
    QApplication::sendEvent(button, &free);
    QCOMPARE(moved.count(), 2);
    // The same point with the left button held down: the count stays at 2. The enter event after
    // it raises the count to 3, so coming onto the button counts as a movement as well.
    QMouseEvent dragging(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
    QApplication::sendEvent(button, &dragging);
    QCOMPARE(moved.count(), 2);
    QEnterEvent enter(at, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &enter);
    QCOMPARE(moved.count(), 3);
}

void TestControls::labelBorderAndAlignment_data()
{
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("shape");
    QTest::newRow("single, centred") << int(Border::Single) << int(Qt::AlignHCenter) << int(QFrame::Box);
    QTest::newRow("none, left") << int(Border::None) << int(Qt::AlignLeft) << int(QFrame::NoFrame);
    QTest::newRow("single, right") << int(Border::Single) << int(Qt::AlignRight) << int(QFrame::Box);
}

// Border and alignment travel through the data table as plain int and are turned back into their
// types for the constructor. Shadow and line width are compared for the boxed label only, and the
// mask takes off a vertical alignment the label may add.
void TestControls::labelBorderAndAlignment()
{
    QFETCH(int, border);
    QFETCH(int, alignment);
    QFETCH(int, shape);
    QWidget window;
    auto *label = new Label(QStringLiteral("Label1"), QStringLiteral("Chave destino"), &window,
                            Border(border), Qt::Alignment(alignment));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Label1")), label);
    QCOMPARE(label->text(), QStringLiteral("Chave destino"));
    QCOMPARE(int(label->frameShape()), shape);
    if (shape == QFrame::Box) {
        QCOMPARE(label->frameShadow(), QFrame::Plain);
        QCOMPARE(label->lineWidth(), 1);
    }
    QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
}

// A limit of 0 means none. The "limit 8" row types 14 characters and keeps the first 8,
// "carta_no".
void TestControls::textBoxLimitsTyping_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("limit 8") << 8 << "carta_nova.doc"
                             << "carta_no";
    QTest::newRow("under the limit") << 8 << "carta"
                                     << "carta";
    QTest::newRow("no limit") << 0 << "um nome bem comprido de arquivo"
                              << "um nome bem comprido de arquivo";
}

void TestControls::textBoxLimitsTyping()
{
    QFETCH(int, maxLength);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QWidget window;
    auto *text = new TextBox(QStringLiteral("Text1"), &window, maxLength);
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("Text1")), text);
    // The text is typed key by key, because the limit concerns what the user enters. Keys beyond
    // the limit are dropped one at a time, and the text already there stays.
    QTest::keyClicks(text, typed);
    QCOMPARE(text->text(), kept);
}

void TestControls::listBoxSortsWithoutCase()
{
    // The last argument of the second list turns sorting off, and that list must return the
    // entries in the order they were added. Sorting by character code would give Alfa, Delta,
    // beta, gama, so the expected order of the first list also shows that case is ignored.
    QWidget window;
    auto *sorted = new ListBox(QStringLiteral("List1"), &window);
    auto *plain = new ListBox(QStringLiteral("List2"), &window, false);
    const QStringList ids{QStringLiteral("beta <b@x>"), QStringLiteral("Alfa <a@x>"), QStringLiteral("gama"),
                          QStringLiteral("Delta")};
    for (const QString &id : ids) {
        sorted->addEntry(id);
        plain->addEntry(id);
    }
    QCOMPARE(sorted->entries(), (QStringList{QStringLiteral("Alfa <a@x>"), QStringLiteral("beta <b@x>"),
                                             QStringLiteral("Delta"), QStringLiteral("gama")}));
    QCOMPARE(plain->entries(), ids);
}

// Accented names stand where a Portuguese reader looks for them, in every sorted list.
void TestControls::listsSortAsPortuguese()
{
    const QStringList order{QStringLiteral("Álvaro"),    QStringLiteral("avião"), QStringLiteral("Bruno"),
                            QStringLiteral("Companhia"), QStringLiteral("Élcio"), QStringLiteral("Zé")};
    // Gives Companhia, Zé, Álvaro, Bruno, Élcio, avião: no entry is in its final place, so a list
    // that kept the order of adding would fail. The same six names then go through a list box, a
    // file list and a folder list.
    QStringList shuffled{order[3], order[5], order[0], order[2], order[4], order[1]};

    QWidget window;
    auto *keys = new ListBox(QStringLiteral("List1"), &window);
    for (const QString &entry : shuffled)
        keys->addEntry(entry);
    QCOMPARE(keys->entries(), order);

    for (const QString &name : shuffled) {
        m_prefix->makeHostFile(QStringLiteral("dados/") + name + QStringLiteral(".txt"));
        m_prefix->makeHostFolders({QStringLiteral("dados/alfa/") + name});
    }
    auto *files = new FileList(QStringLiteral("File1"), &window);
    files->setPath(QStringLiteral("C:\\dados"));
    files->setPattern(QStringLiteral("*.txt"));
    QStringList named;
    for (const QString &name : order)
        named.append(name + QStringLiteral(".txt"));
    QCOMPARE(files->files(), named);

    auto *dir = new DirList(QStringLiteral("Dir1"), &window);
    QVERIFY(dir->setPath(QStringLiteral("C:\\dados\\alfa")));
    QStringList folders = order;
    // "fundo" belongs between "Élcio" and "Zé", which is index 5. The first three rows of the list
    // are c:\, dados and alfa, the way down to the current folder; mid(3) leaves them out and
    // compares the sub-folders alone.
    folders.insert(5, QStringLiteral("fundo")); // made by init()
    QCOMPARE(itemTexts(*dir).mid(3), folders);
}

void TestControls::messageLinesKeepWordsAndPaths_data()
{
    // The width is given as a text and measured in the font of the run, so the rows hold whatever
    // font is installed. In the first row that text equals the message itself: a line exactly as
    // wide as the limit still fits.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widest"); // the line width, as the width of this text
    QTest::addColumn<QStringList>("lines");
    const QString path = QStringLiteral("C:\\tavelin\\cripto\\carta.pgp");
    QTest::newRow("fits on one line")
        << QStringLiteral("Arquivo não selecionado") << QStringLiteral("Arquivo não selecionado")
        << QStringList{QStringLiteral("Arquivo não selecionado")};
    QTest::newRow("a path goes whole to the next line")
        << QStringLiteral("Não foi possível apagar o arquivo ") + path +
               QStringLiteral(" (Permissão negada).")
        << path + QStringLiteral(" (Permissão negada).")
        << QStringList{QStringLiteral("Não foi possível apagar o arquivo"),
                       path + QStringLiteral(" (Permissão negada).")};
    // The path moves to a line of its own and still does not fit, so it breaks after the last
    // backslash that does. The rest of it, "carta.pgp", shares the next line with the following
    // word and keeps the two blanks between them, while the blanks at a break are dropped.
    QTest::newRow("a path longer than a line breaks after a backslash")
        << QStringLiteral("Copia  ") + path + QStringLiteral("  foi")
        << QStringLiteral("C:\\tavelin\\cripto\\")
        << QStringList{QStringLiteral("Copia"), QStringLiteral("C:\\tavelin\\cripto\\"),
                       QStringLiteral("carta.pgp  foi")};
    // The blank inside "Meus documentos" is no place to break. Were it one, "Apagar C:\Meus" would
    // fill the first line and the path would be torn apart.
    QTest::newRow("a path with blanks is one piece")
        << QStringLiteral("Apagar C:\\Meus documentos\\carta.doc agora")
        << QStringLiteral("C:\\Meus documentos\\carta.doc")
        << QStringList{QStringLiteral("Apagar"), QStringLiteral("C:\\Meus documentos\\carta.doc"),
                       QStringLiteral("agora")};
    QTest::newRow("a long path with blanks breaks after a backslash")
        << QStringLiteral("Copia  C:\\Documentos do escritorio\\carta.asc  foi")
        << QStringLiteral("C:\\Documentos do escritorio\\")
        << QStringList{QStringLiteral("Copia"), QStringLiteral("C:\\Documentos do escritorio\\"),
                       QStringLiteral("carta.asc  foi")};
    // With neither a blank nor a backslash to break at, the word gets a line to itself and exceeds
    // the width. The caller must be ready for a line wider than it asked for.
    QTest::newRow("a word longer than a line stays whole")
        << QStringLiteral("um Inconstitucionalissimamente só") << QStringLiteral("Inconstitucional")
        << QStringList{QStringLiteral("um"), QStringLiteral("Inconstitucionalissimamente"),
                       QStringLiteral("só")};
    // The width takes the whole text on one line, so the break can only come from the text. The
    // pair \r\n counts as one break, with no empty line between, and the blank at the end of the
    // last line is kept.
    QTest::newRow("line breaks of the text stay")
        << QStringLiteral("Linha um\r\nLinha dois ") << QStringLiteral("Linha um Linha dois")
        << QStringList{QStringLiteral("Linha um"), QStringLiteral("Linha dois ")};
}

void TestControls::messageLinesKeepWordsAndPaths()
{
    QFETCH(QString, text);
    QFETCH(QString, widest);
    QFETCH(QStringList, lines);
    // One metrics object measures both the width and the lines. With two fonts the limit would no
    // longer match the text it was taken from.
    const QFontMetrics metrics(QApplication::font());
    QCOMPARE(messageLines(text, metrics, metrics.horizontalAdvance(widest)), lines);
}

// The real box shows those lines as they are: the toolkit wraps nothing of its own.
void TestControls::messageBoxShowsTheLines()
{
    const QString text = QStringLiteral("Não foi possível copiar C:\\TAVELIN\\TRAB\\relatorio.doc para "
                                        "C:\\Documentos do escritorio\\Correspondencia recebida\\2024\\"
                                        "relatorio.doc (Não há espaço disponível no dispositivo). O arquivo "
                                        "decriptografado continua em c:\\tavelin\\trab.");
    const std::unique_ptr<QMessageBox> box = makeMessageBox(text, MbOk, QString());
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The name Qt itself gives the label that holds the text of a message box. The check below it
    // keeps a missing label from being used as a null pointer.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    // With word wrap on, the label could break the prepared lines a second time, at places
    // messageLines() did not choose.
    QVERIFY(!label->wordWrap());
    const QStringList shown = label->text().split(u'\n');
    QVERIFY(shown.size() > 1);
    // Each line ends where the text had blanks, or right after a backslash of a path.
    QString rejoined;
    // Undoes the breaks: a blank goes between two lines unless the first ends in a backslash,
    // where a path was split and nothing was dropped. Both texts are simplified before they are
    // compared, so a run of blanks lost at a break makes no difference, but a lost or doubled word
    // does.
    for (const QString &line : shown)
        rejoined += (rejoined.isEmpty() || rejoined.endsWith(u'\\') ? QString() : QStringLiteral(" ")) + line;
    QCOMPARE(rejoined.simplified(), text.simplified());
    // The label's own font is used here, as it may differ from that of the application. A line
    // wider than the label would be cut off, because nothing wraps it any more.
    const QFontMetrics metrics(label->font());
    for (const QString &line : shown)
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
    box->hide();
}

void TestControls::listBoxDblClick()
{
    QWidget window;
    auto *list = new ListBox(QStringLiteral("List1"), &window);
    list->setGeometry(0, 0, 200, 200);
    for (const char *id : {"um", "dois", "tres"})
        list->addEntry(QLatin1String(id));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy dbl(list, &ListBox::dblClick);

    list->activateRow(1); // sorted: dois, tres, um
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(dbl.takeFirst().at(0).toString(), QStringLiteral("tres"));
    QCOMPARE(list->currentRow(), 1);
    // There is no row 7 in a list of three, so nothing is raised. takeFirst() has emptied the spy
    // before, which is why the expected count is 0 and not 1.
    list->activateRow(7);
    QCOMPARE(dbl.count(), 0);

    const QRect um = list->visualItemRect(list->item(2));
    // A user's double click begins with a click on the entry.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, um.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, um.center());
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(dbl.takeFirst().at(0).toString(), QStringLiteral("um"));

    // Making a row current raises no event; the Enter key does, with the entry of that row. Row 0
    // is "dois" in the sorted list.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(dbl.takeFirst().at(0).toString(), QStringLiteral("dois"));
}

void TestControls::driveListEntries()
{
    QWidget window;
    auto *drives = new DriveList(QStringLiteral("Drive1"), &window);
    // A label is the drive letter in lower case and the name of the folder it leads to. Drive q is
    // listed although its folder is missing: a broken drive shows itself when it is chosen, not
    // here. The entry z was not added by init().
    QCOMPARE(comboTexts(*drives), (QStringList{QStringLiteral("c: [drive_c]"), QStringLiteral("h: [home]"),
                                               QStringLiteral("q: [sem-midia]"), QStringLiteral("z: [/]")}));
    QCOMPARE(drives->drive(), QChar(u'c'));
    QCOMPARE(drives->driveText(), QStringLiteral("c: [drive_c]"));

    // A drive added while the program runs shows up on the next refresh, Drive unchanged.
    m_prefix->addDrive(u'm', m_home + QStringLiteral("/docs"));
    QSignalSpy change(drives, &DriveList::change);
    drives->refreshDrives();
    // The letter m sorts between h and q and so takes index 2. The chosen entry is kept by its
    // drive, and as that has not changed the refresh raises no Change.
    QCOMPARE(drives->count(), 5);
    QCOMPARE(drives->itemText(2), QStringLiteral("m: [docs]"));
    QCOMPARE(drives->drive(), QChar(u'c'));
    QCOMPARE(change.count(), 0);
}

void TestControls::driveListChange()
{
    QWidget window;
    auto *drives = new DriveList(QStringLiteral("Drive1"), &window);
    QSignalSpy change(drives, &DriveList::change);
    // Each step: what is done, then the drive and the number of Change events it raised.
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QChar drive;
        int changes;
    };
    // The steps build on one another, each starting from the drive the one before left chosen, so
    // their order matters. Index 0 is c and index 2 is q. Choosing q succeeds and raises Change
    // although it cannot be read, whereas k, which is not in the list, leaves q chosen and raises
    // nothing.
    const Step steps[] = {
        {"program sets the same drive", [&] { drives->setDrive(u'c'); }, u'c', 0},
        {"program sets another drive", [&] { drives->setDrive(u'H'); }, u'h', 1},
        {"program sets it again", [&] { drives->setDrive(u'h'); }, u'h', 0},
        {"user chooses c", [&] { drives->setCurrentIndex(0); }, u'c', 1},
        {"user chooses c again", [&] { drives->setCurrentIndex(0); }, u'c', 0},
        {"user chooses the broken drive", [&] { drives->setCurrentIndex(2); }, u'q', 1},
        {"program sets a drive that does not exist", [&] { drives->setDrive(u'k'); }, u'q', 0},
        {"program sets z", [&] { drives->setDrive(u'z'); }, u'z', 1},
    };
    for (const Step &step : steps) {
        // Clearing the spy makes the count belong to this step alone. The checks carry the text of
        // the step, since a bare line number would not tell which one failed.
        change.clear();
        step.act();
        QVERIFY2(drives->drive() == step.drive, step.what);
        QVERIFY2(change.count() == step.changes, step.what);
        QVERIFY2(drives->driveText().startsWith(QString(step.drive) + u':'), step.what);
    }
}

// A pendrive plugged in while a window stands open shows up when the list is opened; pulled
// out while it is the chosen drive, it goes, and the list falls back to the first drive.
void TestControls::driveListFollowsPendrive()
{
    // From here on a folder made under "media" in the prefix counts as a mounted volume. The
    // window is opened before that folder is made, so the entry can only come from a later
    // re-read.
    m_prefix->useMountRoots();
    QWidget window;
    auto *drives = new DriveList(QStringLiteral("Drive1"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy change(drives, &DriveList::change);
    const QString pen = m_prefix->root() + QStringLiteral("/media/PEN");
    QVERIFY(QDir().mkpath(pen));

    // Opening the list makes it read the drives again; it is closed at once because the entries
    // are all that is wanted.
    drives->showPopup();
    drives->hidePopup();
    QCOMPARE(comboTexts(*drives), (QStringList{QStringLiteral("c: [drive_c]"), QStringLiteral("d: [PEN]"),
                                               QStringLiteral("h: [home]"), QStringLiteral("q: [sem-midia]"),
                                               QStringLiteral("z: [/]")}));
    // Index 1 is the new drive d, and choosing it raises the first Change. The re-read before it
    // raised none, as c was still there.
    drives->setCurrentIndex(1);
    QCOMPARE(drives->drive(), QChar(u'd'));
    QCOMPARE(change.count(), 1);

    QVERIFY(QDir(pen).removeRecursively());
    drives->showPopup();
    drives->hidePopup();
    QCOMPARE(comboTexts(*drives), (QStringList{QStringLiteral("c: [drive_c]"), QStringLiteral("h: [home]"),
                                               QStringLiteral("q: [sem-midia]"), QStringLiteral("z: [/]")}));
    QCOMPARE(drives->drive(), QChar(u'c'));
    // The second Change comes from the fall back to c. The drive changed without the user choosing
    // it, and the windows have to hear of that to leave the folder that is gone.
    QCOMPARE(change.count(), 2);
}

// Each row starts from C:\dados. A refused target leaves the path as it was and raises nothing,
// and a target naming the folder already open succeeds without Change and keeps the old spelling.
// On success the drive letter becomes a capital and a final backslash goes, except at a root.
void TestControls::dirListChange_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("path");

    QTest::newRow("same path") << "C:\\dados" << true << 0 << "C:\\dados";
    QTest::newRow("same, other case, backslash") << "c:\\DADOS\\" << true << 0 << "C:\\dados";
    QTest::newRow("sub-folder") << "C:\\dados\\alfa" << true << 1 << "C:\\dados\\alfa";
    // The new path keeps the case it was asked for, "ALFA", although the folder on disk is "alfa".
    QTest::newRow("sub-folder, other case") << "c:\\dados\\ALFA\\" << true << 1 << "C:\\dados\\ALFA";
    QTest::newRow("root") << "c:\\" << true << 1 << "C:\\";
    QTest::newRow("relative to the drive's folder") << "c:alfa" << true << 1 << "C:\\dados\\alfa";
    // A drive without a backslash stands for that drive's current folder, which the test has just
    // set to C:\dados, so nothing moves. H: has not been visited yet and gives its root.
    QTest::newRow("drive alone: its folder") << "c:" << true << 0 << "C:\\dados";
    QTest::newRow("other drive alone") << "H:" << true << 1 << "H:\\";
    QTest::newRow("other drive") << "h:\\docs" << true << 1 << "H:\\docs";
    QTest::newRow("missing folder") << "C:\\nada" << false << 0 << "C:\\dados";
    QTest::newRow("a file") << "C:\\dados\\carta.doc" << false << 0 << "C:\\dados";
    QTest::newRow("broken drive") << "Q:\\" << false << 0 << "C:\\dados";
    QTest::newRow("broken drive alone") << "q:" << false << 0 << "C:\\dados";
    QTest::newRow("unknown drive") << "K:\\" << false << 0 << "C:\\dados";
}

void TestControls::dirListChange()
{
    QFETCH(QString, target);
    QFETCH(bool, ok);
    QFETCH(int, changes);
    QFETCH(QString, path);
    // Needed by the row that aims at a file: the name exists, yet it is no folder, so the move
    // must be refused.
    m_prefix->makeHostFile(QStringLiteral("dados/carta.doc"));
    QWidget window;
    auto *dir = new DirList(QStringLiteral("Dir1"), &window);
    QVERIFY(dir->setPath(QStringLiteral("C:\\dados")));
    QCOMPARE(dir->path(), QStringLiteral("C:\\dados"));

    // The spy is made after the first move, which keeps that move out of the count.
    QSignalSpy change(dir, &DirList::change);
    QString seen;
    // Reads the path while Change is being handled. Code that reacts to the signal asks the list
    // for its path, so an old one there would point the other controls at the wrong folder.
    connect(dir, &DirList::change, &window, [&] { seen = dir->path(); });
    QCOMPARE(dir->setPath(target), ok);
    QCOMPARE(change.count(), changes);
    QCOMPARE(dir->path(), path);
    if (changes)
        QCOMPARE(seen, path); // Path is already the new one when Change runs
    // The drive of the list remembers where it stands.
    QCOMPARE(Drives::currentFolder(path.at(0)), path);
}

void TestControls::dirListShowsTree()
{
    m_prefix->makeHostFile(QStringLiteral("dados/arquivo.txt"));
    m_prefix->makeHostFolders({QStringLiteral("dados/Zeta"), QStringLiteral("dados/sistema")});
    if (xattrs()) {
        QVERIFY(fs::setAttributes(QStringLiteral("C:\\dados\\Zeta"), fs::Hidden));
        QVERIFY(fs::setAttributes(QStringLiteral("C:\\dados\\sistema"), fs::System));
    }
    QWidget window;
    auto *dir = new DirList(QStringLiteral("Dir1"), &window);
    QVERIFY(dir->setPath(QStringLiteral("C:\\Dados")));
    QStringList expected{QStringLiteral("c:\\"), QStringLiteral("Dados"), QStringLiteral("alfa"),
                         QStringLiteral("Beta")};
    // Where the marks cannot be stored both folders are ordinary ones and show up in their sorted
    // places. ".oculta" is left out either way, by its name.
    if (!xattrs())
        expected << QStringLiteral("sistema") << QStringLiteral("Zeta");
    // The row of the current folder reads "Dados", as asked for, while the disk has "dados". The
    // file arquivo.txt does not appear, since the list holds folders only.
    QCOMPARE(itemTexts(*dir), expected);
    // The current folder is the chosen entry.
    QCOMPARE(dir->currentItem()->text(), QStringLiteral("Dados"));
    // Open folders down to the current one, closed ones below it: the style's own pictures,
    // loaded only when drawn.
    const auto picture = [&](int row, QStyle::StandardPixmap which) {
        // Compares the drawn pixels, as two icons made separately cannot be compared directly. The
        // null check matters because two empty images are equal, and a row without a picture would
        // otherwise pass.
        const QImage shown = dir->item(row)->icon().pixmap(16, 16).toImage();
        return !shown.isNull() && shown == dir->style()->standardIcon(which).pixmap(16, 16).toImage();
    };
    QVERIFY(picture(1, QStyle::SP_DirOpenIcon));
    QVERIFY(picture(2, QStyle::SP_DirClosedIcon));

    QVERIFY(dir->setPath(QStringLiteral("C:\\dados\\alfa\\fundo")));
    // Folders on the way down are shown, but not their neighbours: "Beta" is gone as soon as the
    // list stands below "alfa".
    QCOMPARE(itemTexts(*dir), (QStringList{QStringLiteral("c:\\"), QStringLiteral("dados"),
                                           QStringLiteral("alfa"), QStringLiteral("fundo")}));

    // A folder made since is seen after refresh().
    m_prefix->makeHostFolders({QStringLiteral("dados/alfa/fundo/novo")});
    dir->refresh();
    QCOMPARE(itemTexts(*dir).last(), QStringLiteral("novo"));
}

void TestControls::dirListMouse()
{
    QWidget window;
    auto *dir = new DirList(QStringLiteral("Dir1"), &window);
    dir->setGeometry(0, 0, 200, 240);
    QVERIFY(dir->setPath(QStringLiteral("C:\\dados")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy change(dir, &DirList::change);
    QSignalSpy click(dir, &DirList::click);

    QListWidgetItem *alfa = findItem(*dir, QStringLiteral("alfa"));
    QVERIFY(alfa);
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualItemRect(alfa).center());
    // A single click chooses the row and raises Click, but the list stays in its folder; opening
    // takes a double click or Enter. As the list was not read again, the item found above may
    // still be used for the double click.
    QCOMPARE(click.count(), 1);
    QCOMPARE(change.count(), 0);
    QCOMPARE(dir->path(), QStringLiteral("C:\\dados"));

    QTest::mouseDClick(dir->viewport(), Qt::LeftButton, {}, dir->visualItemRect(alfa).center());
    QCOMPARE(change.count(), 1);
    QCOMPARE(dir->path(), QStringLiteral("C:\\dados\\alfa"));

    // Enter on an ancestor opens it.
    dir->setCurrentItem(findItem(*dir, QStringLiteral("c:\\")));
    QTest::keyClick(dir, Qt::Key_Return);
    QCOMPARE(change.count(), 2);
    QCOMPARE(dir->path(), QStringLiteral("C:\\"));
}

void TestControls::dirListOpenEntry()
{
    QWidget window;
    auto *dir = new DirList(QStringLiteral("Dir1"), &window);
    QVERIFY(dir->setPath(QStringLiteral("C:\\dados")));
    QSignalSpy change(dir, &DirList::change);
    // The entry is found without regard to case, and the path takes the name as listed, "Beta".
    // This differs from setPath(), which keeps the case it was given.
    QVERIFY(dir->openEntry(QStringLiteral("BETA")));
    QCOMPARE(dir->path(), QStringLiteral("C:\\dados\\Beta"));
    QVERIFY(dir->openEntry(QStringLiteral("..")));
    QCOMPARE(dir->path(), QStringLiteral("C:\\dados"));
    QVERIFY(dir->openEntry(QStringLiteral("..")));
    QCOMPARE(dir->path(), QStringLiteral("C:\\"));
    QCOMPARE(change.count(), 3);
    // At the root ".." stays put, without Change; a name not shown opens nothing.
    QVERIFY(dir->openEntry(QStringLiteral("..")));
    QVERIFY(!dir->openEntry(QStringLiteral("nada")));
    QCOMPARE(change.count(), 3);
    QCOMPARE(dir->path(), QStringLiteral("C:\\"));
}

// Rows of 16 pixels at 96 dpi, as the classic list drew: the window's list heights were made
// for that many folders.
void TestControls::dirListRowsOfTheClassicHeight()
{
    // With these two there are six rows: c:\, dados, alfa, dois, fundo, um. Rows with the open
    // picture and rows with the closed one are both measured. The list is 2184 twips high, which
    // holds nine rows of 240.
    m_prefix->makeHostFolders({QStringLiteral("dados/alfa/um"), QStringLiteral("dados/alfa/dois")});
    QWidget window;
    auto *dir = new DirList(QStringLiteral("Dir1"), &window);
    setTwipsGeometry(dir, 0, 0, 2052, 2184);
    QVERIFY(dir->setPath(QStringLiteral("C:\\dados\\alfa")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(dir->count() >= 5);
    for (int row = 0; row < dir->count(); ++row)
        QCOMPARE(dir->visualItemRect(dir->item(row)).height(), twips(240));
}

void TestControls::fileListLeavesOutHidden()
{
    // Each name stands for one rule: the leading dot and the two marks hide a file, img.png
    // matches no pattern, and c.TXT shows that patterns ignore case. The folder pasta.txt made
    // below fits a pattern but is no file.
    for (const char *n : {"b.txt", "A.doc", ".oculto.txt", "marcado.txt", "sistema.doc", "img.png", "c.TXT"})
        m_prefix->makeHostFile(QStringLiteral("dados/") + QLatin1String(n));
    m_prefix->makeHostFolders({QStringLiteral("dados/pasta.txt")});
    const bool marked = xattrs();
    if (marked) {
        // The hidden mark is set together with the archive mark, so the list has to test for the
        // one bit and not for an exact value. The system mark alone is enough to leave out the
        // other file.
        QVERIFY(fs::setAttributes(QStringLiteral("C:\\dados\\marcado.txt"), fs::Hidden | fs::Archive));
        QVERIFY(fs::setAttributes(QStringLiteral("C:\\dados\\sistema.doc"), fs::System));
    }
    QWidget window;
    auto *files = new FileList(QStringLiteral("File1"), &window);
    files->setPath(QStringLiteral("c:\\DADOS\\"));
    files->setPattern(QStringLiteral("*.txt;*.doc"));
    QStringList expected{QStringLiteral("A.doc"), QStringLiteral("b.txt"), QStringLiteral("c.TXT")};
    if (!marked)
        expected = QStringList{QStringLiteral("A.doc"), QStringLiteral("b.txt"), QStringLiteral("c.TXT"),
                               QStringLiteral("marcado.txt"), QStringLiteral("sistema.doc")};
    QCOMPARE(files->files(), expected);
    // The drive letter is made a capital and the final backslash goes, while the folder keeps the
    // case it was given.
    QCOMPARE(files->path(), QStringLiteral("C:\\DADOS"));
    QCOMPARE(files->pattern(), QStringLiteral("*.txt;*.doc"));
}

// A host name that no Windows path can hold is not offered: it could only fail.
void TestControls::fileListLeavesOutNamesWindowsCannotHold()
{
    // All six names end in .txt, so the pattern would let them through. Five hold a character a
    // Windows name cannot have: a backslash, a colon, a question mark, a quotation mark or a tab.
    for (const char *n : {"boa.txt", "a\\b.txt", "c:d.txt", "pergunta?.txt", "aspas\".txt", "tab\t.txt"})
        m_prefix->makeHostFile(QStringLiteral("dados/") + QString::fromUtf8(n));
    m_prefix->makeHostFolders(
        {QStringLiteral("dados/alfa/dois:pontos"), QStringLiteral("dados/alfa/barra\\invertida")});
    QWidget window;
    auto *files = new FileList(QStringLiteral("File1"), &window);
    files->setPath(QStringLiteral("C:\\dados"));
    files->setPattern(QStringLiteral("*.txt"));
    QCOMPARE(files->files(), QStringList{QStringLiteral("boa.txt")});
    auto *dir = new DirList(QStringLiteral("Dir1"), &window);
    QVERIFY(dir->setPath(QStringLiteral("C:\\dados\\alfa")));
    QCOMPARE(itemTexts(*dir).mid(3), QStringList{QStringLiteral("fundo")});
}

// A name that holds a right-to-left override is shown with the override made visible and
// inert, never drawn reversed ("foto" U+202E "gpj.exe" would read "fotoexe.jpg"); the program
// acts on the name as it is.
void TestControls::listsShowControlsInert()
{
    const QChar rlo(0x202E);
    const QString file = QStringLiteral("foto") + rlo + QStringLiteral("gpj.exe.txt");
    const QString folder = QStringLiteral("pasta") + rlo + QStringLiteral("dcba");
    m_prefix->makeHostFile(QStringLiteral("dados/") + file);
    m_prefix->makeHostFolders({QStringLiteral("dados/alfa/") + folder});
    QWidget window;
    auto *files = new FileList(QStringLiteral("File1"), &window);
    files->setPath(QStringLiteral("C:\\dados"));
    files->setPattern(QStringLiteral("*.txt"));
    // files() gives the real name with the override in it, and the items give the text that is
    // safe to draw. A file opened by its drawn text would not be found, so activateFile() and
    // fileName() work with the real name.
    QCOMPARE(files->files(), QStringList{file});
    QCOMPARE(itemTexts(*files), QStringList{QStringLiteral("foto<U+202E>gpj.exe.txt")});
    QSignalSpy dbl(files, &FileList::dblClick);
    QVERIFY(files->activateFile(file));
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(files->fileName(), file);

    auto *dir = new DirList(QStringLiteral("Dir1"), &window);
    QVERIFY(dir->setPath(QStringLiteral("C:\\dados\\alfa")));
    QVERIFY2(itemTexts(*dir).contains(QStringLiteral("pasta<U+202E>dcba")),
             qPrintable(itemTexts(*dir).join(u'|')));
    QVERIFY(dir->openEntry(folder));
    QCOMPARE(dir->path(), QStringLiteral("C:\\dados\\alfa\\") + folder);

    // A key's user ID with an override and an escape: shown inert, given back as it is.
    auto *list = new ListBox(QStringLiteral("List1"), &window);
    const QString userId = QStringLiteral("Ana ") + rlo + QStringLiteral("x\x1b[2J <a@x>");
    list->addEntry(userId);
    // The override is written as <U+202E> and the escape character as <1B>. The angle brackets of
    // the address are ordinary text and stay as they are.
    QCOMPARE(itemTexts(*list), QStringList{QStringLiteral("Ana <U+202E>x<1B>[2J <a@x>")});
    QCOMPARE(list->entries(), QStringList{userId});
    QSignalSpy picked(list, &ListBox::dblClick);
    list->activateRow(0);
    // value() gives an empty result when no signal came, so a missing one fails the comparison
    // instead of reading past the end of the spy.
    QCOMPARE(picked.value(0).value(0).toString(), userId);

    // A volume mounted under such a name: the drive list's label shows it inert.
    m_prefix->useMountRoots();
    QVERIFY(QDir().mkpath(m_prefix->root() + QStringLiteral("/media/PEN") + rlo + QStringLiteral("GPJ")));
    auto *drives = new DriveList(QStringLiteral("Drive1"), &window);
    QVERIFY(comboTexts(*drives).contains(QStringLiteral("d: [PEN<U+202E>GPJ]")));
}

void TestControls::fileListPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    // "*.*" also takes "leiame", which has no dot, and so does "leiame.*" further down: a missing
    // extension counts as an empty one.
    QTest::newRow("all") << "*.*" << names("carta.doc cnh1.pgp CNH2.PGP leiame nota.txt");
    QTest::newRow("pgp") << "*.pgp" << names("cnh1.pgp CNH2.PGP");
    QTest::newRow("layout pattern") << "cnh*.*" << names("cnh1.pgp CNH2.PGP");
    // The quotation marks are part of the pattern and are not taken off. No file name begins with
    // one, so the list stays empty.
    QTest::newRow("quoted layout pattern") << "\"cnh*.*\"" << QStringList{};
    QTest::newRow("plain documents") << kPlain << names("carta.doc nota.txt");
    QTest::newRow("name dot star") << "leiame.*" << names("leiame");
    QTest::newRow("asc copies") << "*.asc*" << QStringList{};
}

void TestControls::fileListPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    for (const char *n : {"nota.txt", "carta.doc", "cnh1.pgp", "CNH2.PGP", "leiame"})
        m_prefix->makeHostFile(QStringLiteral("dados/") + QLatin1String(n));
    QWidget window;
    auto *files = new FileList(QStringLiteral("File1"), &window);
    files->setPath(QStringLiteral("C:\\dados"));
    files->setPattern(pattern);
    QCOMPARE(files->files(), expected);
}

void TestControls::fileListRereads()
{
    m_prefix->makeHostFile(QStringLiteral("dados/um.txt"));
    m_prefix->makeHostFile(QStringLiteral("tavelin/dois.txt"));
    QWidget window;
    auto *files = new FileList(QStringLiteral("File1"), &window);
    files->setPath(QStringLiteral("C:\\dados"));
    files->setPattern(QStringLiteral("*.txt"));
    // Back in the event loop the list shows the new folder without being asked.
    QCoreApplication::processEvents();
    // The items are read directly. files() could bring the list up to date itself and would hide a
    // re-read that never came.
    QCOMPARE(itemTexts(*files), QStringList{QStringLiteral("um.txt")});

    files->setPath(QStringLiteral("C:\\tavelin"));
    // No event loop ran since setPath(), yet files() already answers for the new folder: it does
    // not hand out the old names while a re-read is pending.
    QCOMPARE(files->files(), QStringList{QStringLiteral("dois.txt")});
    m_prefix->makeHostFile(QStringLiteral("tavelin/tres.txt"));
    files->refresh();
    QCOMPARE(itemTexts(*files), (QStringList{QStringLiteral("dois.txt"), QStringLiteral("tres.txt")}));

    // A missing folder and a drive that cannot be read both give an empty list. The names of the
    // folder shown before must not stay, as they would seem to lie in the new one.
    files->setPath(QStringLiteral("C:\\nada"));
    QCOMPARE(files->files(), QStringList{});
    files->setPath(QStringLiteral("Q:\\"));
    QCOMPARE(files->files(), QStringList{});
}

void TestControls::fileListChoosing()
{
    for (const char *n : {"a.txt", "b.txt", "c.txt"})
        m_prefix->makeHostFile(QStringLiteral("dados/") + QLatin1String(n));
    QWidget window;
    auto *files = new FileList(QStringLiteral("File1"), &window);
    files->setPath(QStringLiteral("C:\\dados"));
    files->setPattern(QStringLiteral("*.txt"));
    QSignalSpy dbl(files, &FileList::dblClick);
    QString seen;
    connect(files, &FileList::dblClick, &window, [&] { seen = files->fileName(); });

    QCOMPARE(files->fileName(), QString());
    // The file is found without regard to case, and fileName() gives the name as it is on disk.
    // The slot connected above must see it too, so the choice is made before the signal goes out.
    QVERIFY(files->activateFile(QStringLiteral("B.TXT")));
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(seen, QStringLiteral("b.txt"));
    QCOMPARE(files->fileName(), QStringLiteral("b.txt"));
    QVERIFY(!files->activateFile(QStringLiteral("nada.txt")));
    QCOMPARE(dbl.count(), 1);

    // Setting the name from the program changes the choice without a DblClick, and an empty name
    // clears it.
    files->setFileName(QStringLiteral("c.txt"));
    QCOMPARE(files->fileName(), QStringLiteral("c.txt"));
    files->setFileName(QString());
    QCOMPARE(files->fileName(), QString());
    QCOMPARE(dbl.count(), 1);
    // A re-read drops the choice.
    files->setFileName(QStringLiteral("a.txt"));
    files->refresh();
    QCOMPARE(files->fileName(), QString());
}

void TestControls::fileListMouseAndKeyboard()
{
    for (const char *n : {"a.txt", "b.txt"})
        m_prefix->makeHostFile(QStringLiteral("dados/") + QLatin1String(n));
    QWidget window;
    auto *files = new FileList(QStringLiteral("File1"), &window);
    files->setGeometry(0, 0, 200, 200);
    files->setPath(QStringLiteral("C:\\dados"));
    files->setPattern(QStringLiteral("*.txt"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy dbl(files, &FileList::dblClick);
    QString seen;
    connect(files, &FileList::dblClick, &window, [&] { seen = files->fileName(); });

    QListWidgetItem *b = findItem(*files, QStringLiteral("b.txt"));
    QVERIFY(b);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(b).center());
    QCOMPARE(dbl.count(), 0);
    QCOMPARE(files->fileName(), QStringLiteral("b.txt"));
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(b).center());
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(seen, QStringLiteral("b.txt"));

    files->setCurrentRow(0);
    QTest::keyClick(files, Qt::Key_Return);
    QCOMPARE(dbl.count(), 2);
    QCOMPARE(seen, QStringLiteral("a.txt"));
}

// Dir1 on H:\docs moves Drive1 to h; back on C, choosing h in Drive1 returns to H:\docs.
void TestControls::panelRemembersFolderPerDrive()
{
    m_prefix->makeHostFile(QStringLiteral("dados/carta.doc"));
    QFile doc(m_home + QStringLiteral("/docs/oficio.txt"));
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.close();

    Panel panel;
    QSignalSpy dirChange(panel.dir1, &DirList::change);
    QSignalSpy driveChange(panel.drive1, &DriveList::change);

    // Dir1's Change moves Drive1 to h, and Drive1's Change in turn sends Dir1 to the folder of
    // drive h. Dir1 stands there already, so it raises nothing and the round ends: one Change from
    // each list.
    QVERIFY(panel.dir1->setPath(QStringLiteral("H:\\docs")));
    QCOMPARE(dirChange.count(), 1);
    QCOMPARE(driveChange.count(), 1);
    QCOMPARE(panel.drive1->drive(), QChar(u'h'));
    QCOMPARE(panel.dir1->path(), QStringLiteral("H:\\docs"));
    QCOMPARE(panel.file1->files(), QStringList{QStringLiteral("oficio.txt")});

    QVERIFY(panel.dir1->setPath(QStringLiteral("C:\\dados")));
    QCOMPARE(panel.drive1->drive(), QChar(u'c'));
    QCOMPARE(panel.file1->files(), QStringList{QStringLiteral("carta.doc")});

    dirChange.clear();
    driveChange.clear();
    panel.drive1->setCurrentIndex(
        panel.drive1->findText(QStringLiteral("h:"), Qt::MatchStartsWith)); // the user
    QCOMPARE(driveChange.count(), 1);
    QCOMPARE(dirChange.count(), 1);
    QCOMPARE(panel.dir1->path(), QStringLiteral("H:\\docs"));
    QCOMPARE(panel.file1->files(), QStringList{QStringLiteral("oficio.txt")});

    // And back to c: lands on C:\dados, where drive C was left.
    panel.drive1->setDrive(u'c');
    QCOMPARE(panel.dir1->path(), QStringLiteral("C:\\dados"));
    // One Change for the way to h and one for the way back to c, counted since the spies were
    // cleared.
    QCOMPARE(dirChange.count(), 2);
    QCOMPARE(panel.driveFailures, 0);
}

void TestControls::panelFallsBackFromBrokenDrive()
{
    Panel panel;
    QVERIFY(panel.dir1->setPath(QStringLiteral("C:\\tavelin\\trab")));
    QSignalSpy dirChange(panel.dir1, &DirList::change);
    QSignalSpy driveChange(panel.drive1, &DriveList::change);

    panel.drive1->setCurrentIndex(
        panel.drive1->findText(QStringLiteral("q:"), Qt::MatchStartsWith)); // the user
    QCOMPARE(panel.driveFailures, 1);
    // Once to q, once back to c.
    QCOMPARE(driveChange.count(), 2);
    QCOMPARE(panel.drive1->drive(), QChar(u'c'));
    // Dir1 never left its folder: the move to q was refused, and when Drive1 came back to c there
    // was nothing to move. A Change here would make the window read its files again for no reason.
    QCOMPARE(dirChange.count(), 0);
    QCOMPARE(panel.dir1->path(), QStringLiteral("C:\\tavelin\\trab"));
}

// Something else moved drive C's own current folder meanwhile (a decryption enters its work
// folder): a drive that cannot be read leaves the panel where it stood.
void TestControls::panelStaysWhenItsDriveFolderMoved()
{
    Panel panel;
    QVERIFY(panel.dir1->setPath(QStringLiteral("C:\\dados")));
    // Moves drive C's current folder without telling Dir1. From now on "c:" means C:\tavelin\trab
    // while the panel shows C:\dados, so a way back through the drive letter alone would land in
    // the wrong folder.
    QVERIFY(Drives::changeFolder(QStringLiteral("C:\\tavelin\\trab")));
    QSignalSpy dirChange(panel.dir1, &DirList::change);

    panel.drive1->setCurrentIndex(
        panel.drive1->findText(QStringLiteral("q:"), Qt::MatchStartsWith)); // the user
    QCOMPARE(panel.unreadable, QStringList{QStringLiteral("q: [sem-midia]")});
    QCOMPARE(panel.drive1->drive(), QChar(u'c'));
    QCOMPARE(dirChange.count(), 0);
    QCOMPARE(panel.dir1->path(), QStringLiteral("C:\\dados"));
    QCOMPARE(panel.file1->path(), QStringLiteral("C:\\dados"));
}

// A window that moves Dir1 where it stands already gets no Change: the panel points File1
// there all the same. A folder that cannot be shown moves nothing.
void TestControls::panelOpensFolderItStandsOn()
{
    m_prefix->makeHostFile(QStringLiteral("dados/carta.doc"));
    Panel panel;
    QVERIFY(panel.dir1->setPath(QStringLiteral("C:\\dados")));
    // Puts File1 out of step with the panel on purpose. The pattern checked after openFolder() can
    // then only have been set by that call.
    panel.file1->setPattern(QStringLiteral("*.pgp"));
    QVERIFY(panel.file1->files().isEmpty());
    QSignalSpy dirChange(panel.dir1, &DirList::change);

    // The same folder in another case, so Dir1 succeeds without Change. The panel cannot rely on
    // that signal here and has to set File1's folder and pattern itself.
    QVERIFY(panel.panel->openFolder(QStringLiteral("C:\\DADOS")));
    QCOMPARE(dirChange.count(), 0);
    QCOMPARE(panel.file1->pattern(), kPlain);
    QCOMPARE(panel.file1->files(), QStringList{QStringLiteral("carta.doc")});

    QVERIFY(!panel.panel->openFolder(QStringLiteral("C:\\naoha")));
    QCOMPARE(dirChange.count(), 0);
    QCOMPARE(panel.dir1->path(), QStringLiteral("C:\\dados"));
    // The callback is for drives that cannot be read. A missing folder on a good drive is reported
    // by the result of openFolder() alone.
    QVERIFY(panel.unreadable.isEmpty());
}

// A window's colours are its own: its controls keep the colours of their kind, and those they
// were given themselves, however the window is painted before or after.
void TestControls::controlsKeepOwnColours()
{
    QWidget window;
    setBackColor(&window, Teal);
    setForeColor(&window, Cyan);
    auto *label = new Label(QStringLiteral("Label1"), QStringLiteral("MENU"), &window, Border::Single);
    setForeColor(label, Blue);
    auto *button = new CommandButton(QStringLiteral("Command1"), QStringLiteral("FIM"), &window);
    // A child takes colours from its window unless it has its own, so this call comes after the
    // window was painted. It is made again once the list box exists, and the second call must not
    // undo the blue given to the label.
    keepControlsOwnColours(&window);
    auto *later = new ListBox(QStringLiteral("List1"), &window);
    keepControlsOwnColours(&window);
    // Painted again after both calls: the controls must not follow this colour either.
    setBackColor(&window, DarkYellow);

    QCOMPARE(window.palette().color(QPalette::Window), DarkYellow);
    QCOMPARE(window.palette().color(QPalette::WindowText), Cyan);
    QCOMPARE(label->palette().color(QPalette::WindowText), Blue);
    QCOMPARE(label->palette().color(QPalette::Window), QApplication::palette(label).color(QPalette::Window));
    // The expected colours are those the application has for this kind of control. The roles
    // differ between the loops because a button is drawn with the button colours and a list with
    // base and text.
    for (const auto role : {QPalette::Button, QPalette::ButtonText, QPalette::Window, QPalette::WindowText})
        QCOMPARE(button->palette().color(role), QApplication::palette(button).color(role));
    for (const auto role : {QPalette::Base, QPalette::Text, QPalette::Window})
        QCOMPARE(later->palette().color(role), QApplication::palette(later).color(role));
}

// Starts the tests with a full QApplication, which widgets, fonts and palettes need.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
