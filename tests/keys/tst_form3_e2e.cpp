// The key export end to end: the window runs the real pgp on a keyring made by stock gpg,
// and the copy it writes is imported by stock gpg into a second, separate home.
#include "keys/form3.h"

#include "platform/paths/drives.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "state/mainkeyfiles.h"
#include "tests/support/gnupghome.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"
#include "tool/startprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString UserId = QStringLiteral("Escritorio ORV <orv@exemplo.invalid>");

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    Run r;
    if (!p.waitForStarted() || !p.waitForFinished(120'000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish: " + p.errorString().toUtf8();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TestForm3EndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportAndImport();
};

void TestForm3EndToEnd::exportAndImport()
{
    const QString pgp = qEnvironmentVariable("TAVELIN_BUILD_DIR") + QStringLiteral("/pgp/pgp");
    if (!QFileInfo(pgp).isExecutable())
        QSKIP(qPrintable(
            QStringLiteral("the pgp command is not built yet (%1); build the target pgp first").arg(pgp)));
    const QString gpg = QStandardPaths::findExecutable(QStringLiteral("gpg"));
    const QString gpgconf = QStandardPaths::findExecutable(QStringLiteral("gpgconf"));
    if (gpg.isEmpty() || gpgconf.isEmpty())
        QSKIP("stock gpg and gpgconf are needed to make and read the keys");

    tavtest::TempPrefix prefix(true);
    tavtest::ScriptedMessages boxes;
    tavtest::GnuPGHome ours;

    // The real tool where the program looks for it first.
    const QString home = prefix.host(QStringLiteral("c:\\tavelin"));
    QVERIFY(QFile::link(pgp, home + QStringLiteral("/pgp")));
    ours.adopt(home);

    // The tool sets its home up on first use; stock gpg then makes the signing key in the
    // keyring the tool reads.
    const QProcessEnvironment toolEnv = tav::toolEnvironment();
    const Run first = run(home + QStringLiteral("/pgp"), {QStringLiteral("-kv")}, toolEnv);
    QVERIFY2(QFileInfo::exists(home + QStringLiteral("/gpg.conf")), first.err.constData());
    QProcessEnvironment gpgEnv = QProcessEnvironment::systemEnvironment();
    gpgEnv.insert(QStringLiteral("GNUPGHOME"), home);
    const Run made = run(gpg,
                         {QStringLiteral("--batch"), QStringLiteral("--passphrase"), QString(),
                          QStringLiteral("--quick-gen-key"), UserId, QStringLiteral("default"),
                          QStringLiteral("default"), QStringLiteral("never")},
                         gpgEnv);
    QVERIFY2(made.exitCode == 0, made.err.constData());

    QVERIFY(tav::writeMainKey(QStringLiteral("c:\\tavelin\\chaveorv"), UserId));
    prefix.makeFolder(QStringLiteral("C:\\CHAVES"));
    tav::app().KeyCopyFolder = QStringLiteral("C:\\CHAVES\\");

    {
        tav::Form3 form;
        form.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("ORV"));
        form.Command8Click();
        form.Command3Click();
        boxes.expectOk(2);
        form.Command2Click();
    }
    QVERIFY2(boxes.unexpected().isEmpty(), qPrintable(boxes.unexpected().value(0).text));
    QCOMPARE(boxes.texts(), QStringList({QStringLiteral("Vou copiar a chave: ") + UserId +
                                             QStringLiteral(" criando o arquivo C:\\CHAVES\\ORV.asc"),
                                         QStringLiteral("Copia  C:\\CHAVES\\ORV.asc  foi gerada")}));
    const QByteArray copy = prefix.read(QStringLiteral("C:\\CHAVES\\ORV.asc"));
    QVERIFY2(copy.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"), copy.left(200).constData());

    // A second home, as the partner's: stock gpg takes the copy in and knows the key.
    tavtest::GnuPGHome partner;
    QVERIFY(partner.make("tvg"));
    QProcessEnvironment partnerEnv = QProcessEnvironment::systemEnvironment();
    partnerEnv.insert(QStringLiteral("GNUPGHOME"), partner.path());
    const Run imported = run(gpg,
                             {QStringLiteral("--batch"), QStringLiteral("--import"),
                              prefix.host(QStringLiteral("C:\\CHAVES\\ORV.asc"))},
                             partnerEnv);
    QVERIFY2(imported.exitCode == 0, imported.err.constData());
    const Run listed =
        run(gpg, {QStringLiteral("--batch"), QStringLiteral("--with-colons"), QStringLiteral("--list-keys")},
            partnerEnv);
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.out.contains("orv@exemplo.invalid"), listed.out.constData());
    // Only the public part travels.
    const Run secret = run(
        gpg,
        {QStringLiteral("--batch"), QStringLiteral("--with-colons"), QStringLiteral("--list-secret-keys")},
        partnerEnv);
    QVERIFY(!secret.out.contains("orv@exemplo.invalid"));
}

QTEST_MAIN(TestForm3EndToEnd)
#include "tst_form3_e2e.moc"
