// One decryption through the window with the real pgp command: a file encrypted by the
// partner's stock gpg for the office's key, in the installation folder's keyrings, comes out in
// the plain-files folder, byte for byte. The user's passphrase line reaches the tool through
// the stand-in terminal.
#include "decrypt/form2.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "tests/support/controls.h"
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/officekeys.h"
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

const QByteArray kPassphrase = tavtest::OfficeKeys::OfficePassphrase;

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

// The office's keys are in c:\tavelin of each test's prefix, where the real pgp runs; the
// partner's stock gpg encrypts the file for the office.
class TestDecryptEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void decryptsIntoPlainFolder_data();
    void decryptsIntoPlainFolder();
    void toolKilledMidDecryption();

private:
    // The real pgp in c:\tavelin of the prefix, with the office's keys; the agent it starts
    // is stopped with `agent`. The home's host folder, or empty on a failure.
    QString makeHome(const tavtest::TempPrefix &prefix, tavtest::GnuPGHome &agent) const
    {
        const QString home = tavtest::installBuiltPgp(prefix, agent);
        return !home.isEmpty() && m_keys.installOffice(home) ? home : QString();
    }
    // The partner encrypts `source` for the office into `target` (a host path).
    void encryptForOffice(const QString &source, const QString &target, const QStringList &extra = {}) const
    {
        const tavtest::ProcessRun r =
            m_keys.partnerGpg(QStringList{u"--trust-model"_s, u"always"_s} + extra +
                              QStringList{u"--recipient"_s, tavtest::OfficeKeys::OfficeEmail, u"--output"_s,
                                          target, u"--encrypt"_s, source});
        QVERIFY2(r.code == 0, r.err.constData());
    }

    tavtest::OfficeKeys m_keys;
};

void TestDecryptEndToEnd::initTestCase()
{
    if (const QString missing = missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_keys.make();
}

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
    tavtest::TempPrefix prefix(true);
    prefix.useFakeTerminal();
    tavtest::GnuPGHome agent; // c:\tavelin of the prefix, its agent stopped at the end
    QVERIFY(!makeHome(prefix, agent).isEmpty());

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
    encryptForOffice(source, prefix.host(u"C:\\CRIPTO\\"_s + message));
    if (QTest::currentTestFailed())
        return;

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
    tavtest::TempPrefix prefix(true);
    tavtest::GnuPGHome agent;
    QVERIFY(!makeHome(prefix, agent).isEmpty());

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
    encryptForOffice(source, prefix.host(u"C:\\CRIPTO\\carta.pgp"_s), {u"--compress-algo"_s, u"none"_s});
    if (QTest::currentTestFailed())
        return;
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
