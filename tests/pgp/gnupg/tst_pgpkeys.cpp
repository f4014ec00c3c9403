// The key choice of the pgp command's GnuPG room that needs no GnuPG: which queries gpg's own
// search may answer.
#include "pgp/gnupg/keys.h"

#include <QTest>

class TestPgpKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gpgSearchFindsAll_data();
    void gpgSearchFindsAll();
};

// -es lists only what gpg finds for the two user IDs; that must hold every key matchKey would
// take, or a key would be missed (or two keys of one name seen as one).
void TestPgpKeys::gpgSearchFindsAll_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("user ID") << QStringLiteral("Ana Souza <ana@x.com.br>") << true;
    QTest::newRow("name part") << QStringLiteral("ana") << true;
    QTest::newRow("key ID") << QStringLiteral("0x1A2B3C4D") << false;
    QTest::newRow("bare hex") << QStringLiteral("1A2B3C4D") << false;
    QTest::newRow("spaced hex") << QStringLiteral("1A2B 3C4D") << false;
    QTest::newRow("accent") << QStringLiteral("João <j@x.com>") << false;
    QTest::newRow("listed ?") << QStringLiteral("Jo?o") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    QTest::newRow("gpg's = prefix") << QStringLiteral("=Ana <ana@x.com.br>") << false;
    QTest::newRow("gpg's < prefix") << QStringLiteral("<ana@x.com.br>") << false;
    QTest::newRow("gpg's @ prefix") << QStringLiteral("@x.com.br") << false;
    QTest::newRow("leading space") << QStringLiteral(" Ana") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPgpKeys::gpgSearchFindsAll()
{
    QFETCH(QString, query);
    QFETCH(bool, trusted);
    QCOMPARE(pgpcmd::gpgSearchFindsAll(query), trusted);
}

QTEST_GUILESS_MAIN(TestPgpKeys)
#include "tst_pgpkeys.moc"
