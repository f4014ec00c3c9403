// The tool ended at any moment of its work, the way it happens to a clerk: the machine kills
// it (and the gpg it started) outright, the clerk closes the terminal window, or presses
// Ctrl+C. Whatever the moment, what the user had stays whole, a result is either absent or
// whole and right, an interrupted run leaves nothing behind, and a run killed outright leaves
// only a temporary file the next run clears away.
#undef QT_NO_CAST_FROM_ASCII
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/tempprefix.h"
#include "tests/support/terminalrun.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kAna = "Ana Souza <ana@x.com.br>";
const QString kBruno = "Bruno Lima <bruno@y.com>";
const QString kCaio = "Caio Prado <caio@z.com>";

using tavtest::readFile;
using tavtest::writeFile;

// How a run is ended.
enum class Ending
{
    KillGroup, // the tool and every gpg it started, outright (a crash, the machine's OOM killer)
    KillTool,  // the tool alone, outright; the gpg it started goes on
    CloseTerminal,
    CtrlC,
};

QStringList leftoversIn(const QString &folder)
{
    return QDir(folder).entryList({".pgp-tmp-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Waits until nobody holds a leftover's lock any more (a gpg still writing it after its tool
// was killed), at most a minute.
bool leftoverFreed(const QString &path)
{
    for (int i = 0; i < 600; ++i) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return true;
        if (::flock(f.handle(), LOCK_EX | LOCK_NB) == 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Every leftover made to look an hour old, as after the clerk's lunch.
bool ageLeftovers(const QString &folder)
{
    for (const QString &name : leftoversIn(folder)) {
        if (!leftoverFreed(folder + "/" + name))
            return false;
        QFile f(folder + "/" + name);
        if (!f.open(QIODevice::ReadWrite) ||
            !f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestToolKills : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void encryptEnded_data();
    void encryptEnded();
    void decryptEnded_data();
    void decryptEnded();
    void keyCommandEnded_data();
    void keyCommandEnded();

private:
    QProcessEnvironment env() const { return tavtest::pgpEnvironment(m_home.path(), m_prefix->root()); }
    tavtest::ProcessRun pgp(const QStringList &args, const QByteArray &input, const QString &folder) const
    {
        return tavtest::runPgp(env(), args, input, folder, 120);
    }
    // pgp started in folder and ended as ending says, after waiting ms (the run may end by
    // itself first). Returns what the run showed.
    QByteArray runEnded(const QStringList &args, const QByteArray &input, const QString &folder,
                        Ending ending, int ms);
    // A full run's time, to spread the endings over.
    int timeOf(const QStringList &args, const QByteArray &input, const QString &folder);
    // The public keys of the home, by fingerprint, as stock gpg lists them; "error" when the
    // keyring cannot be listed.
    QStringList keysOfHome() const;
    QString seedNote() const { return QStringLiteral("seed %1").arg(m_seed); }
    // Dora's pair, as -kg makes it: true when it has its secret part and a subkey to receive
    // documents; removeDora takes away whatever of it there is.
    bool doraWhole() const;
    // Whether every gpg working in the home has ended (at most a minute): a tool killed alone
    // leaves its gpg at work.
    bool gpgOfHomeEnded() const;
    bool removeDora() const;

    std::unique_ptr<tavtest::TempPrefix> m_prefix;
    tavtest::GnuPGHome m_home;
    tavtest::GnuPGHome m_partner;
    QString m_work;
    QByteArray m_source; // the document encrypted
    QString m_message;   // a message to Ana, signed by Bruno, of m_source stored as dados.bin
    QString m_caioKey;   // a key file the home does not hold yet
    quint32 m_seed = 0;
    QRandomGenerator m_random;
};

void TestToolKills::initTestCase()
{
    QVERIFY2(QFileInfo(tavtest::builtPgp()).isExecutable(), qPrintable(tavtest::builtPgp()));
    if (QStandardPaths::findExecutable("gpg").isEmpty())
        QSKIP("GnuPG (gpg) is not installed");
    m_seed = quint32(QDateTime::currentMSecsSinceEpoch());
    m_random.seed(m_seed);
    qInfo("endings drawn with seed %u", m_seed);

    m_prefix = std::make_unique<tavtest::TempPrefix>(tavtest::TempPrefix::Contents::DriveMap);
    QVERIFY(m_prefix->isValid());
    m_work = m_prefix->root() + "/drive_c/work";
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(m_home.make("ka") && m_partner.make("kb"));

    // pgp sets its home up; stock gpg makes the keys, without passphrases, so that nothing but
    // the work itself stands between start and end.
    tavtest::ProcessRun r = pgp({"-kv"}, {}, m_work);
    QVERIFY2(r.code == 0, r.err.constData());
    for (const auto &[home, user] : {std::pair{m_home.path(), kAna}, std::pair{m_partner.path(), kBruno},
                                     std::pair{m_partner.path(), kCaio}}) {
        r = tavtest::runGpg(home, {"--quick-gen-key", user, "future-default", "default", "never"});
        QVERIFY2(r.code == 0, r.err.constData());
    }
    const QString brunoKey = m_work + "/bruno.asc";
    m_caioKey = m_work + "/caio.asc";
    for (const auto &[file, user] : {std::pair{brunoKey, kBruno}, std::pair{m_caioKey, kCaio}}) {
        r = tavtest::runGpg(m_partner.path(), {"--armor", "--output", file, "--export", user});
        QVERIFY2(r.code == 0, r.err.constData());
    }
    r = tavtest::runGpg(m_home.path(), {"--import", brunoKey});
    QVERIFY2(r.code == 0, r.err.constData());
    // Certified, so that -es asks nothing.
    r = tavtest::runGpg(m_home.path(),
                        {"--yes", "--quick-sign-key", tavtest::fingerprintOf(m_home.path(), kBruno)});
    QVERIFY2(r.code == 0, r.err.constData());
    r = tavtest::runGpg(m_home.path(), {"--armor", "--output", m_work + "/ana.asc", "--export", kAna});
    QVERIFY2(r.code == 0, r.err.constData());
    r = tavtest::runGpg(m_partner.path(), {"--import", m_work + "/ana.asc"});
    QVERIFY2(r.code == 0, r.err.constData());

    // Big enough for the work to take a while, random so that it is not compressed away.
    m_source.resize(24 << 20);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(m_source.data()), m_source.size() / 4);
    QVERIFY(writeFile(m_work + "/dados.bin", m_source));
    m_message = m_work + "/dados.pgp";
    r = tavtest::runGpg(m_partner.path(),
                        {"--trust-model", "always", "--compress-algo", "none", "-u", kBruno, "-r", kAna, "-o",
                         m_message, "--sign", "--encrypt", m_work + "/dados.bin"});
    QVERIFY2(r.code == 0, r.err.constData());
}

void TestToolKills::cleanupTestCase()
{
    m_home.release();
    m_partner.release();
    m_prefix.reset();
}

QByteArray TestToolKills::runEnded(const QStringList &args, const QByteArray &input, const QString &folder,
                                   Ending ending, int ms)
{
    if (ending == Ending::CloseTerminal || ending == Ending::CtrlC) {
        tavtest::TerminalRun t;
        if (!t.start(tavtest::builtPgp(), args, env(), folder))
            return "not started";
        t.type(input);
        // A clerk presses Ctrl+C at a tool that is there: one typed before the terminal's
        // session has it reaches nobody, and takes the answers typed ahead with it.
        if (ending == Ending::CtrlC)
            t.waitFor("\n");
        QThread::msleep(ulong(ms));
        if (ending == Ending::CtrlC) {
            t.type("\x03");
            // The window stays open on its last words until Enter.
            t.waitFor("Pressione Enter para fechar.");
            t.type("\n");
        } else {
            t.closeTerminal();
        }
        t.finish();
        return t.seen();
    }
    QProcess run;
    run.setProcessEnvironment(env());
    run.setWorkingDirectory(folder);
    // A group of its own: the tool and the gpg it starts can be killed together.
    run.setChildProcessModifier([] { ::setpgid(0, 0); });
    run.start(tavtest::builtPgp(), args);
    if (!run.waitForStarted())
        return "not started";
    run.write(input);
    run.closeWriteChannel();
    if (!run.waitForFinished(ms)) {
        const pid_t pid = pid_t(run.processId());
        ::kill(ending == Ending::KillGroup ? -pid : pid, SIGKILL);
        run.waitForFinished(60000);
    }
    return run.readAllStandardError();
}

int TestToolKills::timeOf(const QStringList &args, const QByteArray &input, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    const tavtest::ProcessRun r = pgp(args, input, folder);
    return r.code == 0 ? int(clock.elapsed()) : -1;
}

QStringList TestToolKills::keysOfHome() const
{
    const tavtest::ProcessRun r = tavtest::runGpg(m_home.path(), {"--with-colons", "--list-keys"});
    if (r.code != 0)
        return {"error", QString::fromUtf8(r.err)};
    QStringList keys;
    bool primary = false;
    for (const QByteArray &line : r.out.split('\n')) {
        if (line.startsWith("pub:"))
            primary = true;
        else if (line.startsWith("fpr:") && primary) {
            keys << QString::fromLatin1(line.split(':').value(9));
            primary = false;
        }
    }
    keys.sort();
    return keys;
}

bool TestToolKills::doraWhole() const
{
    const tavtest::ProcessRun r =
        tavtest::runGpg(m_home.path(), {"--with-colons", "--list-secret-keys", "dora@z.com"});
    bool encrypts = false;
    for (const QByteArray &line : r.out.split('\n')) {
        if (line.startsWith("ssb:") && line.split(':').value(11).contains('e'))
            encrypts = true;
    }
    return r.code == 0 && r.out.startsWith("sec:") && encrypts;
}

bool TestToolKills::gpgOfHomeEnded() const
{
    const QByteArray home = QFile::encodeName(m_home.path());
    for (int i = 0; i < 600; ++i) {
        bool running = false;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile cmdline("/proc/" + pid + "/cmdline");
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> args = cmdline.readAll().split('\0');
            const QByteArray program = args.value(0);
            if (program != "gpg" && !program.endsWith("/gpg"))
                continue;
            // GPGME names the home in gpg's environment, a test in its arguments.
            QFile environment("/proc/" + pid + "/environ");
            const QList<QByteArray> vars = environment.open(QIODevice::ReadOnly)
                                               ? environment.readAll().split('\0')
                                               : QList<QByteArray>();
            if (args.contains(home) || vars.contains("GNUPGHOME=" + home))
                running = true;
        }
        if (!running)
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool TestToolKills::removeDora() const
{
    for (int i = 0; i < 3; ++i) {
        const tavtest::ProcessRun r =
            tavtest::runGpg(m_home.path(), {"--with-colons", "--list-keys", "dora@z.com"});
        QByteArray fingerprint;
        for (const QByteArray &line : r.out.split('\n')) {
            if (line.startsWith("fpr:") && fingerprint.isEmpty())
                fingerprint = line.split(':').value(9);
        }
        if (fingerprint.isEmpty())
            return true;
        tavtest::runGpg(m_home.path(),
                        {"--yes", "--delete-secret-and-public-key", QString::fromLatin1(fingerprint)});
    }
    return false;
}

void TestToolKills::encryptEnded_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("killed with its gpg") << Ending::KillGroup;
    QTest::newRow("killed alone") << Ending::KillTool;
    QTest::newRow("terminal closed") << Ending::CloseTerminal;
    QTest::newRow("Ctrl+C") << Ending::CtrlC;
}

void TestToolKills::encryptEnded()
{
    // An older NAME.pgp the clerk agreed to replace: it stays until the new one is whole.
    QFETCH(Ending, ending);
    const QString folder = m_work + "/cripto";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QByteArray old = "o dados.pgp de ontem";
    const QString target = folder + "/dados.pgp";
    const QStringList args{"-es", m_work + "/dados.bin", kBruno, "-u", kAna, "-o", target, "+force"};
    QVERIFY(writeFile(target, old));
    const int full = timeOf(args, {}, folder);
    QVERIFY2(full > 0, "a whole run first");

    const bool interrupted = ending == Ending::CloseTerminal || ending == Ending::CtrlC;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(writeFile(target, old));
        const int ms = int(m_random.bounded(full + full / 5));
        const QByteArray shown = runEnded(args, {}, folder, ending, ms);
        const QString when = QStringLiteral("after %1 of %2 ms, %3: ").arg(ms).arg(full).arg(seedNote());
        const QByteArray now = readFile(target);
        if (now != old) {
            // Replaced: then whole, and the partner reads the document out of it.
            const tavtest::ProcessRun r =
                tavtest::runGpg(m_partner.path(), {"--decrypt", "--output", "-", target});
            QVERIFY2(r.code == 0 && r.out == m_source, qPrintable(when + "a cut .pgp in place"));
        }
        QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeAll("dados.pgp");
        if (interrupted)
            QVERIFY2(entries.isEmpty(),
                     qPrintable(when + entries.join(", ") + "\n" + QString::fromUtf8(shown)));
        else
            QVERIFY2(entries == leftoversIn(folder), qPrintable(when + entries.join(", ")));
    }
    // What a killed run left goes with the next run once it is old; that run's result is whole.
    QVERIFY(ageLeftovers(folder));
    QVERIFY(writeFile(target, old));
    const tavtest::ProcessRun r = pgp(args, {}, folder);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(leftoversIn(folder), QStringList());
    const tavtest::ProcessRun d = tavtest::runGpg(m_partner.path(), {"--decrypt", "--output", "-", target});
    QVERIFY(d.code == 0 && d.out == m_source);
}

void TestToolKills::decryptEnded_data()
{
    encryptEnded_data();
}

void TestToolKills::decryptEnded()
{
    // A message decrypted into an empty folder, as the decryption window's work folder is.
    QFETCH(Ending, ending);
    const QString folder = m_work + "/trab";
    const QStringList args{"-p", m_message};
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const int full = timeOf(args, {}, folder);
    QVERIFY2(full > 0, "a whole run first");
    QCOMPARE(readFile(folder + "/dados.bin"), m_source);

    const bool interrupted = ending == Ending::CloseTerminal || ending == Ending::CtrlC;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(QFile::remove(folder + "/dados.bin") || !QFile::exists(folder + "/dados.bin"));
        const int ms = int(m_random.bounded(full + full / 5));
        const QByteArray shown = runEnded(args, {}, folder, ending, ms);
        const QString when = QStringLiteral("after %1 of %2 ms, %3: ").arg(ms).arg(full).arg(seedNote());
        // The plain file is there whole, or not at all: never a part of it under its name.
        if (QFile::exists(folder + "/dados.bin"))
            QVERIFY2(readFile(folder + "/dados.bin") == m_source, qPrintable(when + "a cut plain file"));
        QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeAll("dados.bin");
        if (interrupted)
            QVERIFY2(entries.isEmpty(),
                     qPrintable(when + entries.join(", ") + "\n" + QString::fromUtf8(shown)));
        else
            QVERIFY2(entries == leftoversIn(folder), qPrintable(when + entries.join(", ")));
    }
    QVERIFY(ageLeftovers(folder));
    QFile::remove(folder + "/dados.bin");
    const tavtest::ProcessRun r = pgp(args, {}, folder);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(leftoversIn(folder), QStringList());
    QCOMPARE(readFile(folder + "/dados.bin"), m_source);
}

void TestToolKills::keyCommandEnded_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Ending>("ending");
    for (const QString &command : QStringList{"-ka", "-kr", "-kxa", "-kg"}) {
        QTest::addRow("%s killed with its gpg", qPrintable(command)) << command << Ending::KillGroup;
        QTest::addRow("%s killed alone", qPrintable(command)) << command << Ending::KillTool;
        QTest::addRow("%s terminal closed", qPrintable(command)) << command << Ending::CloseTerminal;
        QTest::addRow("%s Ctrl+C", qPrintable(command)) << command << Ending::CtrlC;
    }
}

void TestToolKills::keyCommandEnded()
{
    // Adding Caio's key, removing it, writing Ana's copy, making Dora's pair: the keyring lists
    // the keys before or the keys after (for a new pair, one more, and whole: a secret part and
    // a subkey to receive documents), never fewer, a half-made key or a damaged file; the copy
    // is absent or whole.
    QFETCH(QString, command);
    QFETCH(Ending, ending);
    const QString folder = m_work + "/chaves";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + "/ana";
    const QStringList before = keysOfHome();
    QVERIFY2(!before.contains("error"), qPrintable(before.join("\n")));
    // The state each run starts from, and the command with its answers.
    const auto reset = [&] {
        if (command == "-kr" && !keysOfHome().contains(tavtest::fingerprintOf(m_partner.path(), kCaio)))
            return pgp({"-ka", m_caioKey}, "n\n", folder).code == 0;
        if (command == "-ka" && keysOfHome().contains(tavtest::fingerprintOf(m_partner.path(), kCaio)))
            return tavtest::runGpg(m_home.path(), {"--yes", "--delete-keys",
                                                   tavtest::fingerprintOf(m_partner.path(), kCaio)})
                       .code == 0;
        if (command == "-kg")
            return removeDora();
        QFile::remove(copy + ".asc");
        return true;
    };
    const QStringList args = command == "-ka"   ? QStringList{"-ka", m_caioKey}
                             : command == "-kr" ? QStringList{"-kr", kCaio}
                             : command == "-kg" ? QStringList{"-kg", "1"}
                                                : QStringList{"-kxa", kAna, copy};
    const QByteArray answers = command == "-ka"   ? "n\n"
                               : command == "-kr" ? "s\n"
                               : command == "-kg" ? "Dora Lima\ndora@z.com\nsenha da Dora\nsenha da Dora\n"
                                                  : "";
    QVERIFY(reset());
    const QStringList start = keysOfHome();
    const int full = timeOf(args, answers, folder);
    QVERIFY2(full > 0, "a whole run first");
    const QStringList end = keysOfHome();
    QByteArray wholeCopy = readFile(copy + ".asc");

    for (int i = 0; i < 5; ++i) {
        QVERIFY(reset());
        const int ms = int(m_random.bounded(full + full / 5));
        const QByteArray shown = runEnded(args, answers, folder, ending, ms);
        const QString when = QStringLiteral("after %1 of %2 ms, %3: ").arg(ms).arg(full).arg(seedNote());
        const bool outright = ending == Ending::KillGroup || ending == Ending::KillTool;
        // A gpg its killed tool left at work ends its step first.
        QVERIFY2(gpgOfHomeEnded(), qPrintable(when + "a gpg still running"));
        // pgp's own look at the keyring finds it whole: a gpg killed between the two renames
        // of its keyring left it set aside, and the next command puts it back.
        const tavtest::ProcessRun listed = pgp({"-kv"}, {}, folder);
        QVERIFY2(listed.code == 0, qPrintable(when + QString::fromUtf8(listed.err)));
        QStringList keys = keysOfHome();
        if (command == "-kg") {
            // Interrupted, the run removes what it had made; killed outright, it may leave a
            // primary key without its subkey, which the next -kg clears before it makes the
            // pair again.
            if (!outright && keys != start)
                QVERIFY2(keys.size() == start.size() + 1 && doraWhole(),
                         qPrintable(when + keys.join(", ") + "\n" + QString::fromUtf8(shown)));
            if (!doraWhole()) {
                const tavtest::ProcessRun again = pgp(args, answers, folder);
                QVERIFY2(again.code == 0, qPrintable(when + "again: " + QString::fromUtf8(again.err)));
                keys = keysOfHome();
            }
            if (keys != start)
                QVERIFY2(keys.size() == start.size() + 1 && doraWhole(), qPrintable(when + keys.join(", ")));
        } else {
            QVERIFY2(keys == start || keys == end, qPrintable(when + keys.join(", ")));
        }
        if (QFile::exists(copy + ".asc"))
            QVERIFY2(readFile(copy + ".asc") == wholeCopy, qPrintable(when + "a cut key copy"));
        QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeAll("ana.asc");
        QVERIFY2(entries.isEmpty() || (outright && entries == leftoversIn(folder)),
                 qPrintable(when + entries.join(", ") + "\n" + QString::fromUtf8(shown)));
    }
    // Back as the other cases expect it.
    if (command == "-kg")
        QVERIFY(removeDora());
    if (keysOfHome() != before)
        QVERIFY(tavtest::runGpg(m_home.path(),
                                {"--yes", "--delete-keys", tavtest::fingerprintOf(m_partner.path(), kCaio)})
                    .code == 0);
    QCOMPARE(keysOfHome(), before);
}

QTEST_GUILESS_MAIN(TestToolKills)
#include "tst_toolkills.moc"
