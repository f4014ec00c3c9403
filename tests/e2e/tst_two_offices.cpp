// Two offices exchange a document as their users would: each makes its key pair, picks its
// signing key and sends a copy of it to the other, adds the other's copy and picks it as the
// destination; one encrypts, the other decrypts (twice: the second time into a clash and a
// new name), then drops the partner's key and sees encryption refused. Everything goes
// through the real windows (headless), the real pgp command and GnuPG; the tool's window is
// the fake terminal, which types the user's answers into the tool.
#include "app/form1.h"
#include "app/installer.h"
#include "decrypt/form2.h"
#include "encrypt/fileencryption.h"
#include "keys/form3.h"
#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/mainkeyfiles.h"
#include "tests/support/controls.h"
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"
#include "tool/startprocess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using tavtest::control;
using tavtest::readFile;
using tavtest::ScriptedMessages;
using tavtest::writeFile;

namespace {

// A step that failed has already said why; the rest of the flow would only pile up noise.
#define STEP(call)                                                                                           \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

// How long one tool run may take: key generation on a loaded machine is the slowest.
constexpr int ToolRunLimitMs = 240'000;

struct Office
{
    QString name;
    QString email;
    QByteArray passphrase; // typed into the tool, never given to the program
    QString copyName;      // the name of its key copy, at most 8 characters
    // GnuPG puts the agent's sockets in the home when /run/user is missing: the home is
    // c:\tavelin of this prefix, whose path is short. Installed at the office's first launch.
    tavtest::TempPrefix prefix{tavtest::TempPrefix::Contents::DriveMap};

    QString userId() const { return name + QStringLiteral(" <") + email + u'>'; }
    QString host(const QString &relative) const { return prefix.driveC() + u'/' + relative; }
    QString home() const { return host(QStringLiteral("tavelin")); }
};

// The agent's pid when one serves the home; gpg-connect-agent itself exits 0 either way.
bool agentAnswers(const QString &home)
{
    QProcess p;
    p.start(QStringLiteral("gpg-connect-agent"),
            {QStringLiteral("--homedir"), home, QStringLiteral("--no-autostart"),
             QStringLiteral("GETINFO pid"), QStringLiteral("/bye")});
    if (!p.waitForFinished(30'000))
        return false;
    const QByteArray out = p.readAllStandardOutput();
    return out.startsWith("D ") || out.contains("\nD ");
}

} // namespace

class TestTwoOffices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void exchangeADocument();

private:
    // Makes `office` the running one: its prefix installed as at launch, a fresh main menu.
    void enter(Office &office);
    // Runs `press`, which starts the tool in the (fake) terminal with `answers` as what the
    // user types, and waits for the tool's end; the tool's exit status must be 0.
    template<typename Press> void runTool(const QByteArray &answers, Press press, const char *what);
    void makeKeyPair(Office &office);
    void pickSigningKey(Office &office);
    void exportKey(Office &office);
    void addPartnerKey(Office &office, const Office &partner);
    QStringList toolListing(const QString &option) const;

    QPushButton *button(QWidget *window, const char *name) const
    {
        return tavtest::control<QPushButton>(window, name);
    }
    tav::Form3 *form3() const { return static_cast<tav::Form3 *>(m_form->existingForm3()); }
    tav::Form2 *form2() const { return static_cast<tav::Form2 *>(m_form->existingForm2()); }

    QString m_pgp;
    std::unique_ptr<QTemporaryDir> m_work; // the terminal wrapper, the answers, the tool's log
    std::unique_ptr<ScriptedMessages> m_boxes;
    std::unique_ptr<tav::Form1> m_form;
    Office *m_current = nullptr;
};

void TestTwoOffices::initTestCase()
{
    m_pgp = tavtest::builtPgp();
    if (!QFileInfo(m_pgp).isExecutable())
        QSKIP(qPrintable(QStringLiteral("the pgp command is not built at ") + m_pgp));
    for (const char *tool : {"gpg", "gpgconf", "gpg-connect-agent"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("GnuPG's %1 is not installed").arg(QString::fromLatin1(tool))));
    }
}

void TestTwoOffices::cleanup()
{
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_boxes.reset();
    m_current = nullptr;
    // The offices' prefixes went with the test, and with them the drive map, the state and
    // the terminal's settings.
    if (QTest::currentTestFailed() && m_work)
        qWarning("%s", readFile(m_work->path() + QStringLiteral("/tool.log")).constData());
    m_work.reset();
}

void TestTwoOffices::enter(Office &office)
{
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tavtest::windowsLeft(), QStringList());
    qputenv("TAVELIN_PREFIX", QFile::encodeName(office.prefix.root()));
    win::Drives::reset();
    tav::resetAppState();
    m_current = &office;
    // As main does: the prefix is installed at every launch, then the menu's Load runs.
    tav::installPrefix(tav::defaultInstallSources());
    m_form = std::make_unique<tav::Form1>();
    m_form->show();
    QCOMPARE(tav::app().CryptFolder, QStringLiteral("C:\\tavelin\\cripto\\"));
    QCOMPARE(tav::app().PlainFolder, QStringLiteral("C:\\tavelin\\decrip\\"));
    QCOMPARE(tav::app().KeyCopyFolder, QStringLiteral("C:\\tavelin\\chaasc\\"));
}

template<typename Press>
void TestTwoOffices::runTool(const QByteArray &answers, Press press, const char *what)
{
    const QString done = m_work->path() + QStringLiteral("/done");
    QFile::remove(done);
    QVERIFY(writeFile(m_work->path() + QStringLiteral("/answers"), answers));
    {
        QFile log(m_work->path() + QStringLiteral("/tool.log"));
        QVERIFY(log.open(QIODevice::Append));
        log.write(QByteArray("==== ") + what + '\n');
    }
    press();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(done); }, ToolRunLimitMs),
             qPrintable(QStringLiteral("the tool did not end: ") + QString::fromLatin1(what)));
    QCOMPARE(readFile(done).trimmed(), QByteArray("0"));
}

QStringList TestTwoOffices::toolListing(const QString &option) const
{
    const tavtest::ProcessRun run = tavtest::runProcess(m_pgp, {option}, {}, tav::toolEnvironment());
    const QStringList lines = win::fromCp1252(run.out).split(QStringLiteral("\r\n"));
    QStringList ids;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("pub")) || line.startsWith(QLatin1String("sec")))
            ids.append(line.mid(30).trimmed());
    }
    return ids;
}

void TestTwoOffices::makeKeyPair(Office &office)
{
    tav::Form3 *keys = nullptr;
    m_form->Command13Click(); // "Supervisor"
    keys = form3();
    QVERIFY(keys && keys->isVisible());
    QCOMPARE(button(keys, "Command7")->text(), QStringLiteral("Cria nova chave/senha"));
    // The user ID (name, e-mail) and the passphrase twice, as the tool asks for them.
    STEP(runTool(
        office.name.toUtf8() + '\n' + office.email.toUtf8() + '\n' + office.passphrase + '\n' +
            office.passphrase + '\n',
        [&] { button(keys, "Command7")->click(); }, "-kg 1"));
    QCOMPARE(toolListing(QStringLiteral("-kvs")), QStringList{office.userId()});
}

void TestTwoOffices::pickSigningKey(Office &office)
{
    QPushButton *pick = button(m_form.get(), "Command5");
    QCOMPARE(pick->text(), QStringLiteral("Troca  chave  ASSINAR "));
    pick->click();
    auto *list = control<win::ListBox>(m_form.get(), "List1");
    QCOMPARE(list->entries(), QStringList{office.userId()});
    m_boxes->expectOk();
    list->activateRow(0);
    QCOMPARE(tav::SignKeyId(), office.userId());
}

void TestTwoOffices::exportKey(Office &office)
{
    tav::Form3 *keys = form3();
    QCOMPARE(button(keys, "Command8")->text(), QStringLiteral("Copia chave de Assinar"));
    button(keys, "Command8")->click();
    control<QLineEdit>(keys, "Text1")->setText(office.copyName);
    QCOMPARE(button(keys, "Command3")->text(), QStringLiteral("Confirma Nome"));
    button(keys, "Command3")->click();
    QCOMPARE(button(keys, "Command2")->text(), QStringLiteral("Confirme cópia"));
    const int before = int(m_boxes->boxes().size());
    m_boxes->expectOk(2);
    button(keys, "Command2")->click();
    const QString copy = QStringLiteral("C:\\tavelin\\chaasc\\") + office.copyName + QStringLiteral(".asc");
    QCOMPARE(m_boxes->texts().mid(before),
             QStringList({QStringLiteral("Vou copiar a chave: ") + office.userId() +
                              QStringLiteral(" criando o arquivo ") + copy,
                          QStringLiteral("Copia  ") + copy + QStringLiteral("  foi gerada")}));
    const QByteArray armoured =
        readFile(office.host(QStringLiteral("tavelin/chaasc/")) + office.copyName + QStringLiteral(".asc"));
    QVERIFY2(armoured.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"), armoured.left(100).constData());
    QVERIFY(!armoured.contains("PRIVATE"));
}

void TestTwoOffices::addPartnerKey(Office &office, const Office &partner)
{
    // The partner's copy arrives (by mail, a disk...) in this office's key-copy folder.
    const QString copyName = partner.copyName + QStringLiteral(".asc");
    QVERIFY(QFile::copy(partner.host(QStringLiteral("tavelin/chaasc/")) + copyName,
                        office.host(QStringLiteral("tavelin/chaasc/")) + copyName));

    m_form->Command13Click();
    tav::Form3 *keys = form3();
    QCOMPARE(button(keys, "Command9")->text(), QStringLiteral("Adiciona Chave Destino"));
    button(keys, "Command9")->click();
    auto *files = control<win::FileList>(keys, "File1");
    QVERIFY(files->isVisible());
    QVERIFY2(files->files().contains(copyName),
             qPrintable(files->path() + QStringLiteral(": ") + files->files().join(u'|')));
    STEP(runTool(
        {}, [&] { QVERIFY(files->activateFile(copyName)); }, "-ka"));
    QVERIFY(!files->isVisible());
    QCOMPARE(toolListing(QStringLiteral("-kv")).size(), 2);

    QPushButton *pick = button(m_form.get(), "Command6");
    QCOMPARE(pick->text(), QStringLiteral("Troca chave DESTINO"));
    pick->click();
    auto *list = control<win::ListBox>(m_form.get(), "List1");
    const int row = list->entries().indexOf(partner.userId());
    QVERIFY2(row >= 0, qPrintable(list->entries().join(u'|')));
    m_boxes->expectOk();
    list->activateRow(row);
    QCOMPARE(tav::DestKeyId(), partner.userId());
}

void TestTwoOffices::exchangeADocument()
{
    Office a{QStringLiteral("Escritorio Andrade"), QStringLiteral("andrade@a.com.br"), "pão de queijo A1",
             QStringLiteral("ANDRADE")};
    Office b{QStringLiteral("João Brandão"), QStringLiteral("joao@b.com.br"), "café com leite B2",
             QStringLiteral("BRANDAO")};
    QVERIFY(a.prefix.isValid() && b.prefix.isValid());
    tavtest::GnuPGHome homeA, homeB;
    homeA.adopt(a.home());
    homeB.adopt(b.home());
    const std::array<const tavtest::GnuPGHome *, 2> homes{&homeA, &homeB};

    m_work = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tvw.XXXXXX"));
    QVERIFY(m_work->isValid());
    // The terminal window: the fake terminal types the answers in, and the wrapper notes the
    // tool's exit status once it has ended, since the program itself waits for few runs.
    QVERIFY(tavtest::useTerminalNotingEnd(m_work->path() + QStringLiteral("/terminal"),
                                          m_work->path() + QStringLiteral("/done"),
                                          m_work->path() + QStringLiteral("/tool.log")));
    qputenv("FAKE_TERMINAL_STDIN", QFile::encodeName(m_work->path() + QStringLiteral("/answers")));

    m_boxes = std::make_unique<ScriptedMessages>();

    // Office A: first run (the start-up file gets the tool's lines), key pair, signing key,
    // copy for the partner.
    m_boxes->expectYes();
    STEP(enter(a));
    QCOMPARE(m_boxes->boxes().first().title, tav::AlertTitle);
    QVERIFY(readFile(a.host(QStringLiteral("autoexec.bat"))).contains("set pgppath=c:\\tavelin\r\n"));
    QVERIFY(QFileInfo(a.home() + QStringLiteral("/pgp")).isExecutable());
    STEP(makeKeyPair(a));
    STEP(pickSigningKey(a));
    STEP(exportKey(a));

    // Office B: first run without touching the start-up file, then the same.
    m_boxes->expectNo();
    m_boxes->expectOk();
    STEP(enter(b));
    QCOMPARE(m_boxes->texts().last(),
             QStringLiteral("Você deverá incluir no AUTOEXEC.BAT as linhas contidas no AUTOEXEC.MOD"));
    STEP(makeKeyPair(b));
    STEP(pickSigningKey(b));
    STEP(exportKey(b));

    // Each adds the other's copy and makes it the destination.
    STEP(addPartnerKey(b, a));
    STEP(enter(a));
    STEP(addPartnerKey(a, b));

    // A encrypts a document with accents in its name and in its text.
    const QByteArray content =
        win::toCp1252(QStringLiteral("Relatório de março\r\nAção: café, pão e maçã — 10 €\r\n")) + [] {
            QByteArray every(256, '\0');
            for (int i = 0; i < 256; ++i)
                every[i] = char(i);
            return every;
        }();
    const QString document = QStringLiteral("ação.txt");
    QVERIFY(writeFile(a.host(QStringLiteral("tavelin/decrip/")) + document, content));
    auto *select = button(m_form.get(), "Command1");
    select->click();
    QVERIFY(control<win::FileList>(m_form.get(), "File1")->activateFile(document));
    QCOMPARE(m_form->fileEncryption().SelectedFile, document);
    QCOMPARE(button(m_form.get(), "Command3")->text(), QStringLiteral("Criptografar"));
    m_boxes->expectYes();
    // The partner's key is nobody's certified key here: the tool asks, then wants A's passphrase.
    STEP(runTool(
        "s\n" + a.passphrase + '\n', [&] { button(m_form.get(), "Command3")->click(); }, "-es"));
    QCOMPARE(m_boxes->texts().last(), document + QStringLiteral(" - \"") + a.userId() +
                                          QStringLiteral("\" ---> \"") + b.userId() + u'"');
    const QString sealed = a.host(QStringLiteral("tavelin/cripto/ação.pgp"));
    QVERIFY(QFileInfo::exists(sealed));
    QVERIFY(!readFile(sealed).contains("Relat"));

    // The sealed file travels to B's folder of encrypted files; B decrypts it.
    QVERIFY(QFile::copy(sealed, b.host(QStringLiteral("tavelin/cripto/ação.pgp"))));
    STEP(enter(b));
    QCOMPARE(button(m_form.get(), "Command12")->text(), QStringLiteral("Decriptografar"));
    button(m_form.get(), "Command12")->click();
    tav::Form2 *decrypt = form2();
    QVERIFY(decrypt && decrypt->isVisible());
    auto *sealedFiles = control<win::FileList>(decrypt, "File1");
    m_boxes->expectOk(); // "Vou verificar se o arquivo já existe decriptografado"
    STEP(runTool(
        b.passphrase + '\n', [&] { QVERIFY(sealedFiles->activateFile(QStringLiteral("ação.pgp"))); }, "-p"));
    QCOMPARE(m_boxes->texts().last(), QStringLiteral("Vou verificar se o arquivo já existe decriptografado"));
    QCOMPARE(decrypt->DecryptedName, document);
    QCOMPARE(readFile(b.host(QStringLiteral("tavelin/decrip/")) + document), content);
    QVERIFY(!decrypt->inRenameMode());

    // Once more: the plain file is there already; No keeps it and asks for another name.
    QVERIFY(writeFile(b.host(QStringLiteral("tavelin/decrip/")) + document, "a versão que B editou"));
    m_boxes->expectOk();
    m_boxes->expectNo();
    STEP(runTool(
        b.passphrase + '\n', [&] { QVERIFY(sealedFiles->activateFile(QStringLiteral("ação.pgp"))); },
        "-p again"));
    const tavtest::Box clash = m_boxes->boxes().last();
    QCOMPARE(clash.text,
             QStringLiteral("Já existe um arquivo decriptografado: C:\\tavelin\\decrip\\ação.txt ele "
                            "será sobreposto. CONTINUA?"));
    QCOMPARE(clash.title, tav::AlertTitle);
    QCOMPARE(clash.style, tav::ConfirmStyle);
    QVERIFY(decrypt->inRenameMode());
    QCOMPARE(readFile(b.host(QStringLiteral("tavelin/decrip/")) + document),
             QByteArray("a versão que B editou"));
    control<QLineEdit>(decrypt, "Text1")->setText(QStringLiteral("março2.txt"));
    QCOMPARE(button(decrypt, "Command2")->text(), QStringLiteral("Confirma"));
    button(decrypt, "Command2")->click();
    QVERIFY(!decrypt->inRenameMode());
    QCOMPARE(readFile(b.host(QStringLiteral("tavelin/decrip/março2.txt"))), content);

    // B drops A's key; encrypting for it is then refused with the key message.
    m_form->Command13Click();
    tav::Form3 *keys = form3();
    QCOMPARE(button(keys, "Command11")->text(), QStringLiteral("Remove chave "));
    button(keys, "Command11")->click();
    auto *keyList = control<win::ListBox>(keys, "List2");
    QCOMPARE(keyList->entries(), (QStringList{a.userId(), b.userId()}));
    STEP(runTool(
        "s\n", [&] { keyList->activateRow(keyList->entries().indexOf(a.userId())); }, "-kr"));
    QCOMPARE(toolListing(QStringLiteral("-kv")), QStringList{b.userId()});

    button(m_form.get(), "Command1")->click();
    QVERIFY(control<win::FileList>(m_form.get(), "File1")->activateFile(QStringLiteral("março2.txt")));
    m_boxes->expectOk();
    button(m_form.get(), "Command3")->click();
    QCOMPARE(m_boxes->texts().last(), QStringLiteral("Uma das chaves (") + b.userId() +
                                          QStringLiteral(" ou ") + a.userId() +
                                          QStringLiteral(") foi deletada. Verifique."));
    QVERIFY(!QFileInfo::exists(b.host(QStringLiteral("tavelin/cripto/março2.pgp"))));

    QStringList unexpected;
    for (const tavtest::Box &box : m_boxes->unexpected())
        unexpected.append(box.text);
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'|')));
    QCOMPARE(m_boxes->pending(), 0);

    // Every agent the tool started goes with the test.
    m_form.reset();
    for (const tavtest::GnuPGHome *home : homes)
        QVERIFY2(agentAnswers(home->path()), qPrintable(home->path()));
    for (const tavtest::GnuPGHome *home : homes)
        home->stopAgent();
    for (const tavtest::GnuPGHome *home : homes)
        QVERIFY2(!agentAnswers(home->path()), qPrintable(home->path()));
}

QTEST_MAIN(TestTwoOffices)
#include "tst_two_offices.moc"
