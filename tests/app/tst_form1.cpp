// The main menu window: its layout (names, captions, places and sizes in twips, colours), its
// start state and focus order, "Enviar pela internet", "FIM" and the close box, and the
// buttons that open the other windows.
#include "app/form1.h"
#include "encrypt/menucontrols.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/app/form1layout.h"
#include "tests/support/controls.h"
#include "tests/support/windowtest.h"

#include "help/form5.h" // onlinehelp.h needs the whole Form5
#include "help/onlinehelp.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

using form1test::layout;
using form1test::Row;
using form1test::twipsRect;

namespace {

// Expected colours: Teal for the window's face, Cyan for its text, Blue for the text of the two
// framed labels.
const QColor Teal(0, 128, 128);
const QColor Cyan(0, 255, 255);
const QColor Blue(0, 0, 255);

} // namespace

// Each test makes its own Form1 through makeForm, after queuing the boxes its start-up will show,
// and drives it by clicks, keys, direct calls or signals. The other windows are reached through
// Form1's existing... functions, which give null while a window has not been made.
class TestForm1 : public tavtest::WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void window();
    void controls_data();
    void controls();
    void nothingElseOnTheWindow();
    void colours();
    void startFocusOnFirstVisibleControl();
    void focusOrder();
    void startRanStartUp();
    void sendGivesNotice();
    void fimEndsTheProgram();
    void closeBoxEndsTheProgram();
    void supervisorTwice();
    void viewerOnCryptFolder();
    void decryptOpens();
    void decryptAgainComesToFront();
    void form3HidesForm2();
    void helpSwitchesAndTopics();

private:
    // The installation's folders and defaults come with its template; the help text has two
    // topics.
    void prepare() override
    {
        // Written before the test makes Form1, whose constructor reads the file. The viewer of
        // help texts finds the two topics by the keys between asterisks.
        prefix->write(tav::paths::HelpFile, "*enviar* Enviar.*fim*\r\n*criachave* Cria.*fim*\r\n");
    }
    // Form1 takes every other window with it.
    void closeWindows() override { form.reset(); }
    tav::Form1 &makeForm();
    // Looks among Form1's own children only, so a control of the same name in another window, such
    // as the viewer's Dir1, is not taken for it.
    QWidget *child(const char *name) const
    {
        return tavtest::control(form.get(), name, Qt::FindDirectChildrenOnly);
    }

    // Owns the window under test until closeWindows resets it.
    std::unique_ptr<tav::Form1> form;
};

// Constructing the form runs the whole start-up, boxes included, but does not show the window; a
// test that needs visibility or focus calls show itself.
tav::Form1 &TestForm1::makeForm()
{
    form = std::make_unique<tav::Form1>();
    return *form;
}

void TestForm1::window()
{
    tav::Form1 &f = makeForm();
    QCOMPARE(f.objectName(), QStringLiteral("Form1"));
    QCOMPARE(f.windowTitle(), QStringLiteral("ORV & VALTERA - TELA 01"));
    QCOMPARE(f.geometry(), twipsRect(192, 1416, 7512, 5424));
    QVERIFY(f.isWindow());
    QVERIFY(!f.isVisible()); // main shows it once the start-up ended
}

// One row for each entry of the shared layout table, named after the control, so a failure tells
// which one is out of place.
void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    for (const Row &r : layout())
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.caption
                              << twipsRect(r.left, r.top, r.width, r.height) << r.visible;
}

void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    tav::Form1 &f = makeForm();
    f.show();
    // Makes the controls that otherwise wait for their first use; without it the rows for
    // Command2, File1, Dir1, Drive1, Label2 and List1 would find no widget. They must stay hidden
    // even so, which the visible column checks; that needs the window shown, as a child of a
    // hidden window is never visible.
    f.encryptionControls().all();
    QWidget *w = tavtest::control(&f, name, Qt::FindDirectChildrenOnly);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->isVisible(), visible);
    // Only buttons and labels have their caption compared; for the drive, folder, file and key
    // lists the row's caption is not used.
    if (auto *b = qobject_cast<win::CommandButton *>(w))
        QCOMPARE(b->caption(), caption);
    else if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), caption);
}

void TestForm1::nothingElseOnTheWindow()
{
    // The whole window, with the controls it makes at their first use (tst_form1panel).
    tav::Form1 &f = makeForm();
    f.encryptionControls().all();
    QStringList names;
    // Direct children only, so that parts a control makes inside itself are not counted as
    // controls of the window.
    for (QWidget *w : f.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        names.append(w->objectName());
    QStringList expected;
    for (const Row &r : layout())
        expected.append(QString::fromLatin1(r.name));
    // Sorted because the order of creation does not matter here. Comparing whole lists also
    // catches a name that occurs twice and a child without a name.
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
}

void TestForm1::colours()
{
    tav::Form1 &f = makeForm();
    f.encryptionControls().all();
    QCOMPARE(f.palette().color(QPalette::Window), Teal);
    QCOMPARE(f.palette().color(QPalette::WindowText), Cyan);
    QVERIFY(f.autoFillBackground());
    QStringList labels{QStringLiteral("Label1")};
    labels.append(QStringLiteral("Label2"));
    for (const QString &name : labels) {
        auto *label = tavtest::control<QLabel>(&f, name);
        QCOMPARE(label->palette().color(QPalette::WindowText), Blue);
        QCOMPARE(label->frameShape(), QFrame::Box);
        QCOMPARE(label->lineWidth(), 1);
        // Tested as a flag, since the alignment may hold a vertical part as well.
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    // The window's colours stay its own: a button keeps the face and text of a button.
    auto *fim = tavtest::control(&f, QStringLiteral("Command10"));
    // Compared with the application's palette for this button rather than a fixed colour, so the
    // check holds under whatever style the test runs.
    QCOMPARE(fim->palette().color(QPalette::Button), QApplication::palette(fim).color(QPalette::Button));
    QVERIFY(fim->palette().color(QPalette::WindowText) != Cyan);
}

void TestForm1::startFocusOnFirstVisibleControl()
{
    tav::Form1 &f = makeForm();
    f.show();
    QApplication::setActiveWindow(&f);
    // The focus widget is null until the window is active, so the check below would fail without
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(QApplication::focusWidget(), child("Command1"));
}

void TestForm1::focusOrder()
{
    // Every control shown, Tab walks the whole focus order from Drive1; at start, with the
    // panel and the list hidden, it walks the visible buttons from Command1.
    QStringList full{QStringLiteral("Command10"), QStringLiteral("Command12"), QStringLiteral("Command13"),
                     QStringLiteral("Command7"),  QStringLiteral("Command8"),  QStringLiteral("Command9"),
                     QStringLiteral("Command11")};
    // Taken while full still holds just these seven names: the first six, without Command11, which
    // is hidden until help is switched on.
    QStringList atStart = full.mid(0, 6);
    full = QStringList{QStringLiteral("Drive1"),   QStringLiteral("Dir1"),     QStringLiteral("File1"),
                       QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Command3"),
                       QStringLiteral("Command4"), QStringLiteral("List1"),    QStringLiteral("Command5"),
                       QStringLiteral("Command6")} +
           full;
    // Command2 is missing between Command1 and Command3 because it belongs to the hidden panel.
    // That makes 11 names here against 17 in full.
    atStart = QStringList{QStringLiteral("Command1"), QStringLiteral("Command3"), QStringLiteral("Command4"),
                          QStringLiteral("Command5"), QStringLiteral("Command6")} +
              atStart;
    tav::Form1 &f = makeForm();
    f.encryptionControls().all();
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));

    // Starts at the first name and presses Tab once for each name, so the last press must lead
    // back to the start: 11 names give 12 entries. A control that takes focus out of turn shifts
    // the rest of the list.
    const auto walk = [&](const QStringList &order) {
        QWidget *first = tavtest::control(&f, order.first());
        first->setFocus(Qt::TabFocusReason);
        QStringList seen{QApplication::focusWidget()->objectName()};
        for (int i = 1; i <= order.size(); ++i) {
            // The key goes to whichever widget has the focus now; sent to the first one each time,
            // the walk would not follow the chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen.append(QApplication::focusWidget()->objectName());
        }
        return seen;
    };
    QCOMPARE(walk(atStart), atStart + QStringList{atStart.first()});

    // Comes after the first walk, which needs these controls hidden: Tab passes over hidden
    // widgets.
    for (QWidget *w : f.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        w->show();
    QCOMPARE(walk(full), full + QStringList{full.first()});
}

void TestForm1::startRanStartUp()
{
    // Load is the start-up: the first run's question came before the window was there.
    QVERIFY(QDir(prefix->host(tav::paths::WorkFolder)).removeRecursively());
    // The answers are queued in the order of the boxes, and before makeForm, since both boxes come
    // up inside the constructor. The first, titled Alerta, gets the No.
    boxes->expectNo();
    boxes->expectOk();
    makeForm();
    QCOMPARE(boxes->boxes().first().title, QStringLiteral("Alerta"));
    QCOMPARE(boxes->boxes().size(), 2);
    // The CR LF that ends the file is not part of the text, while the one between the topics
    // stays.
    QCOMPARE(tav::app().HelpText, QStringLiteral("*enviar* Enviar.*fim*\r\n*criachave* Cria.*fim*"));
    QCOMPARE(tav::app().CryptFolder, QStringLiteral("C:\\tavelin\\cripto\\"));
    QVERIFY(prefix->exists(tav::paths::WorkFolder));
}

void TestForm1::sendGivesNotice()
{
    tav::Form1 &f = makeForm();
    f.show();
    // The names visible before the click are kept to show that the notice changes nothing on the
    // window.
    QStringList visibleBefore;
    for (QWidget *w : f.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            visibleBefore.append(w->objectName());

    boxes->expectOk();
    QTest::mouseClick(child("Command7"), Qt::LeftButton);
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().at(0).text, QStringLiteral("Botão desativado. Futura implementação. "));
    QCOMPARE(boxes->boxes().at(0).style, 0);
    QCOMPARE(boxes->boxes().at(0).title, QString());

    QStringList visibleAfter;
    for (QWidget *w : f.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            visibleAfter.append(w->objectName());
    QCOMPARE(visibleAfter, visibleBefore);
    // Form1 is the only top-level widget left: the button has opened no other window, not even a
    // hidden one.
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
}

void TestForm1::fimEndsTheProgram()
{
    tav::Form1 &f = makeForm();
    f.show();
    // Fires once exec is running. A click made before exec would ask a loop that has not started
    // to quit, and exec would then never return.
    QTimer::singleShot(0, child("Command10"),
                       [this] { QTest::mouseClick(child("Command10"), Qt::LeftButton); });
    QCOMPARE(QApplication::exec(), 0);
}

void TestForm1::closeBoxEndsTheProgram()
{
    // Even with another window open, closing the main menu ends the run.
    tav::Form1 &f = makeForm();
    f.show();
    // Still open when Form1 closes, so Qt's own rule of quitting with the last window cannot end
    // the loop; Form1's closing has to do it.
    QWidget other;
    other.show();
    QTimer::singleShot(0, &f, [&f] { f.close(); });
    QCOMPARE(QApplication::exec(), 0);
}

void TestForm1::supervisorTwice()
{
    tav::Form1 &f = makeForm();
    f.show();
    QVERIFY(!f.existingForm3());
    QTest::mouseClick(child("Command13"), Qt::LeftButton);
    // A QPointer turns null when its widget is destroyed, which lets the test tell a deleted
    // window from one merely hidden.
    QPointer<QWidget> first = f.existingForm3();
    QVERIFY(first);
    QCOMPARE(first->objectName(), QStringLiteral("Form3"));
    QVERIFY(first->isVisible());
    QTest::mouseClick(child("Command13"), Qt::LeftButton);
    QCOMPARE(f.existingForm3(), first.data());
    QVERIFY(first->isVisible());
    // Form1 and the one Form3: the second press has reused the window.
    QCOMPARE(QApplication::topLevelWidgets().size(), 2);

    // Closed by its frame, it is gone; the next press makes a new one.
    first->close();
    // Closing only schedules the deletion. No event loop runs in this test, so the pending
    // deletion is carried out here; otherwise first would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(!f.existingForm3());
    f.Command13Click();
    QVERIFY(f.existingForm3());
    QVERIFY(f.existingForm3()->isVisible());
}

void TestForm1::viewerOnCryptFolder()
{
    tav::Form1 &f = makeForm();
    f.show();
    f.Command8Click();
    QWidget *viewer = f.existingForm4();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    auto *dir = tavtest::control<win::DirList>(viewer, QStringLiteral("Dir1"));
    QCOMPARE(dir->path().compare(QStringLiteral("C:\\tavelin\\cripto"), Qt::CaseInsensitive), 0);

    // A default changed since: the next opening follows it, in the same window.
    prefix->makeFolder(QStringLiteral("c:\\outra"));
    // Ends in a backslash as the loaded defaults do, whereas Dir1 reports its path without one.
    // Command8Click reads this value at each press, not just when it makes the viewer.
    tav::app().CryptFolder = QStringLiteral("C:\\outra\\");
    f.Command8Click();
    QCOMPARE(f.existingForm4(), viewer);
    QCOMPARE(dir->path().compare(QStringLiteral("C:\\outra"), Qt::CaseInsensitive), 0);
}

void TestForm1::decryptOpens()
{
    tav::Form1 &f = makeForm();
    f.show();
    QTest::mouseClick(child("Command12"), Qt::LeftButton);
    QVERIFY(f.existingForm2());
    QCOMPARE(f.existingForm2()->objectName(), QStringLiteral("Form2"));
    QVERIFY(f.existingForm2()->isVisible());
}

// "Decriptografar" while the decryption window stands behind the main menu brings it to the
// front, as "Supervisor" does with its window.
void TestForm1::decryptAgainComesToFront()
{
    tav::Form1 &f = makeForm();
    f.show();
    f.Command12Click();
    QWidget *form2 = f.existingForm2();
    // The decryption window must really be on screen before the main menu is activated over it, or
    // its late appearance could take the activation back.
    QVERIFY(QTest::qWaitForWindowExposed(form2));
    f.activateWindow();
    // Makes sure Form2 has lost the activation, so that the final check can succeed only through
    // the second press.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::mouseClick(child("Command12"), Qt::LeftButton);
    QCOMPARE(f.existingForm2(), form2);
    QVERIFY(QTest::qWaitForWindowActive(form2));
    QCOMPARE(QApplication::activeWindow(), form2);
}

// Form3 does not touch Form2 itself: it emits hideForm2Requested, and Form1 answers. The signal is
// invoked by name, which returns false if no such method exists, hence the QVERIFY around it.
void TestForm1::form3HidesForm2()
{
    tav::Form1 &f = makeForm();
    f.Command13Click();
    QVERIFY(!f.existingForm2());
    // Form2 not there yet: created (and loaded) to be hidden.
    QVERIFY(QMetaObject::invokeMethod(f.existingForm3(), "hideForm2Requested"));
    // Made by the request itself, as the check before it found no Form2.
    QVERIFY(f.existingForm2());
    QVERIFY(!f.existingForm2()->isVisible());
    // Open: hidden.
    f.Command12Click();
    QVERIFY(f.existingForm2()->isVisible());
    QVERIFY(QMetaObject::invokeMethod(f.existingForm3(), "hideForm2Requested"));
    QVERIFY(!f.existingForm2()->isVisible());
}

void TestForm1::helpSwitchesAndTopics()
{
    tav::Form1 &f = makeForm();
    f.show();
    // child gives a plain QWidget; the cast is needed to reach the mouseMoved signal of
    // CommandButton.
    auto *on = static_cast<win::CommandButton *>(child("Command9"));
    auto *off = static_cast<win::CommandButton *>(child("Command11"));
    auto *send = static_cast<win::CommandButton *>(child("Command7"));

    // Emitted directly, so the test does not depend on where the real pointer is.
    Q_EMIT send->mouseMoved(); // help off: nothing
    QCOMPARE(f.onlineHelp().LastHelpKey, QString());

    QTest::mouseClick(on, Qt::LeftButton);
    QCOMPARE(f.onlineHelp().HelpOn, true);
    // The two switches take turns in view: Command9 turns help on and gives way to Command11,
    // which turns it off again.
    QVERIFY(off->isVisible());
    QVERIFY(!on->isVisible());
    Q_EMIT send->mouseMoved();
    QCOMPARE(f.onlineHelp().LastHelpKey, QStringLiteral("*enviar*"));
    Q_EMIT off->mouseMoved();
    // The help file of this test has no topic with this key; the key asked for is recorded all the
    // same.
    QCOMPARE(f.onlineHelp().LastHelpKey, QStringLiteral("*lihelp*"));

    // Help for the supervisor window takes the same path: Form3 emits the key, and Form1's
    // onlineHelp receives it.
    f.Command13Click();
    QVERIFY(QMetaObject::invokeMethod(f.existingForm3(), "helpRequested",
                                      Q_ARG(QString, QStringLiteral("*criachave*"))));
    QCOMPARE(f.onlineHelp().LastHelpKey, QStringLiteral("*criachave*"));

    QTest::mouseClick(off, Qt::LeftButton);
    QCOMPARE(f.onlineHelp().HelpOn, false);
    QVERIFY(on->isVisible());
    QVERIFY(!off->isVisible());
}

// Supplies main with the QApplication the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
