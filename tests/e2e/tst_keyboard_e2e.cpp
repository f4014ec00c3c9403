// A clerk's day at the keyboard alone: the key pair from "Supervisor", the two main keys
// picked from their lists, a document chosen and encrypted, the sealed file decrypted. Every
// step is a key pressed in the control that has the focus (Tab, the arrows, Enter), as a person
// without a mouse works; the real windows (headless), the real pgp command and GnuPG, the
// tool's window the fake terminal typing the answers in. Message boxes are answered by the
// scripted double.
#include "app/form1.h"
#include "app/installer.h"
#include "decrypt/form2.h"
#include "encrypt/fileencryption.h"
#include "platform/paths/drives.h"
#include "state/appstate.h"
#include "state/mainkeyfiles.h"
#include "tests/support/controls.h"
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tavtest::readFile;
using tavtest::writeFile;

namespace {

// Key generation on a loaded machine is the slowest run of the tool.
constexpr int ToolRunLimitMs = 240'000;

#define STEP(call)                                                                                           \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void wholeDayWithoutAMouse();

private:
    // The control with the keyboard focus, in the active window.
    QWidget *focused() const;
    // Presses a key in the control with the focus.
    void press(Qt::Key key);
    // Tabs through the active window until the control named `name` has the focus, as a person
    // does; fails after a round with no such control.
    void tabTo(const char *name);
    // Makes `window` the one in use, as a click on its frame or Alt+Tab would.
    void use(QWidget *window);
    // `press` starts the tool in the (fake) terminal, which types `answers`; waits for its end,
    // which must be a success.
    template<typename Press> void runTool(const QByteArray &answers, Press press, const char *what);

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<tavtest::ScriptedMessages> m_boxes;
    std::unique_ptr<tav::Form1> m_form;
};

void TestKeyboard::initTestCase()
{
    if (!QFileInfo(tavtest::builtPgp()).isExecutable())
        QSKIP("the pgp command is not built");
    for (const char *tool : {"gpg", "gpgconf", "gpg-connect-agent"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("GnuPG is not installed");
    }
}

void TestKeyboard::cleanup()
{
    if (QTest::currentTestFailed() && m_boxes)
        qWarning("boxes: %s", qPrintable(m_boxes->texts().join(QStringLiteral(" | "))));
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_boxes.reset();
    if (QTest::currentTestFailed() && m_work)
        qWarning("%s", readFile(m_work->path() + QStringLiteral("/tool.log")).constData());
    m_work.reset();
}

QWidget *TestKeyboard::focused() const
{
    return QApplication::focusWidget();
}

void TestKeyboard::press(Qt::Key key)
{
    QWidget *target = focused();
    QVERIFY2(target, "no control has the focus");
    QTest::keyClick(target, key);
}

void TestKeyboard::tabTo(const char *name)
{
    for (int i = 0; i < 40; ++i) {
        if (focused() && focused()->objectName() == QLatin1String(name))
            return;
        STEP(press(Qt::Key_Tab));
    }
    QFAIL(qPrintable(QStringLiteral("Tab never reached ") + QLatin1String(name)));
}

void TestKeyboard::use(QWidget *window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

template<typename Press>
void TestKeyboard::runTool(const QByteArray &answers, Press pressKey, const char *what)
{
    const QString done = m_work->path() + QStringLiteral("/done");
    QFile::remove(done);
    QVERIFY(writeFile(m_work->path() + QStringLiteral("/answers"), answers));
    pressKey();
    if (QTest::currentTestFailed())
        return;
    // A question nobody expected was answered No: the tool will not come.
    QVERIFY2(
        m_boxes->unexpected().isEmpty(),
        qPrintable(m_boxes->unexpected().isEmpty() ? QString() : m_boxes->unexpected().constLast().text));
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(done); }, ToolRunLimitMs),
             qPrintable(QStringLiteral("the tool did not end: ") + QLatin1String(what)));
    QCOMPARE(readFile(done).trimmed(), QByteArray("0"));
}

void TestKeyboard::wholeDayWithoutAMouse()
{
    // The office and, in the same keyring, the partner it writes to (the program will not
    // encrypt for the office's own key); the partner's key is made here too, at the keyboard.
    struct Pair
    {
        QString name, email;
        QByteArray passphrase;
        QString userId() const { return name + QStringLiteral(" <") + email + u'>'; }
    };
    const Pair office{QStringLiteral("Escritorio Teclado"), QStringLiteral("teclado@a.com.br"),
                      "só o teclado 7"};
    const Pair partner{QStringLiteral("Parceiro Teclado"), QStringLiteral("parceiro@b.com.br"),
                       "nada de mouse 8"};
    tavtest::TempPrefix prefix(tavtest::TempPrefix::Contents::DriveMap);
    QVERIFY(prefix.isValid());
    const QString install = prefix.driveC() + QStringLiteral("/tavelin");
    tavtest::GnuPGHome home;
    home.adopt(install);
    m_work = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tvk.XXXXXX"));
    QVERIFY(m_work->isValid());
    QVERIFY(tavtest::useTerminalNotingEnd(m_work->path() + QStringLiteral("/terminal"),
                                          m_work->path() + QStringLiteral("/done"),
                                          m_work->path() + QStringLiteral("/tool.log")));
    qputenv("FAKE_TERMINAL_STDIN", QFile::encodeName(m_work->path() + QStringLiteral("/answers")));
    m_boxes = std::make_unique<tavtest::ScriptedMessages>();

    // The first start, as main does it; the first-run question is answered No.
    qputenv("TAVELIN_PREFIX", QFile::encodeName(prefix.root()));
    win::Drives::reset();
    tav::resetAppState();
    tav::installPrefix(tav::defaultInstallSources());
    m_boxes->expectNo();
    m_boxes->expectOk();
    m_form = std::make_unique<tav::Form1>();
    m_form->show();
    STEP(use(m_form.get()));
    QCOMPARE(focused()->objectName(), QStringLiteral("Command1"));

    // "Supervisor", then "Cria nova chave/senha" twice: the two key pairs.
    STEP(tabTo("Command13"));
    STEP(press(Qt::Key_Return));
    QWidget *keys = m_form->existingForm3();
    QVERIFY(keys && keys->isVisible());
    STEP(use(keys));
    for (const Pair *pair : {&office, &partner}) {
        STEP(tabTo("Command7"));
        STEP(runTool(
            pair->name.toUtf8() + '\n' + pair->email.toUtf8() + '\n' + pair->passphrase + '\n' +
                pair->passphrase + '\n',
            [&] { press(Qt::Key_Return); }, "-kg"));
    }
    // Closed with its "FECHA", reached by Tab too.
    STEP(tabTo("Command1"));
    STEP(press(Qt::Key_Return));
    QVERIFY(!keys->isVisible());

    // The two main keys: each button offers the list with the focus on it; the arrows choose
    // (the keys are sorted: the office first, the partner second), Enter picks.
    STEP(use(m_form.get()));
    const struct
    {
        const char *picker;
        int downs;
    } picks[] = {{"Command5", 0}, {"Command6", 1}};
    for (const auto &pick : picks) {
        STEP(tabTo(pick.picker));
        STEP(press(Qt::Key_Return));
        auto *list = tavtest::control<QListWidget>(m_form.get(), "List1");
        QVERIFY(list->isVisible());
        QCOMPARE(focused(), list);
        for (int i = 0; i < pick.downs; ++i)
            STEP(press(Qt::Key_Down));
        m_boxes->expectOk();
        STEP(press(Qt::Key_Return));
        QVERIFY(!list->isVisible());
        // Back on the button that offered the keys, not on whatever follows the list.
        QCOMPARE(focused()->objectName(), QLatin1String(pick.picker));
    }
    QCOMPARE(tav::SignKeyId(), office.userId());
    QCOMPARE(tav::DestKeyId(), partner.userId());

    // A document is chosen in the selection panel and encrypted.
    const QByteArray content = "Relatório do dia, feito sem mouse.\r\n";
    QVERIFY(writeFile(install + QStringLiteral("/decrip/dia.txt"), content));
    STEP(tabTo("Command1"));
    STEP(press(Qt::Key_Return));
    QCOMPARE(focused()->objectName(), QStringLiteral("File1"));
    STEP(press(Qt::Key_Return));
    QCOMPARE(m_form->fileEncryption().SelectedFile, QStringLiteral("dia.txt"));
    QCOMPARE(focused()->objectName(), QStringLiteral("Command1"));
    STEP(tabTo("Command3"));
    m_boxes->expectYes(); // the file and the two keys, confirmed
    // Both keys were made in this keyring, so certified: the tool asks only the passphrase.
    STEP(runTool(
        office.passphrase + '\n', [&] { press(Qt::Key_Return); }, "-es"));
    const QString sealed = install + QStringLiteral("/cripto/dia.pgp");
    QVERIFY(QFileInfo::exists(sealed));
    QVERIFY(!readFile(sealed).contains("Relat"));

    // The sealed file is decrypted into the plain files' folder, under its own name.
    QVERIFY(QFile::remove(install + QStringLiteral("/decrip/dia.txt")));
    STEP(tabTo("Command12"));
    STEP(press(Qt::Key_Return));
    auto *decrypt = static_cast<tav::Form2 *>(m_form->existingForm2());
    QVERIFY(decrypt && decrypt->isVisible());
    STEP(use(decrypt));
    QCOMPARE(focused()->objectName(), QStringLiteral("File1"));
    m_boxes->expectOk(); // "Vou verificar se o arquivo já existe decriptografado"
    STEP(runTool(
        partner.passphrase + '\n', [&] { press(Qt::Key_Return); }, "-p"));
    QCOMPARE(readFile(install + QStringLiteral("/decrip/dia.txt")), content);

    QCOMPARE(m_boxes->unexpected().size(), 0);
    QCOMPARE(m_boxes->pending(), 0);
    m_form.reset();
    home.stopAgent();
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard_e2e.moc"
