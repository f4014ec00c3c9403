// One decryption through the window with the real pgp command: a file encrypted by stock gpg
// for a key of the installation folder's keyrings comes out in the plain-files folder, byte
// for byte. The user's passphrase line reaches the tool through the stand-in terminal.
#include "decrypt/form2.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "tests/support/controls.h"
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kUserId = u"Teste Decripta <decripta@example.com>"_s;
const QByteArray kPassphrase = "frase de teste 7";

// Runs stock gpg on the test home, with the classic public keyring the tool reads.
bool gpg(const QString &home, const QStringList &args, QString *output, const QByteArray &passphrase = {})
{
    const tavtest::ProcessRun r = tavtest::runGpg(
        home,
        QStringList{u"--no-tty"_s, u"--no-default-keyring"_s, u"--keyring"_s, u"gnupg-ring:pubring.pgp"_s} +
            args,
        passphrase);
    *output = QString::fromLocal8Bit(r.out + r.err);
    return r.code == 0;
}

} // namespace

class TestDecryptEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decryptsIntoPlainFolder_data();
    void decryptsIntoPlainFolder();
};

void TestDecryptEndToEnd::decryptsIntoPlainFolder_data()
{
    QTest::addColumn<QString>("message"); // the .pgp file's name; the plain file is carta.doc
    QTest::newRow("named after the document") << u"carta.pgp"_s;
    // The tool writes the name stored in the message, not one made from the file's own name.
    QTest::newRow("renamed by the sender") << u"outro.pgp"_s;
}

void TestDecryptEndToEnd::decryptsIntoPlainFolder()
{
    QFETCH(QString, message);
    const QString pgp = tavtest::builtPgp();
    if (!QFileInfo(pgp).isExecutable())
        QSKIP(qPrintable(u"the pgp command is not built yet ("_s + pgp + u"); build the target pgp first"_s));
    if (QStandardPaths::findExecutable(u"gpg"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"gpgconf"_s).isEmpty())
        QSKIP("stock gpg and gpgconf are needed to make the encrypted file");

    tavtest::TempPrefix prefix(true);
    prefix.useFakeTerminal();
    const QString home = prefix.host(u"c:\\tavelin"_s);
    QVERIFY(QFile::link(pgp, home + u"/pgp"_s));
    tavtest::GnuPGHome agent; // c:\tavelin of the prefix, its agent stopped at the end
    agent.adopt(home);

    QString out;
    QVERIFY2(gpg(home, {u"--quick-generate-key"_s, kUserId, u"future-default"_s, u"default"_s, u"never"_s},
                 &out, kPassphrase),
             qPrintable(out));

    // Every byte value, CR LF among them: the plain file must come back untouched.
    QByteArray plain(200000, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : plain)
        c = char(random.bounded(256));
    plain.append("\r\nfim\r\n");

    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString source = outside.path() + u"/carta.doc"_s;
    QVERIFY(tavtest::writeFile(source, plain));
    prefix.makeFolder(u"C:\\CRIPTO"_s);
    prefix.makeFolder(u"C:\\PLANO"_s);
    QVERIFY2(gpg(home,
                 {u"--trust-model"_s, u"always"_s, u"--recipient"_s, u"decripta@example.com"_s, u"--output"_s,
                  prefix.host(u"C:\\CRIPTO\\"_s + message), u"--encrypt"_s, source},
                 &out),
             qPrintable(out));

    // What the user types in the tool's window: the passphrase, then nothing more.
    const QString answers = outside.path() + u"/respostas"_s;
    QVERIFY(tavtest::writeFile(answers, kPassphrase + '\n'));
    qputenv("FAKE_TERMINAL_STDIN", QFile::encodeName(answers));

    tav::app().CryptFolder = u"C:\\CRIPTO\\"_s;
    tav::app().PlainFolder = u"C:\\PLANO\\"_s;
    tavtest::ScriptedMessages boxes;
    boxes.expectOk();
    auto form = std::make_unique<tav::Form2>();
    form->hide();
    form->openFromMenu();
    auto *file1 = tavtest::control<win::FileList>(form.get(), u"File1"_s);
    file1->refresh();
    QVERIFY(file1->activateFile(message));

    QCOMPARE(boxes.texts(), QStringList{u"Vou verificar se o arquivo já existe decriptografado"_s});
    QCOMPARE(form->DecryptedName, u"carta.doc"_s);
    QCOMPARE(prefix.read(u"C:\\PLANO\\carta.doc"_s), plain);
    QVERIFY(!prefix.exists(u"c:\\tavelin\\trab\\"_s + message));
    QVERIFY(boxes.unexpected().isEmpty());
}

QTEST_MAIN(TestDecryptEndToEnd)
#include "tst_decrypt_e2e.moc"
