// The key window end to end, on the real pgp: the export runs on a keyring made by stock gpg,
// and the copy it writes is imported by stock gpg into a second, separate home; a keyring
// that pgp cannot list is named in the window's message.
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

// The real tool where the program looks for it first, in c:\tavelin, which is its home: the
// host folder, or empty when the tool is not built (the test is then skipped).
QString useRealPgp(const tavtest::TempPrefix &prefix, tavtest::GnuPGHome &ours)
{
    const QString pgp = tavtest::builtPgp();
    const QString home = prefix.host(QStringLiteral("c:\\tavelin"));
    if (!QFileInfo(pgp).isExecutable() || !QFile::link(pgp, home + QStringLiteral("/pgp")))
        return {};
    ours.adopt(home);
    return home;
}

} // namespace

class TestForm3EndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportAndImport();
    void damagedKeyringNamed();
};

void TestForm3EndToEnd::exportAndImport()
{
    const QString gpg = QStandardPaths::findExecutable(QStringLiteral("gpg"));
    const QString gpgconf = QStandardPaths::findExecutable(QStringLiteral("gpgconf"));
    if (gpg.isEmpty() || gpgconf.isEmpty())
        QSKIP("stock gpg and gpgconf are needed to make and read the keys");

    tavtest::TempPrefix prefix(true);
    tavtest::ScriptedMessages boxes;
    tavtest::GnuPGHome ours;
    const QString home = useRealPgp(prefix, ours);
    if (home.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the pgp command is not built yet (%1); build the target pgp first")
                             .arg(tavtest::builtPgp())));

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

void TestForm3EndToEnd::damagedKeyringNamed()
{
    // "Remove chave " lists the keys through c:\tavelin\atualiza.bat; pgp refuses a keyring
    // overwritten with zeros and says which on its standard error. The message box carries
    // that, not only the script's exit code.
    tavtest::TempPrefix prefix(true);
    tavtest::ScriptedMessages boxes;
    tavtest::GnuPGHome ours;
    if (useRealPgp(prefix, ours).isEmpty())
        QSKIP(qPrintable(QStringLiteral("the pgp command is not built yet (%1); build the target pgp first")
                             .arg(tavtest::builtPgp())));
    prefix.write(QStringLiteral("c:\\tavelin\\pubring.pgp"), QByteArray(512, '\0'));
    prefix.makeFolder(QStringLiteral("C:\\CHAVES"));
    tav::app().KeyCopyFolder = QStringLiteral("C:\\CHAVES\\");

    boxes.expectOk();
    {
        tav::Form3 form;
        form.Command11Click();
        QCOMPARE(tavtest::control<QListWidget>(&form, QStringLiteral("List2"))->count(), 0);
    }
    QVERIFY2(boxes.unexpected().isEmpty(), qPrintable(boxes.unexpected().value(0).text));
    QCOMPARE(boxes.texts().size(), 1);
    const QString text = boxes.texts().first();
    QVERIFY2(text.startsWith(QStringLiteral("A lista de chaves c:\\tavelin\\chaves não foi gerada: "
                                            "c:\\tavelin\\atualiza.bat terminou com erro (código 1). Motivo: "
                                            "o chaveiro C:\\tavelin\\pubring.pgp está danificado")),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("Restaure-o de uma cópia de segurança.")), qPrintable(text));
}

QTEST_MAIN(TestForm3EndToEnd)
#include "tst_form3_e2e.moc"
