// The pure parts of the listing cache: the entry file's format and its checks, the moment an
// entry goes stale, and the files a GnuPG configuration makes the listing depend on.
//
// The tables are literals through and through; this file lets them become QStrings.
#undef QT_NO_CAST_FROM_ASCII
#include "pgp/gnupg/listingcache.h"

#include <QTest>

#include <limits>

using namespace pgpcmd;

namespace {

// The entry shared by the round trip and the damage table. Its key holds tabs and newlines and its
// listing holds backslashes and CRLF, so the format has to carry such bytes unchanged. Both times
// are nanoseconds, with validUntil 9.876543211 s after madeAt.
ListingEntry sampleEntry()
{
    ListingEntry e;
    e.key = "command\t2d6b76\nfile\t2f68\nabsent\t2\n";
    e.madeAt = 1797459384123456789;
    e.validUntil = 1797459394000000000;
    e.listing = "Key ring: 'C:\\TAVELIN\\pubring.pgp'\r\n0 matching keys found.\r\n";
    return e;
}

} // namespace

class TestPgpListCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryRoundTrip();
    void damagedEntry_data();
    void damagedEntry();
    void earliestAfter_data();
    void earliestAfter();
    void configuredFiles_data();
    void configuredFiles();
};

void TestPgpListCache::entryRoundTrip()
{
    const ListingEntry e = sampleEntry();
    const std::optional<ListingEntry> back = decodeEntry(encodeEntry(e));
    // QVERIFY leaves the test when decoding fails, so the dereferences below never touch an empty
    // optional.
    QVERIFY(back);
    QCOMPARE(back->key, e.key);
    QCOMPARE(back->madeAt, e.madeAt);
    QCOMPARE(back->validUntil, e.validUntil);
    QCOMPARE(back->listing, e.listing);

    // An entry with nothing set must decode as well. Empty fields are not damage.
    ListingEntry empty;
    QVERIFY(decodeEntry(encodeEntry(empty)));
}

void TestPgpListCache::damagedEntry_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = encodeEntry(sampleEntry());
    QTest::newRow("empty") << QByteArray();
    // The key's length starts at offset 22, so this row ends just before it.
    QTest::newRow("magic alone") << good.left(22);
    QTest::newRow("cut short by one byte") << good.chopped(1);
    QTest::newRow("a byte more") << good + 'x';
    // A flipped bit leaves the file's size as it was, so a size check alone would accept these
    // rows. The last two offsets count from the end and follow the sample's length. The int casts
    // give the braced list one element type, which its deduction needs.
    for (qsizetype at : {0, 25, 40, 100, int(good.size()) - 40, int(good.size()) - 1}) {
        QByteArray flipped = good;
        flipped[at] = char(flipped[at] ^ 0x01);
        QTest::addRow("bit flipped at %lld", static_cast<long long>(at)) << flipped;
    }
    QByteArray longKey = good;
    // A reader that believed this length would run past the end of the buffer, so it must be
    // compared with the bytes left first.
    longKey[22] = char(0xff); // the key's length beyond the file
    QTest::newRow("key length beyond the file") << longKey;
}

void TestPgpListCache::damagedEntry()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!decodeEntry(bytes));
}

// The times are whole seconds, while now and until are nanoseconds; s converts between them. The
// largest qint64 stands for an entry that no date makes stale.
void TestPgpListCache::earliestAfter_data()
{
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("until");
    const qint64 never = std::numeric_limits<qint64>::max();
    const qint64 s = 1000000000;
    QTest::newRow("nothing") << QList<qint64>{} << 100 * s << never;
    // A 0 means no date at all, and 50 s is already behind now at 100 s, so nothing is left to
    // wait for.
    QTest::newRow("no expiry, created before") << QList<qint64>{0, 50, 0} << 100 * s << never;
    QTest::newRow("the earliest of two to come") << QList<qint64>{300, 200, 50} << 100 * s << 200 * s;
    QTest::newRow("ending within the current second has not ended yet")
        << QList<qint64>{101} << 100 * s + s / 2 << 101 * s;
    // Now is 100.5 s, so 100 s has passed and is skipped, while 101 s in the row above still lies
    // ahead.
    QTest::newRow("ended at the current second") << QList<qint64>{100} << 100 * s + s / 2 << never;
    // About 9.2e17 seconds times 1e9 would overflow a qint64. The result must be never, not a
    // wrapped value that could lie in the past.
    QTest::newRow("beyond what ns count") << QList<qint64>{never / 10} << 100 * s << never;
}

void TestPgpListCache::earliestAfter()
{
    QFETCH(QList<qint64>, times);
    QFETCH(qint64, now);
    QFETCH(qint64, until);
    // The qualified name is needed because this slot has the same name and hides the free
    // function.
    QCOMPARE(pgpcmd::earliestAfter(std::vector<qint64>(times.cbegin(), times.cend()), now), until);
}

void TestPgpListCache::configuredFiles_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("cacheable");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("as pgp writes it") << QByteArray("no-default-keyring\nkeyring gnupg-ring:pubring.pgp\n")
                                      << true << QStringList{"/h/pubring.pgp"};
    // The result is an empty list, not a refusal: the listing may be cached and the configuration
    // adds no file to watch.
    QTest::newRow("comments and options that name no file")
        << QByteArray("# keyring x.gpg\n\nkeyserver hkps://x\narmor\n") << true << QStringList{};
    // Leading dashes, '=' and extra spaces are accepted, a type prefix is dropped, bare names go
    // under the home /h and an absolute path stays as it is. The files come back in the order of
    // the lines.
    QTest::newRow("every form of a keyring")
        << QByteArray("keyring a.gpg\n  primary-keyring   gnupg-kbx:b.kbx\n--keyring=/abs/c.gpg\n"
                      "trustdb-name outra.gpg\n")
        << true << QStringList{"/h/a.gpg", "/h/b.kbx", "/abs/c.gpg", "/h/outra.gpg"};
    QTest::newRow("another home") << QByteArray("homedir /outro\n") << false << QStringList{};
    // The keys then come from a daemon, so watching keyring files would not show a change.
    QTest::newRow("the keybox daemon") << QByteArray("use-keyboxd\n") << false << QStringList{};
    QTest::newRow("a path from the current folder")
        << QByteArray("keyring sub/a.gpg\n") << false << QStringList{};
    QTest::newRow("a path from the user's home") << QByteArray("keyring ~/a.gpg\n") << false << QStringList{};
    QTest::newRow("a quoted name") << QByteArray("keyring \"a b.gpg\"\n") << false << QStringList{};
    QTest::newRow("a keyring without a name") << QByteArray("keyring\n") << false << QStringList{};
    // gpg takes one type off the front; the rest is the file's name, ':' and all.
    QTest::newRow("a name that begins like a type")
        << QByteArray("keyring gnupg-ring:gnupg-kbx:x.pgp\n") << true << QStringList{"/h/gnupg-kbx:x.pgp"};
    QTest::newRow("the trust database takes no type")
        << QByteArray("trustdb-name gnupg-ring:t.db\n") << true << QStringList{"/h/gnupg-ring:t.db"};
    QTest::newRow("a type without a name") << QByteArray("keyring gnupg-ring:\n") << false << QStringList{};
    QTest::newRow("a ':' gpg refuses") << QByteArray("keyring x:y.gpg\n") << false << QStringList{};
    // Decoded, a Latin-1 byte becomes U+FFFD, and the path watched would be another.
    QTest::newRow("a name that is not UTF-8")
        << QByteArray("keyring /abs/chaves-\xe9.pgp\n") << false << QStringList{};
    QTest::newRow("a bare name that is not UTF-8")
        << QByteArray("keyring \xe9.pgp\n") << false << QStringList{};
}

void TestPgpListCache::configuredFiles()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, cacheable);
    QFETCH(QStringList, files);
    const std::optional<std::vector<QString>> got = pgpcmd::configuredFiles(config, "/h");
    // No value means the listing must not be cached. The list is compared just for the accepted
    // configurations.
    QCOMPARE(got.has_value(), cacheable);
    if (got)
        QCOMPARE(QStringList(got->cbegin(), got->cend()), files);
}

QTEST_GUILESS_MAIN(TestPgpListCache)
#include "tst_pgplistcache.moc"
