// The whole round with the real pgp command, driven through the windows: a key whose user ID
// is full of shell characters is generated, listed by the scripts, picked as both main keys,
// a document with such a name is encrypted from the main menu and decrypted by Form2. While
// it runs, every process's argv and environment is watched for the passphrase; afterwards
// every file of the prefix (the GnuPG home among them) and of HOME, and everything the
// terminal showed, is searched for it. Nothing the names carry may run.
#include "decrypt/form2.h"
#include "encrypt/fileencryption.h"
#include "encrypt/mainkey.h"
#include "platform/paths/drives.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "tests/support/controls.h"
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/menufixture.h"
#include "tests/support/pgprun.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"
#include "tool/startprocess.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Shell characters everywhere: were any of these ever handed to a shell, the marker files
// would appear.
const QString kName = u"Zé \"Q\"; $(touch MARCA1) `touch MARCA2`|&%path%"_s; // 60 with the e-mail
const QString kEmail = u"ze@x.com.br"_s;
const QByteArray kPassphrase = "frase 'secreta' $(touch MARCA3); zq7Kx";
// The partner's key, for which the document is encrypted, and its own passphrase.
const QString kPartner = u"Parceiro Lima <parceiro@y.com.br>"_s;
const QByteArray kPartnerPassphrase = "outra frase; `touch MARCA4` 8hTq";
const QString kDocument = u"a;b'$(c).doc"_s; // twelve characters: the longest the windows take
const QStringList kMarkers = {u"MARCA1"_s, u"MARCA2"_s, u"MARCA3"_s, u"MARCA4"_s, u"c"_s};

// Watches every process of the machine while the round runs.
class ProcessWatch : public QThread
{
public:
    explicit ProcessWatch(QList<QByteArray> secrets) : m_secrets(std::move(secrets)) {}
    std::atomic<bool> stop{false};

    QStringList leaks() const
    {
        QMutexLocker lock(&m_mutex);
        return m_leaks;
    }
    QStringList seenTools() const
    {
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }

protected:
    void run() override
    {
        while (!stop) {
            const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &pid : pids) {
                if (!pid.front().isDigit())
                    continue;
                const QByteArray cmdline = readProc(pid, "cmdline");
                const QByteArray environ = readProc(pid, "environ");
                QMutexLocker lock(&m_mutex);
                for (const QByteArray &secret : m_secrets) {
                    if (cmdline.contains(secret) || environ.contains(secret))
                        m_leaks.append(pid + u": "_s + QString::fromLocal8Bit(cmdline).replace(u'\0', u' '));
                }
                const QByteArray program = cmdline.left(cmdline.indexOf('\0'));
                for (const char *tool : {"/pgp", "gpg-agent", "/gpg"}) {
                    if (program.endsWith(tool) && !m_seen.contains(QString::fromLatin1(tool)))
                        m_seen.append(QString::fromLatin1(tool));
                }
            }
            QThread::usleep(500);
        }
    }

private:
    static QByteArray readProc(const QString &pid, const char *what)
    {
        QFile f(u"/proc/"_s + pid + u'/' + QLatin1StringView(what));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QList<QByteArray> m_secrets;
    mutable QMutex m_mutex;
    QStringList m_leaks;
    QStringList m_seen;
};

QStringList filesHolding(const QString &root, const QByteArray &needle)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            out.append(f.fileName());
    }
    return out;
}

QStringList markersUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (kMarkers.contains(it.fileName()))
            out.append(it.filePath());
    }
    return out;
}

// Form1's stand-in with the encryption controls, as the main-menu tests build it.
using Menu = tavtest::MenuHarness;

} // namespace

class TestRealPgp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hostileUserIdListedAndPicked();
    void roundKeepsPassphraseSecret();

private:
    void answers(const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_outside; // the test's own files: HOME, answers, terminal output
    std::unique_ptr<tavtest::TempPrefix> m_prefix;
    tavtest::GnuPGHome m_home; // c:\tavelin of the prefix
    QString m_terminalLog, m_userId;
    bool m_ready = false;
};

void TestRealPgp::answers(const QByteArray &bytes)
{
    const QString file = m_outside->path() + u"/respostas"_s;
    QVERIFY(tavtest::writeFile(file, bytes));
    qputenv("FAKE_TERMINAL_STDIN", QFile::encodeName(file));
}

void TestRealPgp::initTestCase()
{
    const QString pgp = tavtest::builtPgp();
    if (!QFileInfo(pgp).isExecutable())
        QSKIP(qPrintable(u"the pgp command is not built ("_s + pgp +
                         u"); build the target pgp to run this test"_s));

    m_outside = std::make_unique<QTemporaryDir>(u"/tmp/tvr.XXXXXX"_s);
    QVERIFY(m_outside->isValid());
    QDir().mkpath(m_outside->path() + u"/home"_s);
    QDir::setCurrent(m_outside->path());
    qputenv("HOME", QFile::encodeName(m_outside->path() + u"/home"_s));
    m_prefix = std::make_unique<tavtest::TempPrefix>(true);
    m_home.adopt(m_prefix->host(u"c:\\tavelin"_s));
    QVERIFY(QFile::link(pgp, m_home.path() + u"/pgp"_s));

    // The terminal's window is a file here: whatever the tool shows the user ends up in it.
    m_terminalLog = m_outside->path() + u"/terminal"_s;
    const QString terminal = m_outside->path() + u"/terminal.sh"_s;
    QVERIFY(tavtest::writeFile(terminal, "#!/bin/sh\nexec '" TAVELIN_FAKE_TERMINAL "' \"$@\" >>'" +
                                             QFile::encodeName(m_terminalLog) + "' 2>&1\n"));
    QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The keys, generated by the command the way Form3's "Cria nova chave/senha" starts it.
    const QList<QByteArray> keys = {
        kName.toUtf8() + '\n' + kEmail.toUtf8() + '\n' + kPassphrase + '\n' + kPassphrase + '\n',
        "Parceiro Lima\nparceiro@y.com.br\n" + kPartnerPassphrase + '\n' + kPartnerPassphrase + '\n'};
    for (const QByteArray &input : keys) {
        const tavtest::ProcessRun gen =
            tavtest::runProcess(pgp, {u"-kg"_s, u"1"_s}, input, tav::toolEnvironment(), m_home.path());
        QVERIFY2(gen.code == 0, gen.err.constData());
    }
    m_userId = kName + u" <"_s + kEmail + u'>';
    qputenv("TAVELIN_TERMINAL", QFile::encodeName(terminal));
    m_ready = true;
}

void TestRealPgp::cleanupTestCase()
{
    m_home.release();
    m_prefix.reset();
}

// The scripts list the key through /bin/sh; the user ID comes back whole, is offered in List1
// and, picked, is stored as it is for both main keys.
void TestRealPgp::hostileUserIdListedAndPicked()
{
    QVERIFY(m_ready);
    tavtest::ScriptedMessages boxes;
    boxes.expectOk(2);
    Menu menu;
    menu.keys.Command5Click();
    QCOMPARE(menu.c.List1->entries(), QStringList({kPartner, m_userId}));
    menu.c.List1->activateRow(1);
    menu.keys.Command6Click();
    QCOMPARE(menu.c.List1->entries(), QStringList({kPartner, m_userId}));
    menu.c.List1->activateRow(0);
    QCOMPARE(boxes.texts(), QStringList({u"Chave principal da ORV é : "_s + m_userId,
                                         u"Chave principal de DESTINO é : "_s + kPartner}));
    QVERIFY(boxes.unexpected().isEmpty());
    // The Latin letters are CP1252's: the files hold them as one byte each.
    const QByteArray stored = "Z\xe9 \"Q\"; $(touch MARCA1) `touch MARCA2`|&%path% <ze@x.com.br>\r\n";
    QCOMPARE(m_prefix->read(u"c:\\tavelin\\chaveorv"_s), stored);
    QCOMPARE(m_prefix->read(u"c:\\tavelin\\chavedet"_s), kPartner.toLatin1() + "\r\n");
    QCOMPARE(markersUnder(m_prefix->root()) + markersUnder(m_outside->path()), QStringList());
}

void TestRealPgp::roundKeepsPassphraseSecret()
{
    QVERIFY(m_ready);
    QVERIFY(m_prefix->read(u"c:\\tavelin\\chaveorv"_s).size() > 0);
    const QByteArray document = "Relatório do mês\r\nvalores: 1;2;3\r\n";
    m_prefix->write(u"C:\\PLANO\\"_s + kDocument, document);
    m_prefix->makeFolder(u"C:\\CRIPTO"_s);
    m_prefix->makeFolder(u"C:\\SAIDA"_s);
    tav::app().CryptFolder = u"C:\\CRIPTO\\"_s;
    tav::app().PlainFolder = u"C:\\PLANO\\"_s;

    ProcessWatch watch({kPassphrase, kPartnerPassphrase});
    watch.start();
    {
        tavtest::ScriptedMessages boxes;
        boxes.expectYes(); // the file and the two keys
        Menu menu;
        menu.enc.Command1Click();
        QVERIFY(menu.c.File1->activateFile(kDocument));
        QCOMPARE(menu.enc.SelectedFile, kDocument);
        answers(kPassphrase + '\n');
        menu.enc.Command3Click();
        // The tool runs beside the program: its output appears whole, in one rename.
        QTRY_VERIFY_WITH_TIMEOUT(m_prefix->exists(u"C:\\CRIPTO\\a;b'$(c).pgp"_s), 180000);
        QCOMPARE(boxes.texts(),
                 QStringList{kDocument + u" - \""_s + m_userId + u"\" ---> \""_s + kPartner + u'"'});
        QVERIFY(boxes.unexpected().isEmpty());
    }
    // The agent must ask again: the decryption gets its passphrase typed too.
    QVERIFY(m_home.forgetPassphrases());
    tav::app().PlainFolder = u"C:\\SAIDA\\"_s;
    {
        tavtest::ScriptedMessages boxes;
        boxes.expectOk();
        answers(kPartnerPassphrase + '\n');
        tav::Form2 form;
        form.openFromMenu();
        auto *file1 = tavtest::control<win::FileList>(&form, u"File1"_s);
        file1->refresh();
        QVERIFY(file1->activateFile(u"a;b'$(c).pgp"_s));
        form.hide();
        QCOMPARE(boxes.texts(), QStringList{u"Vou verificar se o arquivo já existe decriptografado"_s});
        QVERIFY(boxes.unexpected().isEmpty());
        QCOMPARE(form.DecryptedName, kDocument);
    }
    qunsetenv("FAKE_TERMINAL_STDIN");
    watch.stop = true;
    watch.wait();

    QCOMPARE(m_prefix->read(u"C:\\SAIDA\\"_s + kDocument), document);
    // The watch saw the tools at work (the agent lives on), and none carried the secret.
    QVERIFY2(watch.seenTools().contains(u"gpg-agent"_s), qPrintable(watch.seenTools().join(u' ')));
    QCOMPARE(watch.leaks(), QStringList());
    // No file of the prefix (the GnuPG home is c:\tavelin) or of HOME holds it.
    for (const QByteArray &secret : {kPassphrase, kPartnerPassphrase}) {
        QCOMPARE(filesHolding(m_prefix->root(), secret), QStringList());
        QCOMPARE(filesHolding(m_outside->path() + u"/home"_s, secret), QStringList());
    }
    // The terminal showed the tool's questions and its outcome, never what was typed.
    QFile shown(m_terminalLog);
    QVERIFY(shown.open(QIODevice::ReadOnly));
    const QByteArray output = shown.readAll();
    QVERIFY(!output.isEmpty());
    QVERIFY2(!output.contains(kPassphrase) && !output.contains(kPartnerPassphrase), output.constData());
    QCOMPARE(markersUnder(m_prefix->root()) + markersUnder(m_outside->path()), QStringList());
}

QTEST_MAIN(TestRealPgp)
#include "tst_realpgp.moc"
