// The ANSI code page of every text file: exact both ways, '?' for what it cannot hold.
#include "platform/paths/cp1252.h"

#include <QStringDecoder>
#include <QTest>

using namespace win;

// Checks the encoder against fixed rows, takes all 256 byte values through both directions, and
// compares the decoder with Qt's own. Qt Test pairs a slot with its _data() twin by name and runs
// it once per row.
class TestCp1252 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encode_data();
    void encode();
    void allBytesRoundTrip();
    void agreesWithSystemCodec();
    void fits_data();
    void fits();
};

void TestCp1252::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Tells encode() how the decoded bytes must compare with the text: equal, or different once a
    // '?' has replaced something.
    QTest::addColumn<bool>("roundTrips");

    // A hex escape takes in every hex digit that follows it; here the 'o' and the spaces end the
    // escapes.
    QTest::newRow("portuguese") << QStringLiteral("ção é õ €") << QByteArray("\xE7\xE3o \xE9 \xF5 \x80")
                                << true;
    QTest::newRow("ascii") << QStringLiteral("Criptografar") << QByteArray("Criptografar") << true;
    // The bytes climb from 0x82 and leave out 0x8D, 0x8F, 0x90 and 0x9D, which the code page does
    // not define; 0x80, the euro, is in the first row.
    QTest::newRow("0x80 block") << QStringLiteral("‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ")
                                << QByteArray(
                                       "\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94"
                                       "\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F")
                                << true;
    // The no-break space is spelled QChar(0xA0) because in the literal it would look like a plain
    // space.
    QTest::newRow("latin-1 upper half") << (QStringLiteral("ÀÿÑñ") + QChar(0xA0) + QStringLiteral("¡¿"))
                                        << QByteArray("\xC0\xFF\xD1\xF1\xA0\xA1\xBF") << true;
    QTest::newRow("outside: greek") << QStringLiteral("aΩb") << QByteArray("a?b") << false;
    QTest::newRow("outside: cyrillic and CJK") << QStringLiteral("Жx中") << QByteArray("?x?") << false;
    // Four UTF-16 units go in and three bytes come out: the two halves of the emoji share one '?'.
    QTest::newRow("outside: surrogate pair is one char")
        << QStringLiteral("a😀b") << QByteArray("a?b") << false;
    QTest::newRow("outside: lone surrogate") << QString(QChar(0xD800)) << QByteArray("?") << false;
    QTest::newRow("empty") << QString() << QByteArray() << true;
}

void TestCp1252::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, roundTrips);
    QCOMPARE(toCp1252(text), bytes);
    if (roundTrips)
        QCOMPARE(fromCp1252(bytes), text);
    else
        QVERIFY(fromCp1252(bytes) != text);
}

void TestCp1252::allBytesRoundTrip()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = fromCp1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(toCp1252(text), all);
    QVERIFY(fitsCp1252(text));
    // Every byte is a character of its own: no two bytes decode alike.
    QCOMPARE(QSet<QChar>(text.cbegin(), text.cend()).size(), 256);
}

void TestCp1252::agreesWithSystemCodec()
{
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        QSKIP("this Qt has no windows-1252 codec to compare with");
    for (int i = 0; i < 256; ++i) {
        // The five bytes the code page leaves undefined are ours to map; the rest must agree.
        if (i == 0x81 || i == 0x8D || i == 0x8F || i == 0x90 || i == 0x9D)
            continue;
        const char byte = char(i);
        // Bytes are decoded one at a time, so a mismatch points to a single value.
        const QString theirs = decoder.decode(QByteArrayView(&byte, 1));
        QCOMPARE(fromCp1252(QByteArrayView(&byte, 1)), theirs);
    }
}

void TestCp1252::fits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("euro") << QStringLiteral("€ 10,00") << true;
    QTest::newRow("accents") << QStringLiteral("Não há") << true;
    // The omega is a single UTF-16 unit and the emoji a surrogate pair, so both shapes of misfit
    // are covered.
    QTest::newRow("omega") << QStringLiteral("Ω") << false;
    QTest::newRow("emoji") << QStringLiteral("😀") << false;
}

void TestCp1252::fits()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(fitsCp1252(text), expected);
}

QTEST_GUILESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"
