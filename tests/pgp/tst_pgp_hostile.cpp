// The pgp command against hostile surroundings, with real GnuPG in short temporary homes: a
// damaged keyring, a keyring that cannot be written, inputs that are not regular files, names
// that carry terminal controls, and leftovers of a run that was killed.
//
// Arguments and expectations are literals throughout; this file lets them become QStrings.
#undef QT_NO_CAST_FROM_ASCII
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/tempprefix.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

using Result = tavtest::ProcessRun;
using tavtest::readFile;
using tavtest::writeFile;

const QString kAna = "Ana Souza <ana@x.com.br>";
const QString kBruno = "Bruno Lima <bruno@y.com>";
const QString kCaio = "Caio Prado <caio@x.com.br>";
const QByteArray kCaioPass = "senha do Caio";

// One new-format packet: tag, then a one-byte length (bodies under 192 bytes).
QByteArray packet(int tag, const QByteArray &body)
{
    return QByteArray(1, char(0xC0 | tag)) + char(body.size()) + body;
}

// A literal data packet, binary, dated 2026-12-18.
QByteArray literal(const QByteArray &name, const QByteArray &data)
{
    return packet(11,
                  "b" + QByteArray(1, char(name.size())) + name + QByteArray("\x6b\x24\x0f\x55", 4) + data);
}

// A one-pass signature packet announcing an EdDSA signature over SHA-256.
QByteArray onePassSignature()
{
    return packet(4, QByteArray("\x03\x00\x08\x16\x4a\x56\x1c\x5c\x4f\x0b\xc7\x85\x01", 13));
}

// Folder's entries, hidden ones too.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What a running command writes to standard error up to text, or up to its end.
QByteArray errorUntil(QProcess &run, const QByteArray &text)
{
    QByteArray err;
    while (!err.contains(text) && run.state() == QProcess::Running) {
        run.waitForReadyRead(60000);
        err += run.readAllStandardError();
    }
    return err;
}

} // namespace

class TestPgpHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void damagedKeyring_data();
    void damagedKeyring();
    void damagedKeyringListingScript();
    void keyringNotWritten();
    void notRegularInput_data();
    void notRegularInput();
    void controlsInNames_data();
    void controlsInNames();
    void sameUserIdTwice();
    void passphraseWipedNoCoreDump();
    void gpgReadsTheFiles();
    void decryptStartsGpgOnce();
    void heldPassphraseAsksNothing();
    void hostHomeMakesNoPrefix();
    void foreignPrefixRefused();
    void killedRunLeftover_data();
    void killedRunLeftover();
    void messageNamedAsLeftover();
    void malformedMessages_data();
    void malformedMessages();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void configNotRegular();

private:
    Result pgp(const QStringList &args, const QByteArray &input = {}, const QString &cwd = {},
               const QProcessEnvironment &extra = {});
    Result gpg(const QString &home, const QStringList &args, const QByteArray &input = {});
    // pgp run in folder with every gpg it starts going through a wrapper that writes down its
    // arguments; runs gets one line per gpg started.
    Result pgpCountingGpg(const QStringList &args, const QByteArray &input, const QString &folder,
                          QList<QByteArray> *runs);
    // Starts pgp in folder with its standard error to read, the agent having forgotten every
    // passphrase, so that a passphrase is asked.
    void startWithoutCachedPassphrase(QProcess &run, const QStringList &args, const QString &folder);

    std::unique_ptr<tavtest::TempPrefix> m_prefix;
    tavtest::GnuPGHome m_home;
    tavtest::GnuPGHome m_partner;
    QString m_pgp;
    QString m_work;
    QByteArray m_goodRing;
    QString m_partnerKey; // Bruno's public key, armoured, for -ka
};

Result TestPgpHostile::pgp(const QStringList &args, const QByteArray &input, const QString &cwd,
                           const QProcessEnvironment &extra)
{
    // A command that hangs is ended by timeout (status 124), not by the test's own limit.
    return tavtest::runPgp(tavtest::pgpEnvironment(m_home.path(), m_prefix->root(), extra), args, input,
                           cwd.isEmpty() ? m_work : cwd, 60);
}

Result TestPgpHostile::gpg(const QString &home, const QStringList &args, const QByteArray &input)
{
    return tavtest::runGpg(home, args, input, m_work);
}

void TestPgpHostile::startWithoutCachedPassphrase(QProcess &run, const QStringList &args,
                                                  const QString &folder)
{
    QVERIFY(m_home.forgetPassphrases());
    run.setProcessEnvironment(tavtest::pgpEnvironment(m_home.path(), m_prefix->root()));
    run.setWorkingDirectory(folder);
    run.setReadChannel(QProcess::StandardError);
    run.start(m_pgp, args);
}

void TestPgpHostile::initTestCase()
{
    m_pgp = tavtest::builtPgp();
    QVERIFY2(QFileInfo(m_pgp).isExecutable(), qPrintable(m_pgp));
    if (QStandardPaths::findExecutable("gpg").isEmpty())
        QSKIP("GnuPG (gpg) is not installed");
    m_prefix = std::make_unique<tavtest::TempPrefix>(tavtest::TempPrefix::Contents::DriveMap);
    QVERIFY(m_prefix->isValid());
    QVERIFY(QDir().mkpath(m_prefix->root() + "/drive_c/work"));
    m_work = m_prefix->root() + "/drive_c/work";
    QVERIFY(m_home.make("th") && m_partner.make("tq"));
    QVERIFY(writeFile(m_work + "/carta.txt", "Prezado parceiro,\r\nsegue o relatório.\r\n"));

    // pgp sets its home up; stock gpg makes the keys there, without passphrases.
    Result r = pgp({"-kv"});
    QVERIFY2(r.code == 0, r.err.constData());
    r = gpg(m_home.path(), {"--quick-gen-key", kAna, "ed25519", "default", "never"});
    QVERIFY2(r.code == 0, r.err.constData());
    const QString fpr = tavtest::fingerprintOf(m_home.path(), kAna);
    r = gpg(m_home.path(), {"--quick-add-key", fpr, "cv25519", "encr", "never"});
    QVERIFY2(r.code == 0, r.err.constData());
    r = gpg(m_partner.path(), {"--quick-gen-key", kBruno, "ed25519", "default", "never"});
    QVERIFY2(r.code == 0, r.err.constData());
    m_partnerKey = m_work + "/bruno.asc";
    r = gpg(m_partner.path(), {"--armor", "--output", m_partnerKey, "--export", kBruno});
    QVERIFY2(r.code == 0, r.err.constData());
    // Caio's key has a passphrase: a run waits for it, and is killed there.
    r = gpg(m_home.path(), {"--quick-gen-key", kCaio, "future-default", "default", "never"}, kCaioPass);
    QVERIFY2(r.code == 0, r.err.constData());
    r = gpg(m_home.path(), {"--trust-model", "always", "--output", m_work + "/para-caio.pgp", "--encrypt",
                            "--recipient", kCaio, m_work + "/carta.txt"});
    QVERIFY2(r.code == 0, r.err.constData());
    m_goodRing = readFile(m_home.path() + "/pubring.pgp");
    QVERIFY(m_goodRing.size() > 100);
}

void TestPgpHostile::cleanupTestCase()
{
    m_home.release();
    m_partner.release();
    m_prefix.reset();
}

void TestPgpHostile::cleanup()
{
    if (!m_goodRing.isEmpty())
        QVERIFY(writeFile(m_home.path() + "/pubring.pgp", m_goodRing));
}

void TestPgpHostile::damagedKeyring_data()
{
    QTest::addColumn<QByteArray>("ring");
    QTest::addColumn<QStringList>("args");
    const QList<QPair<QString, QStringList>> commands = {
        {"-kv", {"-kv"}},
        {"-kvs", {"-kvs"}},
        {"-es", {"-es", "carta.txt", kAna, "-u", kAna, "-o", "carta.pgp"}},
        {"-ka", {"-ka", "bruno.asc"}},
        {"-kr", {"-kr", kAna}},
    };
    // Cut in the middle of the key's signature, and overwritten with zeros.
    for (const auto &[name, args] : commands) {
        QTest::newRow(qPrintable(name + " cut short")) << QByteArray("cut") << args;
        QTest::newRow(qPrintable(name + " zero-filled")) << QByteArray("zeros") << args;
    }
}

void TestPgpHostile::damagedKeyring()
{
    QFETCH(QByteArray, ring);
    QFETCH(QStringList, args);
    const QByteArray damaged =
        ring == "cut" ? m_goodRing.left(m_goodRing.size() * 2 / 3) : QByteArray(m_goodRing.size(), '\0');
    QVERIFY(writeFile(m_home.path() + "/pubring.pgp", damaged));
    const Result r = pgp(args, "s\ns\n");
    QVERIFY2(r.code != 0 && r.code != 124, r.err.constData());
    QVERIFY2(r.err.contains("pubring.pgp") && r.err.contains("danificado"), r.err.constData());
    QVERIFY2(!r.out.contains("matching key"), r.out.constData());
    QVERIFY(!QFileInfo::exists(m_work + "/carta.pgp"));
    // Nothing was done to the keyring.
    QCOMPARE(readFile(m_home.path() + "/pubring.pgp"), damaged);
}

void TestPgpHostile::damagedKeyringListingScript()
{
    // The script the program runs for the listing, with our pgp first on PATH: a keyring that
    // cannot be read leaves no listing behind.
    const QString script =
        qEnvironmentVariable("TAVELIN_SOURCE_DIR") + "/install/drive_c/tavelin/atualiza.bat";
    QVERIFY(QFileInfo::exists(script));
    QFile::remove(m_home.path() + "/chaves");
    QVERIFY(writeFile(m_home.path() + "/pubring.pgp", QByteArray(m_goodRing.size(), '\0')));
    QProcessEnvironment env = tavtest::pgpEnvironment(m_home.path(), m_prefix->root());
    env.insert("PATH", QFileInfo(m_pgp).absolutePath() + ":" + env.value("PATH"));
    const Result r = tavtest::runProcess("/bin/sh", {script}, {}, env, m_work);
    QVERIFY(r.code != 0);
    QVERIFY2(!QFileInfo::exists(m_home.path() + "/chaves"), readFile(m_home.path() + "/chaves").constData());
    QVERIFY(QDir(m_home.path()).entryList({"chaves*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void TestPgpHostile::keyringNotWritten()
{
    // gpg writes the keyring through pubring.pgp.tmp beside it; a folder of that name makes
    // the write fail as a full disk does.
    QVERIFY(QDir().mkpath(m_home.path() + "/pubring.pgp.tmp"));
    const Result r = pgp({"-ka", "bruno.asc"});
    QDir(m_home.path() + "/pubring.pgp.tmp").removeRecursively();
    QVERIFY2(r.code != 0, r.err.constData());
    QVERIFY2(!r.err.contains("nenhuma chave encontrada"), r.err.constData());
    QVERIFY2(r.err.contains("pubring.pgp") && r.err.contains("gravar"), r.err.constData());
}

void TestPgpHostile::notRegularInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("option");
    for (const char *option : {"-es", "-p", "-ka"}) {
        QTest::addRow("%s FIFO", option) << "fifo" << QString(option);
        QTest::addRow("%s device", option) << "/dev/zero" << QString(option);
        QTest::addRow("%s folder", option) << "pasta" << QString(option);
    }
}

void TestPgpHostile::notRegularInput()
{
    QFETCH(QString, input);
    QFETCH(QString, option);
    QFile::remove(m_work + "/fifo");
    QVERIFY(::mkfifo(QFile::encodeName(m_work + "/fifo").constData(), 0600) == 0);
    QVERIFY(QDir().mkpath(m_work + "/pasta"));
    QStringList args{option, input};
    if (option == "-es")
        args << kAna << "-u" << kAna << "-o"
             << "saida.pgp";
    const Result r = pgp(args);
    QFile::remove(m_work + "/fifo");
    QVERIFY2(r.code != 0 && r.code != 124, r.err.constData());
    QVERIFY2(r.err.contains("não é um arquivo comum"), r.err.constData());
    QVERIFY(!QFileInfo::exists(m_work + "/saida.pgp"));
}

void TestPgpHostile::controlsInNames_data()
{
    QTest::addColumn<QStringList>("args");
    const QString name = QString("C:\\nada\\rel\x1b]2;TITULO\x07") + QChar(0x202E) + "txt.exe\nErro falso";
    QTest::newRow("-es source") << QStringList{"-es", name, kAna, "-u", kAna, "-o", "x.pgp"};
    QTest::newRow("-es target") << QStringList{"-es", "carta.txt", kAna, "-u", kAna, "-o", name};
    QTest::newRow("-p") << QStringList{"-p", name};
    QTest::newRow("-ka") << QStringList{"-ka", name};
    QTest::newRow("-kr") << QStringList{"-kr", name};
    QTest::newRow("-es user ID") << QStringList{"-es", "carta.txt", name, "-u", kAna, "-o", "x.pgp"};
}

void TestPgpHostile::controlsInNames()
{
    QFETCH(QStringList, args);
    const Result r = pgp(args);
    QVERIFY(r.code != 0);
    QVERIFY2(!r.err.contains('\x1b') && !r.err.contains('\x07'), r.err.constData());
    QVERIFY2(!r.err.contains("\xe2\x80\xae"), r.err.constData()); // U+202E in UTF-8
    QVERIFY2(!r.err.contains("\nErro falso"), r.err.constData());
    QVERIFY2(r.err.contains("<1B>]2;TITULO<07><U+202E>"), r.err.constData());
}

void TestPgpHostile::sameUserIdTwice()
{
    // The partner's key and an impostor's key of the same user ID, side by side.
    tavtest::GnuPGHome impostor;
    QVERIFY(impostor.make("ti"));
    Result r = gpg(impostor.path(), {"--quick-gen-key", kBruno, "future-default", "default", "never"});
    QVERIFY2(r.code == 0, r.err.constData());
    r = gpg(impostor.path(), {"--armor", "--output", m_work + "/impostor.asc", "--export", kBruno});
    impostor.release();
    QVERIFY2(r.code == 0, r.err.constData());
    for (const char *file : {"bruno.asc", "impostor.asc"}) {
        r = gpg(m_home.path(), {"--import", m_work + "/" + file});
        QVERIFY2(r.code == 0, r.err.constData());
    }
    auto keyIds = [this] {
        QStringList ids;
        for (const QByteArray &line :
             gpg(m_home.path(), {"--with-colons", "--list-keys", "=" + kBruno}).out.split('\n')) {
            if (line.startsWith("pub:"))
                ids << QString::fromLatin1(line.split(':').value(4));
        }
        return ids;
    };
    const QStringList both = keyIds();
    QCOMPARE(both.size(), 2);

    // Encrypting stays refused, and the message gives each key's ID to name it exactly.
    r = pgp({"-es", "carta.txt", kBruno, "-u", kAna, "-o", "ambigua.pgp"}, "s\n");
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains("corresponde a mais de uma chave"), r.err.constData());
    for (const QString &id : both)
        QVERIFY2(r.err.contains("0x" + id.toUtf8()), r.err.constData());
    QVERIFY(!QFileInfo::exists(m_work + "/ambigua.pgp"));

    // Removing asks key by key: keep the first, remove the second.
    r = pgp({"-kr", kBruno}, "n\ns\n");
    QVERIFY2(r.code == 0, r.err.constData());
    for (const QString &id : both)
        QVERIFY2(r.err.contains("0x" + id.toUtf8()), r.err.constData());
    QCOMPARE(keyIds(), QStringList{both.first()});
}

void TestPgpHostile::passphraseWipedNoCoreDump()
{
    constexpr qint64 kLargestScannedRegion = qint64(1) << 32;
    // A decryption fed from a pipe, stopped at the question that follows it: by then GnuPG
    // has the passphrase, and no byte of it may be left in our memory.
    const QString folder = m_work + "/memoria";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/carta.txt", "antiga\n"));
    QProcess run;
    startWithoutCachedPassphrase(run, {"-p", "../para-caio.pgp"}, folder);
    QVERIFY(run.waitForStarted());
    run.write(kCaioPass + "\n");
    const QByteArray err = errorUntil(run, "Substituir");
    QVERIFY2(err.contains("Substituir"), err.constData());
    const QString proc = QStringLiteral("/proc/%1").arg(run.processId());

    const QString limits = QString::fromLatin1(readFile(proc + "/limits"));

    int copies = 0;
    QFile mem(proc + "/mem");
    const bool canRead = mem.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (canRead) {
        for (const QByteArray &line : readFile(proc + "/maps").split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 2 || !f[1].startsWith("rw"))
                continue;
            const QList<QByteArray> range = f[0].split('-');
            const qint64 from = range.value(0).toLongLong(nullptr, 16);
            const qint64 to = range.value(1).toLongLong(nullptr, 16);
            // A sanitizer's shadow and allocator reservations span terabytes that were never
            // touched; the command's own heap and stacks are far smaller.
            if (to - from > kLargestScannedRegion || !mem.seek(from))
                continue;
            // In pieces that overlap by less than the passphrase, so no copy is split or counted twice.
            for (qint64 at = from; at < to;) {
                const qint64 size = std::min<qint64>(to - at, 1 << 20);
                if (!mem.seek(at))
                    break;
                const QByteArray piece = mem.read(size);
                copies += int(piece.count(kCaioPass));
                if (at + size >= to)
                    break;
                at += size - (kCaioPass.size() - 1);
            }
        }
    }
    run.write("n\n");
    run.closeWriteChannel();
    QVERIFY(run.waitForFinished(60000));
    QVERIFY2(limits.contains(QRegularExpression("Max core file size +0 +0 ")), qPrintable(limits));
    if (!canRead)
        QSKIP("the memory of the command cannot be read here (ptrace not allowed)");
    QCOMPARE(copies, 0);
}

void TestPgpHostile::gpgReadsTheFiles()
{
    // Stopped at the passphrase question, the gpg that decrypts is our child and holds the
    // message and the temporary file beside the target themselves: no byte goes through us. (A
    // message bigger than gpg's buffers, so that gpg still holds it while it waits.)
    const QString folder = m_work + "/direto";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder + "/grande"));
    QByteArray content(4 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 2654435761u) >> 13);
    QVERIFY(writeFile(folder + "/grande.bin", content));
    const QString message = folder + "/grande.pgp";
    const Result e = gpg(m_home.path(), {"--trust-model", "always", "-z", "0", "--output", message,
                                         "--encrypt", "--recipient", kCaio, folder + "/grande.bin"});
    QVERIFY2(e.code == 0, e.err.constData());

    QProcess run;
    startWithoutCachedPassphrase(run, {"-p", "../grande.pgp"}, folder + "/grande");
    QVERIFY(run.waitForStarted());
    const QByteArray err = errorUntil(run, "Senha");
    QVERIFY2(err.contains("Senha"), err.constData());
    QStringList held;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        const QList<QByteArray> stat = readFile("/proc/" + pid + "/stat").split(')').value(1).split(' ');
        // After the command name: state, then the parent's ID.
        if (stat.value(2).toLongLong() != run.processId())
            continue;
        const QDir fds("/proc/" + pid + "/fd");
        for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            held << QFile::symLinkTarget(fds.filePath(fd));
    }
    run.write(kCaioPass + "\n");
    run.closeWriteChannel();
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(held.contains(QFileInfo(message).canonicalFilePath()), qPrintable(held.join(" ")));
    const QStringList temporary =
        held.filter(QFileInfo(folder + "/grande").canonicalFilePath() + "/.pgp-tmp-");
    QVERIFY2(temporary.size() == 1, qPrintable(held.join(" ")));
    QCOMPARE(readFile(folder + "/grande/grande.bin"), content);
    QVERIFY(!QFileInfo::exists(temporary.first()));
}

Result TestPgpHostile::pgpCountingGpg(const QStringList &args, const QByteArray &input, const QString &folder,
                                      QList<QByteArray> *runs)
{
    const QString bin = folder + "/bin";
    const QString log = folder + "/gpg.log";
    QFile::remove(log);
    const QString wrapper = bin + "/gpg";
    const QString realGpg = QStandardPaths::findExecutable("gpg");
    const QByteArray script =
        ("#!/bin/sh\necho \"$*\" >>'" + log + "'\nexec '" + realGpg + "' \"$@\"\n").toUtf8();
    if (!QDir().mkpath(bin) || !writeFile(wrapper, script) ||
        !QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return Result{-1, {}, "the gpg wrapper could not be made"};
    QProcessEnvironment path;
    path.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
    const Result r = pgp(args, input, folder, path);
    *runs = readFile(log).trimmed().split('\n');
    runs->removeAll(QByteArray());
    return r;
}

void TestPgpHostile::decryptStartsGpgOnce()
{
    // gpg names the signer on its status line: a signed message is decrypted, checked and
    // reported by one gpg run, with no version check or key listing besides.
    const QString folder = m_work + "/uma-vez";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const Result e =
        gpg(m_home.path(), {"--trust-model", "always", "--output", folder + "/assinada.pgp", "-u", kAna, "-r",
                            kAna, "--sign", "--encrypt", m_work + "/carta.txt"});
    QVERIFY2(e.code == 0, e.err.constData());

    QList<QByteArray> runs;
    const Result r = pgpCountingGpg({"-p", "assinada.pgp"}, {}, folder, &runs);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.err.contains(("Assinatura correta de \"" + kAna + "\"").toUtf8()), r.err.constData());
    QCOMPARE(readFile(folder + "/carta.txt"), readFile(m_work + "/carta.txt"));
    QCOMPARE(runs.size(), 1);
    QVERIFY2(runs.first().contains("--decrypt"), runs.first().constData());
}

void TestPgpHostile::heldPassphraseAsksNothing()
{
    // Once the agent holds the signing key's passphrase, -es asks nothing and signs no probe:
    // GPGME's version check, the listing of the two keys, and the one run on the data.
    const QString folder = m_work + "/guardada";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/carta.txt", "Prezado parceiro,\r\n"));
    const QStringList args{"-es", "carta.txt", kCaio, "-u", kCaio, "-o", "carta.pgp"};
    QVERIFY(m_home.forgetPassphrases());
    QList<QByteArray> runs;
    Result r = pgpCountingGpg(args, kCaioPass + "\n", folder, &runs);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.err.contains("Senha"), r.err.constData());
    QCOMPARE(runs.size(), 4); // and the probe that asked for the passphrase

    QVERIFY(QFile::remove(folder + "/carta.pgp"));
    r = pgpCountingGpg(args, {}, folder, &runs);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(!r.err.contains("Senha"), r.err.constData());
    QCOMPARE(runs.size(), 3);
    QVERIFY2(runs.last().contains("--encrypt") && runs.last().contains("--sign"), runs.last().constData());
    QVERIFY(QFileInfo(folder + "/carta.pgp").size() > 0);
}

void TestPgpHostile::hostHomeMakesNoPrefix()
{
    // PGPPATH is a host path here: the command has no use for a prefix and makes none.
    QTemporaryDir scratch;
    QProcessEnvironment env;
    env.insert("TAVELIN_PREFIX", scratch.path() + "/nunca");
    const Result r = pgp({"-kv"}, {}, {}, env);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(r.out.contains(kAna.toUtf8()));
    QVERIFY(!QFileInfo::exists(scratch.path() + "/nunca"));
}

void TestPgpHostile::foreignPrefixRefused()
{
    // A folder that holds other things is not made a prefix: no mode change, nothing made.
    QTemporaryDir scratch;
    const QString folder = scratch.path() + "/projeto";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/notas.txt", "minhas notas\n"));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QProcessEnvironment env;
    env.insert("TAVELIN_PREFIX", folder);
    env.insert("PGPPATH", "c:\\tavelin");
    const Result r = pgp({"-kv"}, {}, {}, env);
    QVERIFY2(r.code != 0, r.out.constData());
    QVERIFY2(r.err.contains("TAVELIN_PREFIX") && r.err.contains(QFile::encodeName(folder)),
             r.err.constData());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"notas.txt"});
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0755));
}

void TestPgpHostile::killedRunLeftover_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("-p") << QStringList{"-p", "../para-caio.pgp"};
    QTest::newRow("-es") << QStringList{"-es", "../carta.txt", kAna, "-u", kCaio, "-o", "carta.pgp"};
}

void TestPgpHostile::killedRunLeftover()
{
    QFETCH(QStringList, args);
    const QString folder = m_work + "/morto";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    auto leftovers = [&] { return QDir(folder).entryList({".pgp-tmp*"}, QDir::Files | QDir::Hidden); };

    // Killed outright while it waits for the passphrase.
    QProcess run;
    startWithoutCachedPassphrase(run, args, folder);
    QVERIFY(run.waitForStarted());
    const QByteArray err = errorUntil(run, "Senha");
    QVERIFY2(err.contains("Senha"), err.constData());
    ::kill(pid_t(run.processId()), SIGKILL);
    QVERIFY(run.waitForFinished(60000));

    // A fresh leftover may be a run still going: the next run leaves it.
    const QStringList left = leftovers();
    Result r = pgp(args, kCaioPass + "\n", folder);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(leftovers(), left);

    // Minutes later it is stale, and the next run removes it.
    for (const QString &name : left) {
        QFile f(folder + "/" + name);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    for (const QString &name : QDir(folder).entryList({"carta*"}, QDir::Files))
        QVERIFY(QFile::remove(folder + "/" + name));
    r = pgp(args, kCaioPass + "\n", folder);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(leftovers(), QStringList());
}

void TestPgpHostile::messageNamedAsLeftover()
{
    // A sender names the file as the command names its temporary files: it is written under
    // another name, which a later run never takes for a leftover.
    const QString folder = m_work + "/isca";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/origem.txt", "Relatório mensal\r\n"));
    const QString message = folder + "/relatorio.pgp";
    Result r = gpg(m_home.path(), {"--trust-model", "always", "--set-filename", ".pgp-tmp-999990-Relat1",
                                   "-o", message, "-r", kAna, "-e", folder + "/origem.txt"});
    QVERIFY2(r.code == 0, r.err.constData());
    r = pgp({"-p", "relatorio.pgp"}, {}, folder);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(entriesOf(folder), (QStringList{"origem.txt", "relatorio", "relatorio.pgp"}));
    QCOMPARE(readFile(folder + "/relatorio"), readFile(folder + "/origem.txt"));

    // A file of the user's that has the form, with a line end after it, is no leftover either.
    const QString lookalike = folder + "/.pgp-tmp-999990-Relat1\n";
    QVERIFY(writeFile(lookalike, "documento do usuário"));
    for (const QString &name : entriesOf(folder)) {
        QFile f(folder + "/" + name);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    r = pgp({"-es", "origem.txt", kAna, "-u", kAna, "-o", "enviado.pgp"}, {}, folder);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(entriesOf(folder), (QStringList{".pgp-tmp-999990-Relat1\n", "enviado.pgp", "origem.txt",
                                             "relatorio", "relatorio.pgp"}));
    QCOMPARE(readFile(lookalike), QByteArray("documento do usuário"));
}

void TestPgpHostile::malformedMessages_data()
{
    // The packets inside the encryption, as a sender could build them.
    QTest::addColumn<QByteArray>("inner");
    QTest::newRow("two literal packets around a one-pass signature")
        << literal("doc.txt", "primeiro\n") + onePassSignature() + literal("evil.txt", "segundo\n");
    QTest::newRow("two literal packets")
        << literal("doc.txt", "primeiro\n") + literal("evil.txt", "segundo\n");
    QTest::newRow("garbage after the literal packet")
        << literal("evil.txt", "texto\n") + QByteArray("\xff\xfe lixo depois \x00\x01", 18);
    QTest::newRow("zeros after the literal packet") << literal("evil.txt", "texto\n") + QByteArray(16, '\0');
}

void TestPgpHostile::malformedMessages()
{
    QFETCH(QByteArray, inner);
    const QString folder = m_work + "/malformada";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder + "/saida"));
    QVERIFY(writeFile(folder + "/pacotes.bin", inner));
    // gpg encrypts the bytes as they are, without a literal packet of its own around them.
    const Result e = gpg(m_home.path(), {"--no-literal", "--compress-algo", "none", "--trust-model", "always",
                                         "-o", folder + "/m.pgp", "-r", kAna, "-e", folder + "/pacotes.bin"});
    QVERIFY2(e.code == 0, e.err.constData());
    const Result r = pgp({"-p", "../m.pgp"}, {}, folder + "/saida");
    QVERIFY2(r.code == 1, r.err.constData());
    QVERIFY2(r.err.contains("danificado"), r.err.constData());
    QVERIFY2(!r.err.contains("não estava assinado") && !r.err.contains("Arquivo decifrado"),
             r.err.constData());
    QCOMPARE(entriesOf(folder + "/saida"), QStringList());
}

void TestPgpHostile::fileSizeLimit_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("-p") << QStringList{"-p", "../grande.pgp"};
    QTest::newRow("-es") << QStringList{"-es", "../grande.txt", kAna, "-u", kAna, "-o", "grande.txt"};
}

void TestPgpHostile::fileSizeLimit()
{
    // gpg cannot write more than 16 KiB (as on a full disk, or past a FAT pendrive's limit):
    // nothing is delivered, the file there before stays, and the reason is the real one.
    QFETCH(QStringList, args);
    const QString folder = m_work + "/limite";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder + "/saida"));
    // Bytes that do not shrink, so that the message outgrows the limit too.
    QRandomGenerator random(27);
    QByteArray content(60000, Qt::Uninitialized);
    for (char &c : content)
        c = char(random.generate() >> 24);
    QVERIFY(writeFile(folder + "/grande.txt", content));
    const Result e = gpg(m_home.path(), {"--trust-model", "always", "-z", "0", "-o", folder + "/grande.pgp",
                                         "-u", kAna, "-r", kAna, "-se", folder + "/grande.txt"});
    QVERIFY2(e.code == 0, e.err.constData());
    const QByteArray before("a versão anterior\r\n");
    QVERIFY(writeFile(folder + "/saida/grande.txt", before));

    QStringList limited{"-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"", m_pgp};
    const Result r =
        tavtest::runProcess("/bin/sh", limited + args, "s\n",
                            tavtest::pgpEnvironment(m_home.path(), m_prefix->root()), folder + "/saida");
    QVERIFY2(r.code == 1, r.err.constData());
    QVERIFY2(r.err.contains("o arquivo é grande demais para este disco; nada foi gravado"),
             r.err.constData());
    QVERIFY2(!r.err.contains("não estava assinado") && !r.err.contains("Arquivo "), r.err.constData());
    QCOMPARE(entriesOf(folder + "/saida"), QStringList{"grande.txt"});
    QCOMPARE(readFile(folder + "/saida/grande.txt"), before);
}

void TestPgpHostile::configNotRegular()
{
    // Opening a FIFO for reading waits for a writer: the settings are refused, not awaited.
    const QString config = m_home.path() + "/config.txt";
    QFile::remove(config);
    QVERIFY(::mkfifo(QFile::encodeName(config).constData(), 0600) == 0);
    const Result r = pgp({"-es", "carta.txt", kAna, "-u", kAna, "-o", "fifo.pgp"});
    QFile::remove(config);
    QVERIFY2(r.code == 1, r.err.constData());
    QVERIFY2(r.err.contains("config.txt não é um arquivo comum: é um FIFO (pipe)"), r.err.constData());
    QVERIFY(!QFileInfo::exists(m_work + "/fifo.pgp"));
}

QTEST_GUILESS_MAIN(TestPgpHostile)
#include "tst_pgp_hostile.moc"
