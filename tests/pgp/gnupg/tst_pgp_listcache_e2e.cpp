// The listing cache of the pgp command against real GnuPG: after a listing, every change of
// what the view depends on must show in the next listing. A kept entry is replaced by a marked
// one first, and the test checks that the marked entry is what an unchanged home lists: after
// the change, a listing that still shows the mark would be showing a view GnuPG no longer has,
// even where the change leaves the view's text the same. The agents started are stopped.
//
// Arguments and expectations are literals throughout; this file lets them become QStrings.
#undef QT_NO_CAST_FROM_ASCII
#include "pgp/gnupg/listingcache.h"
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/runprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Result = tavtest::ProcessRun;

const QString kAna = "Ana Souza <ana@x.com.br>";
const QString kBruno = "Bruno Lima <bruno@y.com>";
const QString kCaio = "Caio Prado <caio@x.com.br>";
const QByteArray kMark = "LISTAGEM MARCADA\r\n";
const QByteArray kGpgConf = "no-default-keyring\nkeyring gnupg-ring:pubring.pgp\n";

// File systems keep change times to a second or two: the command keeps no listing of a home
// changed more recently than that, so a home is left to settle before it is listed.
void settle()
{
    QThread::msleep(2200);
}

using tavtest::readFile;

// The files a test writes in a home are private, as GnuPG and the command keep theirs.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    return tavtest::writeFile(path, bytes, QFile::ReadOwner | QFile::WriteOwner);
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QString cacheFile(const QString &home, const QStringList &args)
{
    return home + (args.value(0) == "-kvs" ? "/.pgp-listing-kvs" : "/.pgp-listing-kv");
}

enum class Change
{
    AddKey,        // pgp -ka
    RemoveKey,     // pgp -kr
    SameSizeCopy,  // the keyring replaced by a copy with its size and modification time
    TouchTrustDb,  // the trust database's times changed
    EditGpgConf,   // a second keyring named in gpg.conf
    AddCommonConf, // a common.conf appears
    AddSecretKey,  // a secret part imported for a key already in the keyring
    OtherTimeZone, // TZ differs
    OtherFilter,   // another user ID argument
    OtherCommand,  // -kvs after -kv
};

struct Case
{
    const char *name;
    Change change;
    QStringList first; // the listing made and marked
    QStringList then;  // the listing after the change
};

const QList<Case> &cases()
{
    static const QList<Case> all = {
        {"key added with -ka", Change::AddKey, {"-kv"}, {"-kv"}},
        {"key removed with -kr", Change::RemoveKey, {"-kv"}, {"-kv"}},
        {"keyring replaced by a copy of the same size and time", Change::SameSizeCopy, {"-kv"}, {"-kv"}},
        {"trust database touched", Change::TouchTrustDb, {"-kv"}, {"-kv"}},
        {"gpg.conf names another keyring", Change::EditGpgConf, {"-kv"}, {"-kv"}},
        {"common.conf appears", Change::AddCommonConf, {"-kv"}, {"-kv"}},
        {"secret part imported", Change::AddSecretKey, {"-kvs"}, {"-kvs"}},
        {"time zone changed", Change::OtherTimeZone, {"-kv"}, {"-kv"}},
        {"filter changed", Change::OtherFilter, {"-kv"}, {"-kv", "Ana"}},
        {"secret listing after the public one", Change::OtherCommand, {"-kv"}, {"-kvs"}},
    };
    return all;
}

} // namespace

class TestPgpListingCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void change_data();
    void change();
    void keyExpires();
    void damagedCache_data();
    void damagedCache();
    void keyringSpelling_data();
    void keyringSpelling();

private:
    Result pgp(const QString &home, const QStringList &args, const QByteArray &input = {},
               const QByteArray &tz = "-3");
    // A home holding Ana's key pair and Caio's public key, in pubring.pgp as pgp keeps it.
    void makeHome(tavtest::GnuPGHome &home, const char *tag);
    // Lists, replaces the kept entry by a marked one, and checks that the mark is listed.
    void listAndMark(const QString &home, const QStringList &args);
    // What the home lists with no entry kept.
    QByteArray freshListing(const QString &home, const QStringList &args, const QByteArray &tz);
    void applyChange(const QString &home, Change change);

    QTemporaryDir m_work;
    tavtest::GnuPGHome m_source; // where the keys are made, once
    std::map<QString, std::unique_ptr<tavtest::GnuPGHome>> m_homes;
    tavtest::GnuPGHome m_damageHome;
};

Result TestPgpListingCache::pgp(const QString &home, const QStringList &args, const QByteArray &input,
                                const QByteArray &tz)
{
    QProcessEnvironment zone;
    zone.insert("TZ", QString::fromLatin1(tz));
    // No drive map: the "Key ring:" line shows the host path.
    return tavtest::runPgp(tavtest::pgpEnvironment(home, m_work.path() + "/sem-prefixo", zone), args, input,
                           m_work.path());
}

void TestPgpListingCache::makeHome(tavtest::GnuPGHome &home, const char *tag)
{
    QVERIFY(home.make(tag));
    QVERIFY(writeAll(home.path() + "/gpg.conf", kGpgConf));
    for (const char *file : {"ana-secret.gpg", "caio.gpg"}) {
        const Result r = tavtest::runGpg(home.path(), {"--import", m_work.path() + "/" + file});
        QVERIFY2(r.code == 0, r.err.constData());
    }
    QVERIFY(QFileInfo(home.path() + "/pubring.pgp").size() > 0);
}

void TestPgpListingCache::initTestCase()
{
    QVERIFY2(QFileInfo(tavtest::builtPgp()).isExecutable(), qPrintable(tavtest::builtPgp()));
    if (QStandardPaths::findExecutable("gpg").isEmpty())
        QSKIP("GnuPG (gpg) is not installed");
    QVERIFY(m_work.isValid());

    QVERIFY(m_source.make("lcs"));
    for (const QString &uid : {kAna, kBruno, kCaio}) {
        const Result r =
            tavtest::runGpg(m_source.path(), {"--quick-gen-key", uid, "ed25519", "sign", "never"});
        QVERIFY2(r.code == 0, r.err.constData());
    }
    const QList<std::pair<const char *, QStringList>> exports = {
        {"ana-secret.gpg", {"--export-secret-keys", "=" + kAna}},
        {"caio.gpg", {"--export", "=" + kCaio}},
        {"caio-secret.gpg", {"--export-secret-keys", "=" + kCaio}},
        {"bruno.asc", {"--armor", "--export", "=" + kBruno}},
        {"bruno.gpg", {"--export", "=" + kBruno}},
    };
    for (const auto &[file, args] : exports) {
        const Result r = tavtest::runGpg(m_source.path(),
                                         QStringList{"--output", m_work.path() + "/" + file} + args, "\n");
        QVERIFY2(r.code == 0 && QFileInfo(m_work.path() + "/" + file).size() > 0, r.err.constData());
    }
    m_source.release();

    int n = 0;
    for (const Case &c : cases()) {
        auto home = std::make_unique<tavtest::GnuPGHome>();
        makeHome(*home, QByteArray("lc" + QByteArray::number(n++)).constData());
        m_homes[c.name] = std::move(home);
    }
    makeHome(m_damageHome, "lcd");
    settle();
}

void TestPgpListingCache::cleanupTestCase()
{
    m_homes.clear();
    m_damageHome.release();
}

void TestPgpListingCache::listAndMark(const QString &home, const QStringList &args)
{
    const Result first = pgp(home, args);
    QVERIFY2(first.code == 0, first.err.constData());
    const QString file = cacheFile(home, args);
    const std::optional<pgpcmd::ListingEntry> entry = pgpcmd::decodeEntry(readFile(file));
    QVERIFY2(entry, "no listing was kept");
    QCOMPARE(entry->listing, first.out);
    QCOMPARE(modeOf(file), 0600);

    pgpcmd::ListingEntry marked = *entry;
    marked.listing = kMark;
    QVERIFY(writeAll(file, pgpcmd::encodeEntry(marked)));
    const Result again = pgp(home, args);
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out, kMark);
}

QByteArray TestPgpListingCache::freshListing(const QString &home, const QStringList &args,
                                             const QByteArray &tz)
{
    QFile::remove(home + "/.pgp-listing-kv");
    QFile::remove(home + "/.pgp-listing-kvs");
    const Result r = pgp(home, args, {}, tz);
    return r.code == 0 ? r.out : QByteArray("falhou: " + r.err);
}

void TestPgpListingCache::applyChange(const QString &home, Change change)
{
    switch (change) {
    case Change::AddKey: {
        const Result r = pgp(home, {"-ka", m_work.path() + "/bruno.asc"}, "n\n");
        QVERIFY2((r.out + r.err).contains("1 nova(s)"), (r.out + r.err).constData());
        break;
    }
    case Change::RemoveKey: {
        const Result r = pgp(home, {"-kr", kCaio}, "s\n");
        QVERIFY2(r.code == 0, (r.out + r.err).constData());
        break;
    }
    case Change::SameSizeCopy: {
        const QString ring = home + "/pubring.pgp";
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(ring).constData(), &before), 0);
        QVERIFY(QFile::copy(ring, ring + ".copia"));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(ring + ".copia").constData(), times, 0), 0);
        QCOMPARE(
            ::rename(QFile::encodeName(ring + ".copia").constData(), QFile::encodeName(ring).constData()), 0);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(ring).constData(), &after), 0);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QVERIFY(after.st_ino != before.st_ino);
        break;
    }
    case Change::TouchTrustDb:
        QVERIFY(QFileInfo::exists(home + "/trustdb.gpg"));
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(home + "/trustdb.gpg").constData(), nullptr, 0), 0);
        break;
    case Change::EditGpgConf: {
        const Result r =
            tavtest::runGpg(home, {"--no-options", "--no-default-keyring", "--keyring",
                                   "gnupg-ring:outro.pgp", "--import", m_work.path() + "/bruno.gpg"});
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(writeAll(home + "/gpg.conf", kGpgConf + "keyring gnupg-ring:outro.pgp\n"));
        break;
    }
    case Change::AddCommonConf:
        QVERIFY(writeAll(home + "/common.conf", "# nada a mudar\n"));
        break;
    case Change::AddSecretKey: {
        const QByteArray ring = readFile(home + "/pubring.pgp");
        const Result r = tavtest::runGpg(home, {"--import", m_work.path() + "/caio-secret.gpg"});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(readFile(home + "/pubring.pgp"), ring);
        break;
    }
    case Change::OtherTimeZone:
    case Change::OtherFilter:
    case Change::OtherCommand:
        break; // the next listing asks differently
    }
}

void TestPgpListingCache::change_data()
{
    QTest::addColumn<int>("index");
    for (qsizetype i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << int(i);
}

void TestPgpListingCache::change()
{
    QFETCH(int, index);
    const Case &c = cases()[index];
    const QString home = m_homes[c.name]->path();
    listAndMark(home, c.first);
    if (QTest::currentTestFailed())
        return;
    applyChange(home, c.change);
    if (QTest::currentTestFailed())
        return;
    const QByteArray tz = c.change == Change::OtherTimeZone ? "-2" : "-3";
    const Result after = pgp(home, c.then, {}, tz);
    QVERIFY2(after.code == 0, after.err.constData());
    QVERIFY2(after.out != kMark, "the kept listing outlived the change");
    QCOMPARE(after.out, freshListing(home, c.then, tz));
}

void TestPgpListingCache::keyExpires()
{
    tavtest::GnuPGHome h;
    makeHome(h, "lce");
    const Result made =
        tavtest::runGpg(h.path(), {"--quick-gen-key", "Efemera <e@x.com>", "ed25519", "sign", "seconds=10"});
    QVERIFY2(made.code == 0, made.err.constData());
    qint64 expiry = 0;
    for (const QByteArray &line :
         tavtest::runGpg(h.path(), {"--with-colons", "--list-keys", "e@x.com"}).out.split('\n')) {
        if (line.startsWith("pub:"))
            expiry = line.split(':').value(6).toLongLong();
    }
    QVERIFY(expiry > 0);
    settle();
    listAndMark(h.path(), {"-kv"});
    if (QTest::currentTestFailed())
        return;
    // Nothing changes but the clock.
    while (QDateTime::currentSecsSinceEpoch() <= expiry)
        QThread::msleep(200);
    const Result after = pgp(h.path(), {"-kv"});
    QCOMPARE(after.code, 0);
    QVERIFY2(after.out != kMark, "the kept listing outlived a key's expiry");
    QCOMPARE(after.out, freshListing(h.path(), {"-kv"}, "-3"));
}

void TestPgpListingCache::damagedCache_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short") << "cut";
    QTest::newRow("a byte changed") << "byte";
    QTest::newRow("not an entry") << "garbage";
    QTest::newRow("readable by others") << "mode";
    QTest::newRow("a link to an entry") << "link";
    if (::geteuid() == 0)
        QTest::newRow("another user's file") << "owner";
}

void TestPgpListingCache::damagedCache()
{
    QFETCH(QString, damage);
    const QString home = m_damageHome.path();
    const QString file = cacheFile(home, {"-kv"});
    QFile::remove(file); // what an earlier row left
    listAndMark(home, {"-kv"});
    if (QTest::currentTestFailed())
        return;
    const QByteArray marked = readFile(file);
    if (damage == "cut") {
        QVERIFY(writeAll(file, marked.left(marked.size() - 1)));
    } else if (damage == "byte") {
        QByteArray changed = marked;
        changed[changed.indexOf(kMark)] = 'X';
        QVERIFY(writeAll(file, changed));
    } else if (damage == "garbage") {
        QVERIFY(writeAll(file, "lixo\n"));
    } else if (damage == "mode") {
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0604), 0);
    } else if (damage == "link") {
        QVERIFY(QFile::rename(file, m_work.path() + "/entrada"));
        QVERIFY(QFile::link(m_work.path() + "/entrada", file));
    } else if (damage == "owner") {
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    }
    const Result after = pgp(home, {"-kv"});
    QCOMPARE(after.code, 0);
    QVERIFY2(after.out != kMark && !after.out.contains("MARCADA"), "a damaged or foreign entry was trusted");
    // Rewritten: a file of ours again, holding the listing just shown.
    const QFileInfo info(file);
    QVERIFY(!info.isSymLink());
    QCOMPARE(info.ownerId(), ::geteuid());
    QCOMPARE(modeOf(file), 0600);
    const std::optional<pgpcmd::ListingEntry> entry = pgpcmd::decodeEntry(readFile(file));
    QVERIFY(entry);
    QCOMPARE(entry->listing, after.out);
    QCOMPARE(after.out, freshListing(home, {"-kv"}, "-3"));
}

void TestPgpListingCache::keyringSpelling_data()
{
    // How gpg.conf names a second keyring, its file's name in the home as bytes, and whether a
    // listing may be kept.
    QTest::addColumn<QByteArray>("spelling");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("kept");
    // gpg takes off one type: the file is "gnupg-kbx:x.pgp".
    QTest::newRow("a name that begins like a type")
        << QByteArray("gnupg-ring:gnupg-kbx:x.pgp") << QByteArray("gnupg-kbx:x.pgp") << true;
    // Decoded as UTF-8 the byte would be U+FFFD, and another path watched.
    QTest::newRow("a Latin-1 byte in the name")
        << QByteArray("gnupg-ring:chaves-\xe9.pgp") << QByteArray("chaves-\xe9.pgp") << false;
}

void TestPgpListingCache::keyringSpelling()
{
    // A key added behind the command's back, to a keyring gpg.conf names, shows in the next
    // listing.
    QFETCH(QByteArray, spelling);
    QFETCH(QByteArray, file);
    QFETCH(bool, kept);
    tavtest::GnuPGHome h;
    makeHome(h, "lck");
    QVERIFY(writeAll(h.path() + "/gpg.conf", kGpgConf + "keyring " + spelling + "\n"));
    const QByteArray ring = QFile::encodeName(h.path()) + "/" + file;
    auto writeRing = [&](const QByteArray &bytes) {
        const int fd = ::open(ring.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && written;
    };
    QVERIFY(writeRing({}));
    settle();

    const Result first = pgp(h.path(), {"-kv"});
    QVERIFY2(first.code == 0, first.err.constData());
    QVERIFY(!first.out.contains(kBruno.toUtf8()));
    QCOMPARE(QFileInfo::exists(cacheFile(h.path(), {"-kv"})), kept);
    if (kept) {
        listAndMark(h.path(), {"-kv"});
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(writeRing(readFile(m_work.path() + "/bruno.gpg")));
    const Result after = pgp(h.path(), {"-kv"});
    QVERIFY2(after.code == 0, after.err.constData());
    QVERIFY2(after.out != kMark, "the kept listing outlived the change");
    QVERIFY2(after.out.contains(kBruno.toUtf8()), after.out.constData());
    QCOMPARE(after.out, freshListing(h.path(), {"-kv"}, "-3"));
}

QTEST_GUILESS_MAIN(TestPgpListingCache)
#include "tst_pgp_listcache_e2e.moc"
