// The main menu's encryption end to end: the real pgp command on real GnuPG, driven through
// the menu's own handlers. Our signing key is made by pgp, the partner's by stock gpg in a
// home of its own; what the menu has the tool write must open in the partner's gpg, to the
// same bytes, with our good signature.
#include "tests/support/menufixture.h"

#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/winfs.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/runprocess.h"
#include "tool/startprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <sys/stat.h>

using namespace tavtest;

namespace {

const QString Ana = QStringLiteral("Ana Souza <ana@x.com.br>");
const QByteArray AnaPass = "senha da Ana\n";
const QString Bruno = QStringLiteral("Bruno Lima <bruno@y.com>");
const QByteArray BrunoPass = "senha do Bruno\n";

using Result = tavtest::ProcessRun;

} // namespace

class TestEncryptEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void encryptThroughTheMenu();

private:
    Result pgp(const QStringList &args, const QByteArray &input = {})
    {
        // The environment every start from the program gets.
        return runProcess(m_pgp, args, input, tav::toolEnvironment());
    }
    Result gpg(const QStringList &args, const QByteArray &input = {})
    {
        return runGpg(m_partner.path(), args, input);
    }

    QString m_pgp;
    QString m_gpg;
    GnuPGHome m_partner;
    GnuPGHome m_ourHome;
    std::unique_ptr<TempPrefix> m_prefix;
};

void TestEncryptEndToEnd::initTestCase()
{
    m_pgp = tavtest::builtPgp();
    if (!QFileInfo(m_pgp).isExecutable())
        QSKIP(qPrintable(QStringLiteral("the pgp command is not built at ") + m_pgp));
    m_gpg = QStandardPaths::findExecutable(QStringLiteral("gpg"));
    if (m_gpg.isEmpty())
        QSKIP("GnuPG (gpg) is not installed");
}

void TestEncryptEndToEnd::cleanup()
{
    m_ourHome.release();
    m_partner.release();
    m_prefix.reset(); // and with it the terminal's settings
}

void TestEncryptEndToEnd::encryptThroughTheMenu()
{
    m_prefix = std::make_unique<TempPrefix>(true);
    TempPrefix &prefix = *m_prefix;
    // The home is c:\tavelin of the prefix: under /tmp its socket paths stay short.
    m_ourHome.adopt(prefix.host(tav::paths::InstallFolder));
    QVERIFY2(m_ourHome.path().size() < 70, qPrintable(m_ourHome.path()));
    QVERIFY(QFile::link(m_pgp, m_ourHome.path() + QStringLiteral("/pgp")));
    QVERIFY(m_partner.make("tpe"));

    // Our signing key, made by pgp as "Supervisor" would; the partner's, by stock gpg.
    Result r =
        pgp({QStringLiteral("-kg"), QStringLiteral("1")}, "Ana Souza\nana@x.com.br\n" + AnaPass + AnaPass);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(gpg({QStringLiteral("--quick-gen-key"), Bruno, QStringLiteral("future-default"),
                  QStringLiteral("default"), QStringLiteral("never")},
                 BrunoPass)
                 .code,
             0);
    prefix.makeFolder(QStringLiteral("C:\\CHAVES"));
    r = gpg({QStringLiteral("--armor"), QStringLiteral("--export"), u'=' + Bruno});
    QCOMPARE(r.code, 0);
    prefix.write(QStringLiteral("C:\\CHAVES\\bruno.asc"), r.out);
    r = pgp({QStringLiteral("-ka"), QStringLiteral("C:\\CHAVES\\bruno.asc")});
    QVERIFY2(r.code == 0, r.err.constData());
    r = pgp({QStringLiteral("-kxa"), Ana, QStringLiteral("C:\\CHAVES\\ana")});
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(gpg({QStringLiteral("--import"), prefix.host(QStringLiteral("C:\\CHAVES\\ana.asc"))}).code, 0);

    // A document with accents in its name and in its CP1252 text.
    const QByteArray content =
        win::toCp1252(QStringLiteral("Relatório de março\r\nAção: café, pão e maçã — 10 €\r\n")) +
        QByteArray(3000, '\xe7');
    prefix.write(QStringLiteral("C:\\DADOS\\ação.txt"), content);
    prefix.makeFolder(QStringLiteral("C:\\CRIPTO"));
    tav::app().PlainFolder = QStringLiteral("C:\\DADOS\\");
    tav::app().CryptFolder = QStringLiteral("C:\\CRIPTO\\");

    // The tool's window: the fake terminal, typing the answers of the user (accept the
    // uncertified partner key, then Ana's passphrase), and noting when the tool has ended.
    const QString answers = prefix.root() + QStringLiteral("/answers");
    const QString done = prefix.root() + QStringLiteral("/done");
    const QString terminal = prefix.root() + QStringLiteral("/terminal");
    QVERIFY(writeFile(answers, "s\n" + AnaPass));
    QVERIFY(useTerminalNotingEnd(terminal, done));
    qputenv("FAKE_TERMINAL_STDIN", QFile::encodeName(answers));

    ScriptedMessages boxes;
    MenuHarness menu;

    // The two picks, as a user makes them.
    menu.c.Command5->click();
    QCOMPARE(menu.c.List1->entries(), QStringList{Ana});
    boxes.expectOk();
    menu.c.List1->activateRow(0);
    menu.c.Command6->click();
    QCOMPARE(menu.c.List1->entries(), (QStringList{Ana, Bruno}));
    boxes.expectOk();
    menu.c.List1->activateRow(menu.c.List1->entries().indexOf(Bruno));
    QCOMPARE(prefix.read(tav::paths::SignKeyFile), win::toCp1252(Ana) + "\r\n");
    QCOMPARE(prefix.read(tav::paths::DestKeyFile), win::toCp1252(Bruno) + "\r\n");

    menu.c.Command4->click();
    QCOMPARE(menu.c.List1->entries(),
             (QStringList{QStringLiteral("Assinar com --> (") + Ana + QStringLiteral(") "),
                          QStringLiteral("DESTINO --> (") + Bruno + QStringLiteral(") ")}));

    menu.c.Command1->click();
    QVERIFY(menu.c.File1->activateFile(QStringLiteral("ação.txt")));
    QCOMPARE(menu.enc.SelectedBase, QStringLiteral("ação"));
    boxes.expectYes();
    menu.c.Command3->click();
    QCOMPARE(boxes.texts().last(),
             QStringLiteral("ação.txt - \"") + Ana + QStringLiteral("\" ---> \"") + Bruno + u'"');

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(done), 120000);
    QFile status(done);
    QVERIFY(status.open(QIODevice::ReadOnly));
    QCOMPARE(status.readAll().trimmed(), QByteArray("0"));
    const QString target = prefix.host(QStringLiteral("C:\\CRIPTO\\ação.pgp"));
    QVERIFY(QFileInfo::exists(target));

    const QString out = prefix.root() + QStringLiteral("/bruno-recebeu");
    const Result d = gpg({QStringLiteral("--status-fd"), QStringLiteral("1"), QStringLiteral("-o"), out,
                          QStringLiteral("-d"), target},
                         BrunoPass);
    QVERIFY2(d.code == 0, d.err.constData());
    QFile plain(out);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QCOMPARE(plain.readAll(), content);
    QVERIFY2(d.out.contains("[GNUPG:] GOODSIG"), d.out.constData());
    QVERIFY2(d.out.contains(Ana.toUtf8()), d.out.constData());

    // A document whose name is no UTF-8 (Latin-1, written on an older system): the list shows
    // the byte, and the name leads the tool to that very file, and its output to the same bytes.
    const QString listed = QStringLiteral("rel") + QChar(0xDCF3) + QStringLiteral("rio.txt");
    const QByteArray older = "relat\xf3rio antigo, em Latin-1\r\n";
    QVERIFY(win::fs::writeBytes(QStringLiteral("C:\\DADOS\\") + listed, older));
    struct stat st;
    QVERIFY(::stat(win::hostBytes(prefix.host(QStringLiteral("C:\\DADOS"))) + "/rel\xf3rio.txt", &st) == 0);
    menu.c.Command1->click();
    QVERIFY(menu.c.File1->files().contains(listed));
    QVERIFY(QFile::remove(done));
    boxes.expectYes();
    QVERIFY(menu.c.File1->activateFile(listed));
    menu.c.Command3->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(done), 120000);
    QFile ended(done);
    QVERIFY(ended.open(QIODevice::ReadOnly));
    QCOMPARE(ended.readAll().trimmed(), QByteArray("0"));
    const QString written = prefix.host(QStringLiteral("C:\\CRIPTO")) + QStringLiteral("/rel") +
                            QChar(0xDCF3) + QStringLiteral("rio.pgp");
    QVERIFY(::stat(win::hostBytes(prefix.host(QStringLiteral("C:\\CRIPTO"))) + "/rel\xf3rio.pgp", &st) == 0);
    const QString copied = prefix.root() + QStringLiteral("/latin1.pgp");
    QVERIFY(win::fs::copyHost(written, copied));
    const Result d2 =
        gpg({QStringLiteral("-o"), out + QStringLiteral("2"), QStringLiteral("-d"), copied}, BrunoPass);
    QVERIFY2(d2.code == 0, d2.err.constData());
    QFile plain2(out + QStringLiteral("2"));
    QVERIFY(plain2.open(QIODevice::ReadOnly));
    QCOMPARE(plain2.readAll(), older);

    QVERIFY(boxes.unexpected().isEmpty());
    QCOMPARE(boxes.pending(), 0);
}

QTEST_MAIN(TestEncryptEndToEnd)
#include "tst_encrypt_e2e.moc"
