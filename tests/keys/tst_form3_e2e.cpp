// The key export end to end: the window runs the real pgp on a keyring made by stock gpg,
// and the copy it writes is imported by stock gpg into a second, separate home.
#include "keys/form3.h"

#include "platform/paths/drives.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "state/mainkeyfiles.h"
#include "tests/support/controls.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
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

using Run = tavtest::ProcessRun;

} // namespace

class TestForm3EndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportAndImport();
};

void TestForm3EndToEnd::exportAndImport()
{
    const QString pgp = tavtest::builtPgp();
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
    const Run first =
        tavtest::runProcess(home + QStringLiteral("/pgp"), {QStringLiteral("-kv")}, {}, toolEnv);
    QVERIFY2(QFileInfo::exists(home + QStringLiteral("/gpg.conf")), first.err.constData());
    const Run made =
        tavtest::runGpg(home, {QStringLiteral("--quick-gen-key"), UserId, QStringLiteral("default"),
                               QStringLiteral("default"), QStringLiteral("never")});
    QVERIFY2(made.code == 0, made.err.constData());

    QVERIFY(tav::writeMainKey(QStringLiteral("c:\\tavelin\\chaveorv"), UserId));
    prefix.makeFolder(QStringLiteral("C:\\CHAVES"));
    tav::app().KeyCopyFolder = QStringLiteral("C:\\CHAVES\\");

    {
        tav::Form3 form;
        tavtest::control<QLineEdit>(&form, QStringLiteral("Text1"))->setText(QStringLiteral("ORV"));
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
    const Run imported = tavtest::runGpg(
        partner.path(), {QStringLiteral("--import"), prefix.host(QStringLiteral("C:\\CHAVES\\ORV.asc"))});
    QVERIFY2(imported.code == 0, imported.err.constData());
    const Run listed =
        tavtest::runGpg(partner.path(), {QStringLiteral("--with-colons"), QStringLiteral("--list-keys")});
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.out.contains("orv@exemplo.invalid"), listed.out.constData());
    // Only the public part travels.
    const Run secret = tavtest::runGpg(
        partner.path(), {QStringLiteral("--with-colons"), QStringLiteral("--list-secret-keys")});
    QVERIFY(!secret.out.contains("orv@exemplo.invalid"));
}

QTEST_MAIN(TestForm3EndToEnd)
#include "tst_form3_e2e.moc"
