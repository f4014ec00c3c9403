// Every caption of every window, in every state that shows it, laid out as its control draws
// it (word wrap included) at 96 dpi in the program's font: it must stand whole inside the
// control, inside the window, and under no other control.
//
// TAVELIN_TEST_FONT="DejaVu Sans" runs the same walk with that family at 8 points instead;
// QT_SCALE_FACTOR=2 (1.25, 1.5) runs it on a scaled screen, in the face the program takes there.
#include "app/form1.h"
#include "platform/widgets/classicfont.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/controls.h"
#include "tests/support/leftovers.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include "decrypt/form2.h"
#include "help/form5.h"
#include "help/onlinehelp.h"
#include "keys/form3.h"
#include "viewer/form4.h"

#include <QApplication>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Scene
{
    tav::Form1 &menu;
    tavtest::ScriptedMessages &boxes;
    tavtest::TempPrefix &prefix;
};

// Puts the program in one state and returns the window to walk.
using Reach = std::function<QWidget *(Scene &)>;

QWidget *shown(QWidget *window)
{
    window->show();
    return window;
}

using tavtest::control;

QWidget *form3(tav::Form1 &menu)
{
    menu.Command13Click();
    return menu.existingForm3();
}

QWidget *form4(tav::Form1 &menu)
{
    menu.Command8Click();
    return menu.existingForm4();
}

// The text a control draws and where: a label's own contents, a button's caption label.
QString describe(const QLabel *label)
{
    const QWidget *owner =
        qobject_cast<const win::CommandButton *>(label->parentWidget()) ? label->parentWidget() : label;
    return owner->window()->objectName() + u'/' + owner->objectName() + u" \""_s + label->text() + u'"';
}

// What is wrong with the way this label shows its text; empty when it shows it whole.
QString fault(const QLabel *label)
{
    const QString text = label->text();
    // Where QLabel draws its text: its contents less the margin, and less the indent on the
    // sides it aligns to (half an "x" when it has a frame and no indent of its own).
    QRect box = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = QFontMetrics(label->font()).horizontalAdvance(u'x') / 2 - label->margin();
    if (indent > 0)
        box.adjust(align & Qt::AlignLeft ? indent : 0, align & Qt::AlignTop ? indent : 0,
                   align & Qt::AlignRight ? -indent : 0, align & Qt::AlignBottom ? -indent : 0);
    const int flags = int(align) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        for (const QString &word : text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) > box.width())
                return u"the word \""_s + word + u"\" is wider than the control"_s;
        }
    }
    const QRect drawn = metrics.boundingRect(box, flags, text);
    if (drawn.width() > box.width() || drawn.height() > box.height())
        return u"needs %1 x %2 pixels, has %3 x %4"_s.arg(drawn.width())
            .arg(drawn.height())
            .arg(box.width())
            .arg(box.height());
    // Seen whole: inside every control it sits on, and under none of their siblings.
    const QWidget *window = label->window();
    for (const QWidget *w = label; w != window; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        const QRect inParent(label->mapTo(parent, drawn.topLeft()), drawn.size());
        if (!parent->rect().contains(inParent))
            return u"runs out of "_s + parent->objectName();
        const QObjectList &siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(w)) + 1; i < siblings.size(); ++i) {
            const auto *above = qobject_cast<const QWidget *>(siblings.at(i));
            if (above && above->isVisible() && above->geometry().intersects(inParent))
                return u"is covered by "_s + above->objectName();
        }
    }
    return QString();
}

} // namespace

class TestCaptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyCaptionWhole_data();
    void everyCaptionWhole();

private:
    std::unique_ptr<tavtest::TempPrefix> prefix;
    std::unique_ptr<tavtest::ScriptedMessages> boxes;
    std::unique_ptr<tav::Form1> menu;
};

void TestCaptions::initTestCase()
{
    // The windows are laid out in twips; the classic program was seen at 96 dpi.
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    win::useClassicFont();
    const QByteArray forced = qgetenv("TAVELIN_TEST_FONT");
    if (!forced.isEmpty())
        QApplication::setFont(QFont(QString::fromUtf8(forced), 8));
    qInfo("Font: %s %d pt, screen scale %g", qPrintable(QApplication::font().family()),
          QApplication::font().pointSize(), win::screenScale());
    // A scaled screen draws a bitmap face's glyphs at their one size: only a scalable face
    // keeps the letters and words of a caption together there.
    if (win::screenScale() != 1.0)
        QVERIFY(QFontDatabase::isSmoothlyScalable(QApplication::font().family()));
}

void TestCaptions::init()
{
    prefix = std::make_unique<tavtest::TempPrefix>(true);
    prefix->installFakePgp();
    prefix->useFakeTerminal();
    prefix->write(tav::paths::HelpFile, "*enviar* Enviar.*fim*\r\n");
    prefix->makeFolder(u"c:\\tavelin\\cripto"_s);
    prefix->makeFolder(u"c:\\tavelin\\decrip"_s);
    prefix->makeFolder(u"c:\\tavelin\\chaasc"_s);
    boxes = std::make_unique<tavtest::ScriptedMessages>();
    menu = std::make_unique<tav::Form1>();
    menu->show();
}

void TestCaptions::cleanup()
{
    menu.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const tavtest::Leftovers left = tavtest::takeLeftovers(boxes);
    prefix.reset();
    tavtest::verifyNothingLeft(left);
}

void TestCaptions::everyCaptionWhole_data()
{
    QTest::addColumn<Reach>("reach");
    QTest::newRow("Form1 at start") << Reach([](Scene &s) { return &s.menu; });
    QTest::newRow("Form1 selection panel open") << Reach([](Scene &s) {
        control<QPushButton>(&s.menu, "Command1")->click();
        return &s.menu;
    });
    QTest::newRow("Form1 help on") << Reach([](Scene &s) {
        s.menu.Command9Click();
        return &s.menu;
    });
    QTest::newRow("Form5 help window") << Reach([](Scene &s) -> QWidget * {
        s.menu.Command9Click();
        return s.menu.onlineHelp().form5();
    });
    QTest::newRow("Form2 listing mode") << Reach([](Scene &s) {
        s.menu.Command12Click();
        return s.menu.existingForm2();
    });
    QTest::newRow("Form2 rename mode") << Reach([](Scene &s) {
        // A decryption whose plain file is already there, and the answer No.
        s.prefix.write(tav::app().CryptFolder + u"carta.pgp"_s, "cifrado");
        s.prefix.write(tav::app().PlainFolder + u"carta.doc"_s, "antigo");
        qputenv("FAKEPGP_PLAIN_NAME", "carta.doc");
        s.menu.Command12Click();
        auto *form = static_cast<tav::Form2 *>(s.menu.existingForm2());
        s.boxes.expectOk();
        s.boxes.expectNo();
        auto *files = control<win::FileList>(form, "File1");
        files->refresh();
        files->activateFile(u"carta.pgp"_s);
        return form->inRenameMode() ? form : nullptr;
    });
    QTest::newRow("Form3 no panel") << Reach([](Scene &s) { return form3(s.menu); });
    QTest::newRow("Form3 name panel") << Reach([](Scene &s) {
        QWidget *w = form3(s.menu);
        static_cast<tav::Form3 *>(w)->Command8Click();
        return w;
    });
    QTest::newRow("Form3 folder panel") << Reach([](Scene &s) {
        QWidget *w = form3(s.menu);
        static_cast<tav::Form3 *>(w)->Command8Click();
        control<QLineEdit>(w, "Text1")->setText(u"ORV"_s);
        static_cast<tav::Form3 *>(w)->Command3Click();
        return w;
    });
    QTest::newRow("Form3 key-file panel") << Reach([](Scene &s) {
        QWidget *w = form3(s.menu);
        static_cast<tav::Form3 *>(w)->Command9Click();
        return w;
    });
    QTest::newRow("Form4 encrypted files") << Reach([](Scene &s) {
        QWidget *w = form4(s.menu);
        static_cast<tav::Form4 *>(w)->Command1Click();
        return w;
    });
    QTest::newRow("Form4 plain files") << Reach([](Scene &s) {
        QWidget *w = form4(s.menu);
        static_cast<tav::Form4 *>(w)->Command2Click();
        return w;
    });
    QTest::newRow("Form4 key copies") << Reach([](Scene &s) {
        QWidget *w = form4(s.menu);
        static_cast<tav::Form4 *>(w)->Command3Click();
        return w;
    });
}

void TestCaptions::everyCaptionWhole()
{
    QFETCH(Reach, reach);
    Scene scene{*menu, *boxes, *prefix};
    QWidget *window = reach(scene);
    QVERIFY2(window, "the state was not reached");
    QVERIFY(QTest::qWaitForWindowExposed(shown(window)));

    QStringList faults;
    int walked = 0;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        ++walked;
        const QString why = fault(label);
        if (!why.isEmpty())
            faults.append(describe(label) + u": "_s + why);
    }
    QVERIFY(walked > 0);
    QVERIFY2(faults.isEmpty(), qPrintable(u"\n"_s + faults.join(u'\n')));

    // The window on its screen: whole where it fits, else from the screen's top left corner.
    const QRect room = window->screen()->availableGeometry();
    const QRect placed = window->frameGeometry();
    if (placed.width() <= room.width() && placed.height() <= room.height())
        QVERIFY2(room.contains(placed),
                 qPrintable(u"%1 at %2,%3 %4x%5, screen %6x%7"_s.arg(window->objectName())
                                .arg(placed.x())
                                .arg(placed.y())
                                .arg(placed.width())
                                .arg(placed.height())
                                .arg(room.width())
                                .arg(room.height())));
    else
        QVERIFY(room.contains(placed.topLeft()));
}

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
