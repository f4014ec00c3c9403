// The pure parts of what the pgp command does for the clerk at the terminal: its settings
// file, the time zone the program hands it, GnuPG's reasons in Portuguese, the fingerprint as
// it is read aloud, and the window's title.
#undef QT_NO_CAST_FROM_ASCII
#include "pgp/certify.h"
#include "pgp/config.h"
#include "pgp/gnupg.h"
#include "pgp/localtime.h"
#include "pgp/options.h"
#include "pgp/reasons.h"
#include "pgp/title.h"

#include <gpgme.h>

#include <QDateTime>
#include <QTest>

#include <ctime>

using namespace pgpcmd;

Q_DECLARE_METATYPE(pgpcmd::Doing)

class TestPgpClerk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void config_data();
    void config();
    void posixTimeZone_data();
    void posixTimeZone();
    void timesInTheOfficeZone();
    void reasons_data();
    void reasons();
    void fingerprint();
    void title_data();
    void title();
};

void TestPgpClerk::config_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("encryptToSelf");
    QTest::newRow("no file, no setting") << QByteArray() << false;
    QTest::newRow("installed file, CR LF and comments")
        << QByteArray("# Configura\xe7\xe3o\r\n#\r\nEncryptToSelf = on\r\n") << true;
    QTest::newRow("any case, no spaces") << QByteArray("encrypttoself=ON\n") << true;
    QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF"
                                                         "EncryptToSelf = on\r\n")
                                           << true;
    QTest::newRow("turned off") << QByteArray("EncryptToSelf = off\n") << false;
    QTest::newRow("commented out") << QByteArray("# EncryptToSelf = on\n") << false;
    QTest::newRow("comment after the value") << QByteArray("EncryptToSelf = yes # para mim\n") << true;
    QTest::newRow("last one wins") << QByteArray("EncryptToSelf = on\nEncryptToSelf = 0\n") << false;
    QTest::newRow("unreadable value: default") << QByteArray("EncryptToSelf = talvez\n") << false;
    QTest::newRow("other names left alone") << QByteArray("Armor = on\nMyName = Ana\n") << false;
}

void TestPgpClerk::config()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, encryptToSelf);
    QCOMPARE(parseConfig(text).encryptToSelf, encryptToSelf);
}

void TestPgpClerk::posixTimeZone_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QByteArray>("posix");
    QTest::newRow("Brazil, as the program sets it") << QByteArray("-3") << QByteArray("<-03>3");
    QTest::newRow("east, with a sign") << QByteArray("+2") << QByteArray("<+02>-2");
    QTest::newRow("east, without a sign") << QByteArray("9") << QByteArray("<+09>-9");
    QTest::newRow("half hours") << QByteArray("+5:30") << QByteArray("<+0530>-5:30");
    QTest::newRow("west, two digits") << QByteArray("-10") << QByteArray("<-10>10");
    QTest::newRow("Greenwich") << QByteArray("0") << QByteArray("<+00>0");
    QTest::newRow("minus zero") << QByteArray("-0") << QByteArray("<+00>0");
    QTest::newRow("a zone name: left alone") << QByteArray("America/Sao_Paulo") << QByteArray();
    QTest::newRow("POSIX form: left alone") << QByteArray("BRT3") << QByteArray();
    QTest::newRow("unset") << QByteArray() << QByteArray();
    QTest::newRow("out of range") << QByteArray("-15") << QByteArray();
    QTest::newRow("bad minutes") << QByteArray("-3:75") << QByteArray();
}

void TestPgpClerk::posixTimeZone()
{
    QFETCH(QByteArray, tz);
    QFETCH(QByteArray, posix);
    QCOMPARE(pgpcmd::posixTimeZone(tz), posix);
}

void TestPgpClerk::timesInTheOfficeZone()
{
    // 2023-11-14 22:13:20 UTC is 19:13 in Brazil.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "-3");
    adoptDosTimeZone();
    const QString shown = QDateTime::fromSecsSinceEpoch(1700000000).toString("yyyy/MM/dd hh:mm");
    qputenv("TZ", saved);
    ::tzset();
    QCOMPARE(shown, QString("2023/11/14 19:13"));
}

void TestPgpClerk::reasons_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<Doing>("doing");
    QTest::addColumn<QString>("text");
    QTest::newRow("not a message") << int(GPG_ERR_NO_DATA) << Doing::Decrypting
                                   << "este arquivo não é uma mensagem criptografada";
    QTest::newRow("a file without keys")
        << int(GPG_ERR_NO_DATA) << Doing::AddingKeys << "o arquivo não contém chaves";
    QTest::newRow("message for someone else") << int(GPG_ERR_NO_SECKEY) << Doing::Decrypting
                                              << "esta mensagem não foi criptografada para a sua chave";
    QTest::newRow("secret key missing")
        << int(GPG_ERR_NO_SECKEY) << Doing::Anything << "a chave secreta não está neste computador";
    QTest::newRow("bad passphrase") << int(GPG_ERR_BAD_PASSPHRASE) << Doing::Anything << "senha incorreta";
    QTest::newRow("public key missing")
        << int(GPG_ERR_NO_PUBKEY) << Doing::Anything << "a chave pública não está no chaveiro";
    QTest::newRow("damaged message") << int(GPG_ERR_BAD_DATA) << Doing::Decrypting
                                     << "o arquivo está danificado ou não é uma mensagem criptografada";
    QTest::newRow("cut short") << int(GPG_ERR_TRUNCATED) << Doing::Decrypting
                               << "o arquivo está incompleto (foi cortado)";
    QTest::newRow("disk full") << int(GPG_ERR_ENOSPC) << Doing::Anything << "não há espaço no disco";
    QTest::newRow("expired key") << int(GPG_ERR_KEY_EXPIRED) << Doing::Anything << "a chave venceu";
}

void TestPgpClerk::reasons()
{
    QFETCH(int, code);
    QFETCH(Doing, doing);
    QFETCH(QString, text);
    const GpgME::Error err = GpgME::Error::fromCode(unsigned(code));
    QCOMPARE(reasonText(err, doing), text);
    if (doing == Doing::Anything)
        QCOMPARE(reason(err), text); // what every other message of the command says
    // A reason the table lacks still says something.
    QVERIFY(!reasonText(GpgME::Error::fromCode(GPG_ERR_WRONG_CARD), doing).isEmpty());
}

void TestPgpClerk::fingerprint()
{
    QCOMPARE(fingerprintText("0123456789abcdef0123456789ABCDEF01234567"),
             QString("Impressão digital: 0123 4567 89AB CDEF 0123  4567 89AB CDEF 0123 4567"));
}

void TestPgpClerk::title_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("title");
    QTest::newRow("encrypt") << QStringList{"-es", "C:\\DADOS\\carta.txt", "Bruno", "-u", "Ana",
                                            "-o",  "C:\\CRIPTO\\carta.pgp"}
                             << "TAVELIN - criptografar carta.txt";
    QTest::newRow("decrypt") << QStringList{"-p", "c:\\tavelin\\trab\\CARTA.PGP"}
                             << "TAVELIN - decriptografar CARTA.PGP";
    QTest::newRow("host path") << QStringList{"-p", "/tmp/x/carta.pgp"}
                               << "TAVELIN - decriptografar carta.pgp";
    QTest::newRow("make a key pair") << QStringList{"-kg", "1"} << "TAVELIN - criar par de chaves";
    QTest::newRow("add a key") << QStringList{"-ka", "C:\\TAVELIN\\CHAASC\\bruno.asc"}
                               << "TAVELIN - adicionar chave bruno.asc";
    QTest::newRow("remove a key") << QStringList{"-kr", "Bruno Lima <b@y.com>"}
                                  << "TAVELIN - remover chave Bruno Lima <b@y.com>";
    QTest::newRow("control characters cannot end the title")
        << QStringList{"-es", "C:\\DADOS\\a\x07\x1b]0;x\xc2\x9b.txt", "B", "-u", "A", "-o", "C:\\x.pgp"}
        << "TAVELIN - criptografar a??]0;x?.txt";
    QTest::newRow("listing: no window, no title") << QStringList{"-kv"} << QString();
}

void TestPgpClerk::title()
{
    QFETCH(QStringList, args);
    QFETCH(QString, title);
    const Options o = parseOptions(args);
    QVERIFY2(o.ok(), qPrintable(o.error));
    QCOMPARE(windowTitle(o), title);
}

QTEST_GUILESS_MAIN(TestPgpClerk)
#include "tst_pgpclerk.moc"
