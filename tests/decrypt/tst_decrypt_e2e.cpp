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

#include <QDir>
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

// The real pgp in c:\tavelin of the prefix, whose keyrings hold a key made by stock gpg; the
// agent it starts is stopped with `agent`. The home's host folder, or empty on a failure.
QString makeHome(const tavtest::TempPrefix &prefix, tavtest::GnuPGHome &agent)
{
    const QString home = prefix.host(u"c:\\tavelin"_s);
    if (!QFile::link(tavtest::builtPgp(), home + u"/pgp"_s))
        return {};
    agent.adopt(home);
    QString out;
    if (!gpg(home, {u"--quick-generate-key"_s, kUserId, u"future-default"_s, u"default"_s, u"never"_s}, &out,
             kPassphrase)) {
        qWarning("%s", qPrintable(out));
        return {};
    }
    return home;
}

// Why the test cannot run here: it needs the built pgp, and stock gpg to make the encrypted
// file. Empty when both are there.
QString missingTools()
{
    if (!QFileInfo(tavtest::builtPgp()).isExecutable())
        return u"the pgp command is not built yet ("_s + tavtest::builtPgp() +
               u"); build the target pgp first"_s;
    if (QStandardPaths::findExecutable(u"gpg"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"gpgconf"_s).isEmpty())
        return u"stock gpg and gpgconf are needed to make the encrypted file"_s;
    return {};
}

} // namespace

class TestDecryptEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decryptsIntoPlainFolder_data();
    void decryptsIntoPlainFolder();
    void toolKilledMidDecryption();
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
    if (const QString missing = missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    tavtest::TempPrefix prefix(true);
    prefix.useFakeTerminal();
    tavtest::GnuPGHome agent; // c:\tavelin of the prefix, its agent stopped at the end
    const QString home = makeHome(prefix, agent);
    QVERIFY(!home.isEmpty());
    QString out;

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

// The tool killed outright (kill -9, a crash) while it writes the plaintext: its temporary file
// is the one file it leaves in the work folder, and is no decryption result. The user gets the
// key-problem message, nothing reaches the plain-files folder, and no part of the plaintext
// stays behind in the work folder.
void TestDecryptEndToEnd::toolKilledMidDecryption()
{
    if (const QString missing = missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    tavtest::TempPrefix prefix(true);
    tavtest::GnuPGHome agent;
    const QString home = makeHome(prefix, agent);
    QVERIFY(!home.isEmpty());
    QString out;

    // Large and incompressible: the tool is still writing when it is killed.
    QByteArray plain(96 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(plain.data()), plain.size() / 4);
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString source = outside.path() + u"/carta.doc"_s;
    QVERIFY(tavtest::writeFile(source, plain));
    plain.clear();
    prefix.makeFolder(u"C:\\CRIPTO"_s);
    prefix.makeFolder(u"C:\\PLANO"_s);
    QVERIFY2(gpg(home,
                 {u"--trust-model"_s, u"always"_s, u"--compress-algo"_s, u"none"_s, u"--recipient"_s,
                  u"decripta@example.com"_s, u"--output"_s, prefix.host(u"C:\\CRIPTO\\carta.pgp"_s),
                  u"--encrypt"_s, source},
                 &out),
             qPrintable(out));
    QFile::remove(source);

    // The tool's window: the stand-in terminal, run beside a watcher that kills the tool once
    // its temporary file in the work folder holds some plaintext.
    const QString answers = outside.path() + u"/respostas"_s;
    QVERIFY(tavtest::writeFile(answers, kPassphrase + '\n'));
    qputenv("FAKE_TERMINAL_STDIN", QFile::encodeName(answers));
    const QString killed = outside.path() + u"/morto"_s;
    const QString terminal = outside.path() + u"/terminal"_s;
    QVERIFY(tavtest::writeFile(terminal,
                               "#!/bin/sh\n"
                               "\"$REAL_TERMINAL\" \"$@\" &\n"
                               "tool=$!\n"
                               "i=0\n"
                               "while [ $i -lt 3000 ] && kill -0 $tool 2>/dev/null; do\n"
                               "  for f in \"$WORK\"/.pgp-tmp-*; do\n"
                               "    if [ -s \"$f\" ]; then kill -9 $tool; echo sim > \"$KILLED\"; fi\n"
                               "  done\n"
                               "  [ -e \"$KILLED\" ] && break\n"
                               "  i=$((i+1)); sleep 0.01\n"
                               "done\n"
                               "wait $tool\n"));
    QVERIFY(QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("TAVELIN_TERMINAL", QFile::encodeName(terminal));
    qputenv("REAL_TERMINAL", TAVELIN_FAKE_TERMINAL);
    qputenv("WORK", QFile::encodeName(prefix.host(u"c:\\tavelin\\trab"_s)));
    qputenv("KILLED", QFile::encodeName(killed));

    tav::app().CryptFolder = u"C:\\CRIPTO\\"_s;
    tav::app().PlainFolder = u"C:\\PLANO\\"_s;
    tavtest::ScriptedMessages boxes;
    boxes.expectOk(2);
    auto form = std::make_unique<tav::Form2>();
    form->hide();
    form->openFromMenu();
    auto *file1 = tavtest::control<win::FileList>(form.get(), u"File1"_s);
    file1->refresh();
    QVERIFY(file1->activateFile(u"carta.pgp"_s));
    if (!QFileInfo::exists(killed))
        QSKIP("the tool ended before it could be killed in the middle");

    QCOMPARE(boxes.texts(),
             (QStringList{
                 u"Vou verificar se o arquivo já existe decriptografado"_s,
                 u"Houve um problema de chaves. É possível que você não tenha a chave privada necessária "
                 u"para abrir este arquivo ou você desistiu da operação. Verifique e repita a operação."_s}));
    QVERIFY(form->DecryptedName.isEmpty());
    QCOMPARE(
        QDir(prefix.host(u"C:\\PLANO"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    // gpg, left without its parent, may write on for a moment into the file it was given.
    QTRY_COMPARE(QDir(prefix.host(u"c:\\tavelin\\trab"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    QVERIFY(boxes.unexpected().isEmpty());
}

QTEST_MAIN(TestDecryptEndToEnd)
#include "tst_decrypt_e2e.moc"
