// What a screen reader meets in every window: each control that takes the focus has a name (a
// list or a text box its label's text, or a name of its own) and the role of its kind. The
// walk prints every control with its role and name, the list a person checks by ear.
#include "app/form1.h"
#include "encrypt/menucontrols.h"
#include "help/form5.h"
#include "help/onlinehelp.h"
#include "platform/widgets/classicfont.h"
#include "state/fixedpaths.h"
#include "tests/support/leftovers.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
        return u"botão"_s;
    case QAccessible::List:
        return u"lista"_s;
    case QAccessible::ComboBox:
        return u"caixa de combinação"_s;
    case QAccessible::EditableText:
        return u"texto"_s;
    case QAccessible::StaticText:
        return u"rótulo"_s;
    default:
        return u"papel %1"_s.arg(int(role));
    }
}

// The controls of a window a user reaches or reads: its buttons, lists, boxes and labels, not
// the parts the toolkit builds inside them (scroll bars, a list's viewport, a caption label).
bool isControl(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return parent && parent->isWindow() && !qobject_cast<const QScrollBar *>(w);
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyControlNamed();
    void cleanup();

private:
    std::unique_ptr<tavtest::TempPrefix> prefix;
    std::unique_ptr<tavtest::ScriptedMessages> boxes;
};

void TestAccessibility::initTestCase()
{
    win::useClassicFont();
}

void TestAccessibility::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const tavtest::Leftovers left = tavtest::takeLeftovers(boxes);
    prefix.reset();
    tavtest::verifyNothingLeft(left);
}

void TestAccessibility::everyControlNamed()
{
    prefix = std::make_unique<tavtest::TempPrefix>(true);
    prefix->installFakePgp();
    prefix->useFakeTerminal();
    prefix->write(tav::paths::HelpFile, "*enviar* Enviar.*fim*\r\n");
    for (const auto &folder : {u"c:\\tavelin\\cripto"_s, u"c:\\tavelin\\decrip"_s, u"c:\\tavelin\\chaasc"_s})
        prefix->makeFolder(folder);
    boxes = std::make_unique<tavtest::ScriptedMessages>();
    {
        tav::Form1 menu;
        menu.encryptionControls().all(); // the controls made at their first use too
        menu.Command12Click();
        menu.Command13Click();
        menu.Command8Click();
        menu.Command9Click();
        const QList<QWidget *> windows{&menu, menu.existingForm2(), menu.existingForm3(),
                                       menu.existingForm4(), menu.onlineHelp().form5()};
        QStringList unnamed;
        int walked = 0;
        for (QWidget *window : windows) {
            QVERIFY(window);
            for (QWidget *w : window->findChildren<QWidget *>()) {
                if (!isControl(w))
                    continue;
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                QVERIFY2(a, qPrintable(w->objectName()));
                const QString name = a->text(QAccessible::Name).trimmed();
                const QString line = window->objectName() + u'/' + w->objectName() + u": "_s +
                                     roleName(a->role()) + u" \""_s + name + u'"';
                qInfo("%s", qPrintable(line));
                ++walked;
                if (name.isEmpty())
                    unnamed.append(line);
                // Each kind says what it is.
                if (qobject_cast<QAbstractItemView *>(w))
                    QCOMPARE(a->role(), QAccessible::List);
                else if (qobject_cast<QComboBox *>(w))
                    QCOMPARE(a->role(), QAccessible::ComboBox);
                else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
                    QCOMPARE(a->role(), QAccessible::EditableText);
                else if (qobject_cast<QPushButton *>(w))
                    QCOMPARE(a->role(), QAccessible::Button);
            }
        }
        QVERIFY(walked > 40);
        QVERIFY2(unnamed.isEmpty(), qPrintable(u"\n"_s + unnamed.join(u'\n')));
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
