// The main menu's controls that start hidden (the selection panel, "FECHA" and List1) are made
// at their first use: none at start, and whichever button first needs them makes all of them,
// as the window's layout has them and in its keyboard order.
#include "app/form1.h"
#include "tests/app/form1layout.h"
#include "tests/support/menufixture.h"

#include "platform/paths/drives.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"

#include <QDir>

using namespace tavtest;

namespace {

// The order of these names carries no meaning: the tests use the list for lookups, for filtering
// and for taking names out of the expected tab order.
const QStringList HiddenAtStart{QStringLiteral("Command2"), QStringLiteral("File1"),
                                QStringLiteral("Dir1"),     QStringLiteral("Drive1"),
                                QStringLiteral("Label2"),   QStringLiteral("List1")};
const QString Ana = QStringLiteral("Ana Souza <ana@x.com.br>");
const QString Beto = QStringLiteral("Beto Araújo <beto@y.com.br>");

// The window's controls in the order Tab walks them, from Drive1 on.
QStringList tabChain(QWidget *form)
{
    // The focus chain is a ring that comes back to the form, which ends the loop. It also holds
    // widgets nested in other controls and ones that take no Tab focus, so both are filtered out.
    QStringList names;
    for (QWidget *w = form->nextInFocusChain(); w != form; w = w->nextInFocusChain()) {
        if (w->parentWidget() == form && (w->focusPolicy() & Qt::TabFocus))
            names.append(w->objectName());
    }
    // Turns the ring so that Drive1 leads: Command3, Drive1, Command1 has first = 1 and becomes
    // Drive1, Command1, Command3. While Drive1 is not made, indexOf gives -1 and the names come
    // back as walked.
    const qsizetype first = names.indexOf(QStringLiteral("Drive1"));
    return first < 0 ? names : names.mid(first) + names.first(first);
}

} // namespace

class TestForm1Panel : public WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void hiddenControlsWaitForFirstUse();
    void firstUseMakesThem_data();
    void firstUseMakesThem();
    void startWhereTheProgramStood();

private:
    // The installation's folders and defaults come with its template; Ana and Beto are the
    // keys the fake tool lists, Ana's secret part too.
    void prepare() override
    {
        prefix->serveListing(TempPrefix::Listing::Public, keyListing("pub", {Ana, Beto}));
        prefix->serveListing(TempPrefix::Listing::Secret, keyListing("sec", {Ana}));
    }
    void closeWindows() override { form.reset(); }
    tav::Form1 &makeForm();
    void chooseKeys();

    std::unique_ptr<tav::Form1> form;
};

tav::Form1 &TestForm1Panel::makeForm()
{
    form = std::make_unique<tav::Form1>();
    form->show();
    return *form;
}

// Both callers write these files before they make the window.
void TestForm1Panel::chooseKeys()
{
    writeKeyFile(*prefix, tav::paths::SignKeyFile, Ana);
    writeKeyFile(*prefix, tav::paths::DestKeyFile, Beto);
}

void TestForm1Panel::hiddenControlsWaitForFirstUse()
{
    tav::Form1 &f = makeForm();
    // findChild searches the whole tree and finds hidden widgets too, so a null result means the
    // control was not made, not merely that it is out of sight.
    for (const QString &name : HiddenAtStart)
        QVERIFY2(!f.findChild<QWidget *>(name), qPrintable(name));
    // The window shows the same controls all the same, and Tab walks the same buttons.
    QStringList shown;
    for (const form1test::Row &row : form1test::layout()) {
        if (row.visible)
            shown.append(QString::fromLatin1(row.name));
    }
    QStringList visible;
    for (QWidget *w : f.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isVisible())
            visible.append(w->objectName());
    }
    // Children come in the order they were made and rows in the order of the layout; sorting
    // leaves just the names to compare.
    shown.sort();
    visible.sort();
    QCOMPARE(visible, shown);
    // What Tab should walk now is the full order without the missing controls. removeOne does
    // nothing for a name that is not in the order, so a control without a tab stop may be in the
    // list.
    QStringList order = form1test::focusOrder();
    for (const QString &name : HiddenAtStart)
        order.removeOne(name);
    const QStringList chain = tabChain(&f);
    // tabChain() could not turn the ring to Drive1, which does not exist yet, so it is turned here
    // to Command1, the first name expected once the hidden ones are taken out.
    const qsizetype first = chain.indexOf(QStringLiteral("Command1"));
    QCOMPARE(chain.mid(first) + chain.first(first), order);
}

void TestForm1Panel::firstUseMakesThem_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("keysChosen");
    QTest::addColumn<QStringList>("boxTexts");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QStringList>("shownAfter"); // of the controls hidden at start
    const QStringList panel{QStringLiteral("Command2"), QStringLiteral("File1"), QStringLiteral("Dir1"),
                            QStringLiteral("Drive1"), QStringLiteral("Label2")};
    const QStringList list{QStringLiteral("List1")};

    // List1 is made along with the panel but stays hidden, so it is absent from the last column.
    QTest::newRow("Seleciona") << "Command1" << false << QStringList() << true << panel;
    // "Criptografar" with nothing chosen reads where Dir1 stands.
    QTest::newRow("Criptografar") << "Command3" << true
                                  << QStringList{QStringLiteral("Arquivo não selecionado")} << true
                                  << QStringList();
    // Stopped by the keys before it looks at the panel: nothing to make yet.
    QTest::newRow("Criptografar without keys")
        << "Command3" << false << QStringList{tav::keysNotChosenMessage(true, true)} << false
        << QStringList();
    QTest::newRow("Ver chaves PRINCIPAIS") << "Command4" << true << QStringList() << true << list;
    // Unlike "Criptografar", this button still shows List1 after the message about the keys, so
    // the controls are made.
    QTest::newRow("Ver chaves PRINCIPAIS without keys")
        << "Command4" << false << QStringList{tav::keysNotChosenMessage(true, true)} << true << list;
    QTest::newRow("Troca chave ASSINAR") << "Command5" << false << QStringList() << true << list;
    QTest::newRow("Troca chave DESTINO") << "Command6" << false << QStringList() << true << list;
}

void TestForm1Panel::firstUseMakesThem()
{
    QFETCH(QString, button);
    QFETCH(bool, keysChosen);
    QFETCH(QStringList, boxTexts);
    QFETCH(bool, made);
    QFETCH(QStringList, shownAfter);
    if (keysChosen)
        chooseKeys();
    tav::Form1 &f = makeForm();
    // The answers are set before the click because the boxes come up while mouseClick runs. Rows
    // without a box expect zero.
    boxes->expectOk(int(boxTexts.size()));
    QTest::mouseClick(control(&f, button, Qt::FindDirectChildrenOnly), Qt::LeftButton);
    QCOMPARE(boxes->texts(), boxTexts);
    if (!made) {
        for (const QString &name : HiddenAtStart)
            QVERIFY2(!f.findChild<QWidget *>(name), qPrintable(name));
        return;
    }

    // Once made, the window is the whole layout, in its whole keyboard order.
    for (const form1test::Row &row : form1test::layout()) {
        const QString name = QString::fromLatin1(row.name);
        if (!HiddenAtStart.contains(name))
            continue;
        // Exactly one in the whole tree, and then found among the direct children: neither a
        // second copy nor one nested in another control passes.
        QCOMPARE(f.findChildren<QWidget *>(name).size(), 1);
        QWidget *w = control(&f, name, Qt::FindDirectChildrenOnly);
        QCOMPARE(w->geometry(), form1test::twipsRect(row.left, row.top, row.width, row.height));
        // Checked both ways: after Command1 the five panel controls must show and List1 must not;
        // after Command4 it is the reverse.
        QVERIFY2(w->isVisible() == shownAfter.contains(name), qPrintable(name));
        if (auto *b = qobject_cast<win::CommandButton *>(w))
            QCOMPARE(b->caption(), row.caption);
        // The label is the one control here with colours of its own, so the palette check below is
        // for the others. They are compared with the application's palette for their class, which
        // fails if they took over the window's colours.
        if (auto *label = qobject_cast<win::Label *>(w)) {
            QCOMPARE(label->text(), row.caption);
            QCOMPARE(label->palette().color(QPalette::WindowText), win::Blue);
            QVERIFY(label->autoFillBackground());
            QCOMPARE(label->frameShape(), QFrame::Box);
        } else {
            // The control's own colours, not the window's teal and cyan.
            for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base})
                QCOMPARE(w->palette().color(role), QApplication::palette(w).color(role));
        }
    }
    // The pattern depends on the button: Command1 sets the plain one, while the others leave the
    // initial value, whose quotes are part of the text.
    QCOMPARE(control<win::FileList>(&f, "File1")->pattern(),
             button == u"Command1" ? tav::PlainFilePattern : QStringLiteral("\"cnh*.*\""));
    QVERIFY(control<win::ListBox>(&f, "List1")->isSortingEnabled());
    // With Drive1 made, tabChain() starts there, so the full order can be compared without turning
    // it again.
    QCOMPARE(tabChain(&f), form1test::focusOrder());

    // A later use makes nothing more.
    QTest::mouseClick(control(&f, "Command1", Qt::FindDirectChildrenOnly), Qt::LeftButton);
    for (const QString &name : HiddenAtStart)
        QCOMPARE(f.findChildren<QWidget *>(name).size(), 1);
    QCOMPARE(tabChain(&f), form1test::focusOrder());
}

// Dir1 and Drive1 stand where the program stood when the window was made, also when they are
// made later, after the current folder and drive have changed.
void TestForm1Panel::startWhereTheProgramStood()
{
    chooseKeys();
    // The folder has to exist before drive D is laid on it and entered.
    QVERIFY(QDir().mkpath(prefix->root() + QStringLiteral("/outra")));
    prefix->addDrive(u'd', prefix->root() + QStringLiteral("/outra"));
    QVERIFY(win::Drives::changeFolder(QStringLiteral("C:\\tavelin\\cripto")));
    tav::Form1 &f = makeForm();
    QVERIFY(win::Drives::changeFolder(QStringLiteral("D:\\")));

    boxes->expectOk();
    QTest::mouseClick(control(&f, "Command3", Qt::FindDirectChildrenOnly), Qt::LeftButton);
    QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Arquivo não selecionado")});
    // Windows paths ignore case, so the comparison does too.
    QCOMPARE(control<win::DirList>(&f, "Dir1")
                 ->path()
                 .compare(QStringLiteral("C:\\tavelin\\cripto"), Qt::CaseInsensitive),
             0);
    QCOMPARE(control<win::DriveList>(&f, "Drive1")->drive(), QChar(u'c'));
    QCOMPARE(tav::app().PathSep, QStringLiteral("\\"));
}

QTEST_MAIN(TestForm1Panel)
#include "tst_form1panel.moc"
