// The help switches, the help window's life and the cost of a repeated key (the main menu's
// two switches trading places is tst_form1's).
#include "help/form5.h"
#include "help/helptopic.h"
#include "help/onlinehelp.h"
#include "platform/paths/cp1252.h"
#include "platform/widgets/classicfont.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "tests/support/controls.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

// Tests reach the help object through Command9Click (help on), Command11Click (help off) and
// helponline (a topic asked for by key), then read the window from form5() and the number of
// searches from lookups(). form5() is null before the first switch-on and again once the user has
// closed the window, so a test proves the pointer before using it. The layout, typing and
// topic-width tests build a Form5 of their own and need no switch.
class TestOnlineHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void helpOffChangesNothing();
    void switchesShowAndHideTheWindow();
    void sameKeySearchesOnce();
    void licenseStaysUntilAnotherKey();
    void closedWindowReturnsOnlyForAnotherKeyOrSwitch();
    void offAndOnKeepsText();
    void missingTopicShowsClearText();
    void windowLayout();
    void textBoxTakesAtMost5000TypedCharacters();
    void newTopicLeavesTheWindowInUse();
    void installedTopicsFitTheBox_data();
    void installedTopicsFitTheBox();

private:
    // The key must be a topic of the current help text, because the result is dereferenced without
    // a test.
    QString topicText(const QString &key) const { return *tav::helpTopic(tav::app().HelpText, key); }
    tav::OnlineHelp *help = nullptr;
};

void TestOnlineHelp::initTestCase()
{
    // Runs once, ahead of the first init(), so the windows built by the tests already get the
    // classic font.
    win::useClassicFont();
}

void TestOnlineHelp::init()
{
    tav::resetAppState();
    // The one character after a key is not part of its topic: "*enviar* Envio." gives "Envio.",
    // and after *supervisor* the CR goes while the LF stays. The 400 "linha" lines make that topic
    // long enough to scroll.
    tav::app().HelpText = QStringLiteral("*enviar* Envio.*fim*\r\n*supervisor*\r\nSenhas\r\n") +
                          QString(400, u'x').replace(u'x', QStringLiteral("linha\r\n")) +
                          QStringLiteral("*FIM*\r\n*vcrip* Cripto.*fim*");
    help = new tav::OnlineHelp;
}

void TestOnlineHelp::cleanup()
{
    // The window is reached through help, so it has to go first. A test that never opened it, or
    // closed it, deletes a null pointer here, which does nothing.
    delete help->form5();
    delete help;
    tav::resetAppState();
    // Compared after both deletions, so a window that outlived its owner is reported under the
    // test that left it.
    QCOMPARE(tavtest::windowsLeft(), QStringList());
}

void TestOnlineHelp::helpOffChangesNothing()
{
    help->helponline(QStringLiteral("*enviar*"));
    QVERIFY(!help->form5());
    QCOMPARE(help->lookups(), 0);
    // Were the key remembered while help is off, the first request for it after switching on would
    // count as a repeat and show nothing.
    QVERIFY(help->LastHelpKey.isEmpty());

    // On and then off leaves a window that exists but is hidden, a second kind of "off" in which a
    // topic could still be written by mistake.
    help->Command9Click();
    help->Command11Click();
    QCOMPARE(help->HelpOn, false);
    help->helponline(QStringLiteral("*vcrip*"));
    QCOMPARE(help->lookups(), 0);
    QVERIFY(!help->form5()->isVisible());
    QVERIFY(help->form5()->text().isEmpty());
}

void TestOnlineHelp::switchesShowAndHideTheWindow()
{
    help->Command9Click();
    QCOMPARE(help->HelpOn, true);
    QVERIFY(help->form5() && help->form5()->isVisible());
    QVERIFY(help->form5()->text().isEmpty()); // a new window starts empty
    help->Command11Click();
    QVERIFY(!help->form5()->isVisible());
    QVERIFY(help->LastHelpKey.isEmpty()); // neither switch touches the last key
}

void TestOnlineHelp::sameKeySearchesOnce()
{
    help->Command9Click();
    help->helponline(QStringLiteral("*supervisor*"));
    QCOMPARE(help->lookups(), 1);
    QCOMPARE(help->LastHelpKey, QStringLiteral("*supervisor*"));
    auto *box = tavtest::control<QPlainTextEdit>(help->form5(), QStringLiteral("Text1"));
    // The box hands back line breaks as a single LF, so the CR LF pairs of the topic are converted
    // before comparing.
    QCOMPARE(box->toPlainText(),
             topicText(QStringLiteral("*supervisor*")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(box->toPlainText().startsWith(u'\n')); // the LF of the CR LF after the key
    // Setting the text again would put the box back at the top, so a scroll position that survives
    // the repeats shows the text was left alone.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    const int scrolled = box->verticalScrollBar()->value();
    // With a topic that fits the box the maximum would be 0 and the later comparison would prove
    // nothing.
    QVERIFY(scrolled > 0);
    for (int i = 0; i < 50; ++i)
        help->helponline(QStringLiteral("*supervisor*"));
    QCOMPARE(help->lookups(), 1);
    QCOMPARE(box->verticalScrollBar()->value(), scrolled);
    help->helponline(QStringLiteral("*enviar*"));
    QCOMPARE(help->lookups(), 2);
    QCOMPARE(help->form5()->text(), QStringLiteral("Envio."));
}

void TestOnlineHelp::licenseStaysUntilAnotherKey()
{
    help->Command9Click();
    help->helponline(QStringLiteral("*enviar*"));
    auto *license = tavtest::control<QPushButton>(help->form5(), QStringLiteral("Command1"));
    // The licence button replaces the text without going through helponline, so the last key stays
    // *enviar*. Asking for *enviar* again is therefore a repeat and leaves the notice standing.
    license->click();
    QCOMPARE(help->form5()->text(), tav::licenseNotice());
    QCOMPARE(help->LastHelpKey, QStringLiteral("*enviar*"));
    help->helponline(QStringLiteral("*enviar*"));
    QCOMPARE(help->form5()->text(), tav::licenseNotice());
    help->helponline(QStringLiteral("*vcrip*"));
    QCOMPARE(help->form5()->text(), QStringLiteral("Cripto."));
}

void TestOnlineHelp::closedWindowReturnsOnlyForAnotherKeyOrSwitch()
{
    help->Command9Click();
    help->helponline(QStringLiteral("*enviar*"));
    QVERIFY(help->form5()->close()); // the frame's close box destroys the window
    // The window is deleted from the event loop and not inside close(), so the test has to wait
    // for form5() to turn null.
    QTRY_VERIFY(!help->form5());
    // The last key outlives the window: the same key is still a repeat and does not bring the
    // window back.
    help->helponline(QStringLiteral("*enviar*"));
    QVERIFY(!help->form5());
    help->helponline(QStringLiteral("*vcrip*"));
    QVERIFY(help->form5() && help->form5()->isVisible());
    QCOMPARE(help->form5()->text(), QStringLiteral("Cripto."));

    QVERIFY(help->form5()->close());
    QTRY_VERIFY(!help->form5());
    // Help is still on here, yet the switch builds a new window; it starts empty and is not filled
    // with the last topic.
    help->Command9Click();
    QVERIFY(help->form5() && help->form5()->isVisible());
    QVERIFY(help->form5()->text().isEmpty());
}

void TestOnlineHelp::offAndOnKeepsText()
{
    help->Command9Click();
    help->helponline(QStringLiteral("*vcrip*"));
    help->Command11Click();
    help->Command9Click();
    QVERIFY(help->form5()->isVisible());
    QCOMPARE(help->form5()->text(), QStringLiteral("Cripto."));
    // Switching off only hides the window, so its text is there again without a second search.
    QCOMPARE(help->lookups(), 1);
}

void TestOnlineHelp::missingTopicShowsClearText()
{
    help->Command9Click();
    help->helponline(QStringLiteral("*delchave*"));
    QCOMPARE(help->form5()->text(), tav::missingTopicText(QStringLiteral("*delchave*")));
    // The key is found this time but no end mark follows it. That counts as a missing topic too,
    // and the rest of the help text is not shown in its place.
    tav::app().HelpText = QStringLiteral("*addchave* sem marca de fim");
    help->helponline(QStringLiteral("*addchave*"));
    QCOMPARE(help->form5()->text(), tav::missingTopicText(QStringLiteral("*addchave*")));
}

void TestOnlineHelp::windowLayout()
{
    tav::Form5 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Help on line "));
    // The expected sizes are in twips, 1440 to the inch: the 600 above the text box are 40 pixels
    // at 96 dpi.
    QCOMPARE(form.size(), QSize(win::twips(5064), win::twips(3900)));
    auto *button = tavtest::control<QPushButton>(&form, QStringLiteral("Command1"));
    auto *label = tavtest::control<QLabel>(&form, QStringLiteral("Label1"));
    auto *text = tavtest::control<QPlainTextEdit>(&form, QStringLiteral("Text1"));
    QVERIFY(button && label && text);
    QCOMPARE(button->text(), QStringLiteral("Licença de uso"));
    QCOMPARE(button->geometry(), QRect(win::twips(120), 0, win::twips(1452), win::twips(252)));
    QCOMPARE(label->text(), QStringLiteral("Passe o CURSOR/MOUSE em cima do objeto para obter o HELP."));
    QCOMPARE(text->geometry(), QRect(0, win::twips(600), win::twips(5052), win::twips(3252)));
    // A bar that is always there keeps the width for text the same for short and long topics.
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestOnlineHelp::textBoxTakesAtMost5000TypedCharacters()
{
    tav::Form5 form;
    auto *text = tavtest::control<QPlainTextEdit>(&form, QStringLiteral("Text1"));
    form.setText(QString(4998, u'a'));
    // Typed characters go in at the cursor, and the check below reads the end of the text.
    text->moveCursor(QTextCursor::End);
    // Only two places are left after 4998 characters, so "b" and "c" go in and "def" is dropped:
    // 5000 characters ending in "abc".
    QTest::keyClicks(text, QStringLiteral("bcdef"));
    QCOMPARE(text->toPlainText().size(), 5000);
    QVERIFY(text->toPlainText().endsWith(QStringLiteral("abc")));
    // The program may put in more than a user may type.
    form.setText(QString(6000, u'z'));
    QCOMPARE(text->toPlainText().size(), 6000);
}

// The clerk works in another window with the help open beside it: a new topic changes the help
// text and nothing else; the window in use keeps the focus and stays the active one.
void TestOnlineHelp::newTopicLeavesTheWindowInUse()
{
    help->Command9Click();
    // The help window must be up before the other one is activated, or its late appearance could
    // take the activation away again.
    QVERIFY(QTest::qWaitForWindowExposed(help->form5()));
    QWidget inUse;
    auto *field = new QLineEdit(&inUse);
    inUse.show();
    inUse.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&inUse));
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);

    help->helponline(QStringLiteral("*vcrip*"));
    QCOMPARE(help->form5()->text(), QStringLiteral("Cripto."));
    // An activation asked for by helponline could arrive after the call returns; the pause lets
    // the event loop deliver it before the checks.
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), &inUse);
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(help->form5()->isVisible());
}

void TestOnlineHelp::installedTopicsFitTheBox_data()
{
    QTest::addColumn<QString>("family");
    // The font of a 96-dpi screen, and the scalable one of a scaled screen.
    QTest::newRow("classic") << win::classicFamily(1.0);
    QTest::newRow("scaled") << win::classicFamily(2.0);
}

// Every line of every topic of the help file that comes with the program stands on one line of
// the help box: a line the box had to wrap would leave its last word alone on the next.
void TestOnlineHelp::installedTopicsFitTheBox()
{
    QFETCH(QString, family);
    // The source folder comes from the environment. Without the variable the path starts at
    // /install and opening the file fails the test.
    QFile f(QString::fromLocal8Bit(qgetenv("TAVELIN_SOURCE_DIR")) +
            QStringLiteral("/install/drive_c/tavelin/lihelp"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The last two bytes are cut off before decoding, so the file must hold at least two.
    tav::app().HelpText = win::fromCp1252(f.readAll().chopped(2));
    QFont font = QApplication::font();
    font.setFamily(family);
    tav::Form5 form;
    form.setFont(font);
    // The box has its real width only once the window is laid out, and the room for a line is
    // measured from it.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *box = tavtest::control<QPlainTextEdit>(&form, QStringLiteral("Text1"));
    const QFontMetrics metrics(box->font());
    // A viewport of 300 pixels with a margin of 4 and a cursor of 1 leaves 300 - 8 - 1 = 291: a
    // line of 291 fits, one of 292 is too wide.
    const int room =
        box->viewport()->width() - 2 * int(box->document()->documentMargin()) - box->cursorWidth();
    QStringList wide;
    int topics = 0;
    for (const char *key : {"*verchaves*", "*chaveassinar*", "*verdestino*", "*decriptografar*",
                            "*supervisor*", "*verarquivos*", "*selecrip*", "*criptografa*", "*enviar*",
                            "*lihelp*", "*criachave*", "*copiachave*", "*addchave*", "*delchave*",
                            "*confirmacopia*", "*vcrip*", "*vdecrip*", "*vchave*"}) {
        const auto topic = tav::helpTopic(tav::app().HelpText, QLatin1String(key));
        // A missing topic ends the test at once, while lines that are too wide are gathered so
        // that one run names them together.
        QVERIFY2(topic, key);
        ++topics;
        form.setText(*topic);
        for (const QString &line : box->toPlainText().split(u'\n')) {
            if (metrics.horizontalAdvance(line) > room)
                wide.append(QStringLiteral("%1 (%2 > %3 pixels): %4")
                                .arg(QLatin1String(key))
                                .arg(metrics.horizontalAdvance(line))
                                .arg(room)
                                .arg(line));
        }
    }
    QCOMPARE(topics, 18);
    QVERIFY2(wide.isEmpty(), qPrintable(wide.join(u'\n')));
}

QTEST_MAIN(TestOnlineHelp)
#include "tst_onlinehelp.moc"
