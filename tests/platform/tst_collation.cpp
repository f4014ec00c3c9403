// The order names are listed in: Portuguese text without regard to case, ties broken by code
// point. Names of plain ASCII are ordered without the collator; that order must be the
// collator's own, which this test checks against a collator made here.
#include "platform/paths/collation.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The order as the collator alone gives it: what compareNames promises.
struct Reference
{
    QCollator collator{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    Reference() { collator.setCaseSensitivity(Qt::CaseInsensitive); }
    int compare(const QString &a, const QString &b) const
    {
        const int order = collator.compare(a, b);
        return order != 0 ? order : a.compare(b);
    }
    bool less(const QString &a, const QString &b) const { return compare(a, b) < 0; }
};

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Every name of one or two printable ASCII characters, and longer random ones built mostly of
// the characters file names are made of, with a few of the rest.
QStringList asciiNames()
{
    QStringList names;
    for (char16_t a = 0x20; a < 0x7f; ++a) {
        names.append(QString(QChar(a)));
        for (char16_t b = 0x20; b < 0x7f; ++b)
            names.append(QString(QChar(a)) + QChar(b));
    }
    QRandomGenerator random(20261216);
    const QString common = u"aAbBcCxXyYzZ09._- "_s;
    for (int i = 0; i < 4000; ++i) {
        QString name;
        const int length = random.bounded(3, 10);
        for (int k = 0; k < length; ++k) {
            name += random.bounded(4) == 0 ? QChar(char16_t(random.bounded(0x20, 0x7f)))
                                           : common.at(random.bounded(common.size()));
        }
        names.append(name);
    }
    return names;
}

} // namespace

class TestCollation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First: the collator of the unit under test is made once per process.
    void asciiNamesNeedNoCollator();
    void asciiOrderIsTheCollators();
    void mixedNamesAsTheCollator_data();
    void mixedNamesAsTheCollator();
};

void TestCollation::asciiNamesNeedNoCollator()
{
    QStringList names{u"tavelin"_s, u"Windows"_s, u"users"_s, u"ProgramData"_s, u"_temp"_s};
    win::sortNames(names);
    QCOMPARE(names, (QStringList{u"_temp"_s, u"ProgramData"_s, u"tavelin"_s, u"users"_s, u"Windows"_s}));
    QVERIFY(win::compareNames(u"trab"_s, u"TAVELIN"_s) > 0);
    QStringList one{u"Água"_s};
    win::sortNames(one); // one name has no order to find
    QVERIFY(!win::collatorMade());

    QStringList accented{u"Zé"_s, u"Álvaro"_s};
    win::sortNames(accented);
    QCOMPARE(accented, (QStringList{u"Álvaro"_s, u"Zé"_s}));
    QVERIFY(win::collatorMade());
}

void TestCollation::asciiOrderIsTheCollators()
{
    const Reference reference;
    QStringList expected = asciiNames();
    std::sort(expected.begin(), expected.end(),
              [&reference](const QString &a, const QString &b) { return reference.less(a, b); });
    QStringList sorted = asciiNames();
    win::sortNames(sorted);
    QCOMPARE(sorted, expected);
    // Neighbours in that order, and each name against a fixed set of others, pair by pair.
    for (qsizetype i = 1; i < expected.size(); ++i)
        QCOMPARE(sign(win::compareNames(expected[i - 1], expected[i])),
                 sign(reference.compare(expected[i - 1], expected[i])));
    const QStringList probes{u"a"_s,   u"A"_s,  u"a b"_s, u"a_b"_s, u"a-b"_s,
                             u"a.b"_s, u"ab"_s, u"a0"_s,  u"~"_s};
    for (const QString &probe : probes) {
        for (const QString &name : expected)
            QCOMPARE(sign(win::compareNames(probe, name)), sign(reference.compare(probe, name)));
    }
}

void TestCollation::mixedNamesAsTheCollator_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("accents among ASCII")
        << QStringList{u"Zé"_s, u"avião"_s, u"Bruno"_s, u"Álvaro"_s, u"azul"_s, u"Élcio"_s, u"AVIAO"_s};
    QTest::newRow("case ties") << QStringList{u"b"_s, u"B"_s, u"á"_s, u"a"_s, u"A"_s, u"Á"_s};
    QTest::newRow("control characters")
        << QStringList{u"a\tb"_s, u"ab"_s, u"a"_s + QChar(1) + u"b"_s, u"a b"_s};
    QTest::newRow("beyond Latin") << QStringList{u"ω"_s, u"z"_s, u"€uro"_s, u"$"_s};
}

void TestCollation::mixedNamesAsTheCollator()
{
    QFETCH(QStringList, names);
    const Reference reference;
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(),
              [&reference](const QString &a, const QString &b) { return reference.less(a, b); });
    win::sortNames(names);
    QCOMPARE(names, expected);
    for (const QString &a : expected) {
        for (const QString &b : expected)
            QCOMPARE(sign(win::compareNames(a, b)), sign(reference.compare(a, b)));
    }
}

QTEST_GUILESS_MAIN(TestCollation)
#include "tst_collation.moc"
