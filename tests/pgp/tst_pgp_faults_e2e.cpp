// The key commands when GnuPG cannot write the keyring, the listing when its file cannot be
// written: strace fails one system call of the real gpg or pgp (-e inject), and the command
// must say so, in Portuguese, and leave the keys as they were. Skipped without strace.
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/tempprefix.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kAna = u"Ana Souza <ana@x.com.br>"_s;
const QString kCaio = u"Caio Prado <caio@x.com.br>"_s;

struct Run
{
    int code = -1;
    QString err;
};

} // namespace

class TestPgpFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void removalRingNotWritten_data();
    void removalRingNotWritten();
    void additionRingNotWritten();
    void keyringSetAsideByKilledGpg();
    void generationRingNotWritten();
    void generationTrustNotWritten_data();
    void generationTrustNotWritten();
    void listingNotWritten();
    void keyringNotRead_data();
    void keyringNotRead();
    void configNotRead_data();
    void configNotRead();

private:
    // pgp under strace: straceArgs before "--", the command's arguments after it.
    Run traced(const QStringList &straceArgs, const QStringList &args, const QByteArray &input,
               const QString &stdoutFile = {});
    // pgp run as the program runs it, with every gpg it starts under strace (straceArgs).
    // With onlyWhen, only the gpg runs whose arguments contain it are traced.
    Run gpgTraced(const QStringList &straceArgs, const QStringList &args, const QByteArray &input,
                  const QString &onlyWhen = {});
    QStringList userIds();

    std::unique_ptr<tavtest::TempPrefix> m_prefix;
    tavtest::GnuPGHome m_home;
    QByteArray m_pristine; // the keyring with Ana's key alone
    QByteArray m_caio;     // Caio's key copy
};

void TestPgpFaults::initTestCase()
{
    if (QStandardPaths::findExecutable(u"strace"_s).isEmpty())
        QSKIP("strace is not installed");
    if (QStandardPaths::findExecutable(u"gpg"_s).isEmpty())
        QSKIP("GnuPG (gpg) is not installed");
    m_prefix = std::make_unique<tavtest::TempPrefix>();
    QVERIFY(m_home.make("tf"));
    const tavtest::ProcessRun made =
        tavtest::runPgp(tavtest::pgpEnvironment(m_home.path(), m_prefix->root()), {u"-kg"_s, u"1"_s},
                        "Ana Souza\nana@x.com.br\nsenha da Ana\nsenha da Ana\n", m_prefix->root());
    QVERIFY2(made.code == 0, made.err.constData());
    m_pristine = tavtest::readFile(m_home.path() + u"/pubring.pgp"_s);

    tavtest::GnuPGHome other;
    QVERIFY(other.make("tc"));
    QCOMPARE(tavtest::runGpg(other.path(), {u"--quick-gen-key"_s, kCaio, u"ed25519"_s, u"sign"_s, u"never"_s},
                             "\n")
                 .code,
             0);
    m_caio = tavtest::runGpg(other.path(), {u"--armor"_s, u"--export"_s, kCaio}).out;
    QVERIFY(m_caio.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));
}

void TestPgpFaults::cleanupTestCase()
{
    m_home.release();
    m_prefix.reset();
}

void TestPgpFaults::init()
{
    // Each case starts from Ana's keyring alone.
    QVERIFY(tavtest::writeFile(m_home.path() + u"/pubring.pgp"_s, m_pristine));
    QFile::remove(m_home.path() + u"/pubring.pgp~"_s);
    QFile::remove(m_home.path() + u"/pubring.pgp.tmp"_s);
    QFile::remove(m_home.path() + u"/pubring.pgp.lock"_s);
}

Run TestPgpFaults::traced(const QStringList &straceArgs, const QStringList &args, const QByteArray &input,
                          const QString &stdoutFile)
{
    QProcess p;
    p.setProcessEnvironment(tavtest::pgpEnvironment(m_home.path(), m_prefix->root()));
    p.setWorkingDirectory(m_prefix->root());
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(u"strace"_s, QStringList{u"-qq"_s, u"-o"_s, u"/dev/null"_s} + straceArgs +
                             QStringList{u"--"_s, tavtest::builtPgp()} + args);
    Run r;
    if (!p.waitForStarted())
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run TestPgpFaults::gpgTraced(const QStringList &straceArgs, const QStringList &args, const QByteArray &input,
                             const QString &onlyWhen)
{
    // GPGME starts the gpg it finds on PATH.
    Run r;
    QTemporaryDir bin;
    if (!bin.isValid())
        return r;
    const QString gpg = QStandardPaths::findExecutable(u"gpg"_s);
    QString wrapper = u"#!/bin/sh\n"_s;
    if (!onlyWhen.isEmpty())
        wrapper += u"case \"$*\" in *'"_s + onlyWhen + u"'*) ;; *) exec '"_s + gpg + u"' \"$@\" ;; esac\n"_s;
    wrapper += u"exec strace"_s;
    for (const QString &a : straceArgs)
        wrapper += u" '"_s + a + u"'"_s;
    wrapper += u" -- '"_s + gpg + u"' \"$@\"\n"_s;
    if (!tavtest::writeFile(bin.path() + u"/gpg"_s, wrapper.toUtf8()) ||
        !QFile::setPermissions(bin.path() + u"/gpg"_s, QFile::ReadOwner | QFile::ExeOwner))
        return r;
    QProcessEnvironment extra;
    extra.insert(u"PATH"_s, bin.path() + u":"_s + qEnvironmentVariable("PATH"));
    const tavtest::ProcessRun run = tavtest::runPgp(
        tavtest::pgpEnvironment(m_home.path(), m_prefix->root(), extra), args, input, m_prefix->root());
    r.code = run.code;
    r.err = QString::fromUtf8(run.err + run.out);
    return r;
}

QStringList TestPgpFaults::userIds()
{
    QStringList ids;
    const tavtest::ProcessRun r = tavtest::runGpg(m_home.path(), {u"--with-colons"_s, u"--list-keys"_s});
    for (const QByteArray &line : r.out.split('\n')) {
        if (line.startsWith("uid:"))
            ids.append(QString::fromUtf8(line.split(':').value(9)));
    }
    ids.sort();
    return ids;
}

void TestPgpFaults::removalRingNotWritten_data()
{
    // gpg replaces the keyring in two renames: the old one to pubring.pgp~, the new one in.
    QTest::addColumn<int>("rename");
    QTest::newRow("the old keyring not put aside") << 1;
    QTest::newRow("the new keyring not put in") << 2;
}

// gpg could not write the keyring without Caio's key: pgp -kr must not say it was removed,
// and the keyring must still be there with the key.
void TestPgpFaults::removalRingNotWritten()
{
    QFETCH(int, rename);
    const QString copy = m_prefix->root() + u"/caio.asc"_s;
    QVERIFY(tavtest::writeFile(copy, m_caio));
    QCOMPARE(tavtest::runGpg(m_home.path(), {u"--import"_s, copy}).code, 0);
    const QStringList before = userIds();
    QCOMPARE(before, (QStringList{kAna, kCaio}));
    const Run r = traced({u"-f"_s, u"-e"_s, u"inject=rename:error=EACCES:when=%1"_s.arg(rename)},
                         {u"-kr"_s, kCaio}, "s\n");
    QVERIFY2(r.code != 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"Chave removida"), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"sem permissão"), qPrintable(r.err));
    QCOMPARE(userIds(), before);
    QVERIFY(!QFileInfo::exists(m_home.path() + u"/pubring.pgp.tmp"_s));
}

// gpg could not put the new keyring in place after it had put the old one aside: the keyring
// with Ana's key alone is back, and the reason is told in Portuguese.
void TestPgpFaults::additionRingNotWritten()
{
    const QString copy = m_prefix->driveC() + u"/caio.asc"_s;
    QVERIFY(tavtest::writeFile(copy, m_caio));
    const Run r = traced({u"-f"_s, u"-e"_s, u"inject=rename:error=EACCES:when=2"_s},
                         {u"-ka"_s, u"C:\\caio.asc"_s}, "n\n");
    QVERIFY2(r.code != 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(u"sem permissão"), qPrintable(r.err));
    QCOMPARE(tavtest::readFile(m_home.path() + u"/pubring.pgp"_s), m_pristine);
    QCOMPARE(userIds(), QStringList{kAna});
    QVERIFY(!QFileInfo::exists(m_home.path() + u"/pubring.pgp.tmp"_s));
}

// gpg killed between its two renames, holding its lock: the keyring is pubring.pgp~ alone.
// The next command puts it back before it reads it; had gpg made a new, empty one, the keys
// would be listed as gone and, at the next write, the backup that holds them replaced.
void TestPgpFaults::keyringSetAsideByKilledGpg()
{
    const QString ring = m_home.path() + u"/pubring.pgp"_s;
    QVERIFY(QFile::rename(ring, ring + u"~"_s));
    QVERIFY(tavtest::writeFile(ring + u".tmp"_s, m_pristine.left(m_pristine.size() / 2)));
    pid_t gone = 999990;
    while (::kill(gone, 0) == 0 || errno != ESRCH)
        --gone;
    QVERIFY(
        tavtest::writeFile(ring + u".lock"_s, QByteArray::number(gone).rightJustified(10, ' ') + "\nhost\n"));
    const tavtest::ProcessRun r = tavtest::runPgp(tavtest::pgpEnvironment(m_home.path(), m_prefix->root()),
                                                  {u"-kv"_s}, {}, m_prefix->root());
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(QString::fromUtf8(r.out + r.err).contains(u"Ana Souza"_s), (r.out + r.err).constData());
    QCOMPARE(tavtest::readFile(ring), m_pristine);
    QVERIFY(!QFileInfo::exists(ring + u".tmp"_s));
    QFile::remove(ring + u".lock"_s);
    QCOMPARE(userIds(), QStringList{kAna});
}

// The same during a key generation: no pair is announced, and Ana's keyring is back.
void TestPgpFaults::generationRingNotWritten()
{
    const Run r = traced({u"-f"_s, u"-e"_s, u"inject=rename:error=EACCES:when=2"_s}, {u"-kg"_s, u"1"_s},
                         "Dora Lima\ndora@x.com.br\nsenha da Dora\nsenha da Dora\n");
    QVERIFY2(r.code != 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"Par de chaves gerado"), qPrintable(r.err));
    QVERIFY2(QFileInfo::exists(m_home.path() + u"/pubring.pgp"_s), qPrintable(r.err));
    QVERIFY(userIds().contains(kAna));
    QVERIFY(!QFileInfo::exists(m_home.path() + u"/pubring.pgp.tmp"_s));
}

void TestPgpFaults::generationTrustNotWritten_data()
{
    QTest::addColumn<QString>("gpgRun");
    // gpg has written the new key and fails on its trust database, without naming the key.
    QTest::newRow("when the pair is made") << u"--quick-gen-key"_s;
    QTest::newRow("when the new key is looked up") << u"--list-secret-keys"_s;
}

// The pair is made, but gpg cannot write its trust database: no pair is announced, and the
// half-made key does not stay in the keyring (a new try would meet "já existe uma chave").
void TestPgpFaults::generationTrustNotWritten()
{
    QFETCH(QString, gpgRun);
    const QString trust = m_home.path() + u"/trustdb.gpg"_s;
    const Run r = gpgTraced(
        {u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, trust, u"-e"_s, u"inject=write:error=ENOSPC"_s},
        {u"-kg"_s, u"1"_s}, "Dora Lima\ndora@x.com.br\nsenha da Dora\nsenha da Dora\n", gpgRun);
    QVERIFY2(r.code != 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"Par de chaves gerado"), qPrintable(r.err));
    // The cause, as gpg gave it on its stderr.
    QVERIFY2(r.err.contains(u"espaço no disco"), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"a chave incompleta foi removida"), qPrintable(r.err));
    QCOMPARE(userIds(), QStringList{kAna});
    const tavtest::ProcessRun secret =
        tavtest::runGpg(m_home.path(), {u"--with-colons"_s, u"--list-secret-keys"_s});
    QVERIFY2(!secret.out.contains("Dora"), secret.out.constData());
}

// The listing goes to a file (the listing scripts); a full disk is named as such.
void TestPgpFaults::listingNotWritten()
{
    const QString listing = m_prefix->root() + u"/chaves"_s;
    // pgp alone is traced (no -f), and only its writes to the listing's file: a sanitizer's
    // runtime writes too, and a failure there is not the one under test.
    const Run r =
        traced({u"-P"_s, listing, u"-e"_s, u"trace=write"_s, u"-e"_s, u"inject=write:error=ENOSPC:when=1"_s},
               {u"-kv"_s}, {}, listing);
    QVERIFY2(r.code != 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(u"espaço"), qPrintable(r.err));
}

void TestPgpFaults::keyringNotRead_data()
{
    QTest::addColumn<QString>("inject");
    QTest::addColumn<QString>("cause");
    QTest::newRow("not opened") << u"openat:error=EACCES"_s << u"sem permissão"_s;
    QTest::newRow("read cut short") << u"read:error=EIO"_s << u"erro de leitura"_s;
}

// gpg could not read the keyring it lists: it says so on its stderr and ends with an error,
// while GPGME hands over what it read, nothing, as a whole listing. No empty listing is shown,
// none is kept for the next time, and the reason is told.
void TestPgpFaults::keyringNotRead()
{
    QFETCH(QString, inject);
    QFETCH(QString, cause);
    const QString ring = m_home.path() + u"/pubring.pgp"_s;
    const Run r =
        gpgTraced({u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, ring, u"-e"_s, u"inject="_s + inject},
                  {u"-kv"_s}, {});
    QVERIFY2(r.code != 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(u"não foi possível ler as chaves: "_s + cause), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"matching keys"), qPrintable(r.err));
    const tavtest::ProcessRun listed = tavtest::runPgp(
        tavtest::pgpEnvironment(m_home.path(), m_prefix->root()), {u"-kv"_s}, {}, m_prefix->root());
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.out.contains("Ana Souza"), listed.out.constData());
}

void TestPgpFaults::configNotRead_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("gpgOnly");
    QTest::addColumn<QString>("said");
    const QStringList add{u"-ka"_s, u"C:\\caio.asc"_s};
    const QStringList gen{u"-kg"_s, u"1"_s};
    const QByteArray dora = "Dora Lima\ndora@x.com.br\nsenha da Dora\nsenha da Dora\n";
    // gpg passes over a gpg.conf it cannot open and works on a keybox of its own.
    const QString missed = u"o GnuPG não conseguiu ler"_s;
    QTest::newRow("listing, gpg misses it") << QStringList{u"-kv"_s} << QByteArray() << true << missed;
    QTest::newRow("addition, gpg misses it") << add << QByteArray("n\n") << true << missed;
    QTest::newRow("generation, gpg misses it") << gen << dora << true << missed;
    // pgp reads it first, and says why it could not.
    const QString unread = u"não foi possível ler"_s;
    QTest::newRow("listing, unreadable") << QStringList{u"-kv"_s} << QByteArray() << false << unread;
    QTest::newRow("addition, unreadable") << add << QByteArray("n\n") << false << unread;
    QTest::newRow("generation, unreadable") << gen << dora << false << unread;
}

// The home's gpg.conf, which points gpg at pubring.pgp, cannot be opened: nothing is listed,
// added or made as if it were the office's keyring, and gpg's own keybox does not stay.
void TestPgpFaults::configNotRead()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(bool, gpgOnly);
    QFETCH(QString, said);
    QVERIFY(tavtest::writeFile(m_prefix->driveC() + u"/caio.asc"_s, m_caio));
    const QString conf = m_home.path() + u"/gpg.conf"_s;
    const QStringList inject{
        u"-f"_s, u"-qq"_s, u"-o"_s,           u"/dev/null"_s, u"-P"_s,
        conf,    u"-e"_s,  u"trace=openat"_s, u"-e"_s,        u"inject=openat:error=EACCES"_s};
    const Run r = gpgOnly ? gpgTraced(inject, args, input) : traced(inject.mid(4), args, input);
    QVERIFY2(r.code != 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"Par de chaves gerado"), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"0 matching keys"), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(m_home.path() + u"/pubring.kbx"_s));
    QCOMPARE(tavtest::readFile(m_home.path() + u"/pubring.pgp"_s), m_pristine);
    // The next listing, with gpg.conf read, shows the office's keyring and not a kept empty one.
    const tavtest::ProcessRun listed = tavtest::runPgp(
        tavtest::pgpEnvironment(m_home.path(), m_prefix->root()), {u"-kv"_s}, {}, m_prefix->root());
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.out.contains("Ana Souza"), listed.out.constData());
}

QTEST_GUILESS_MAIN(TestPgpFaults)
#include "tst_pgp_faults_e2e.moc"
