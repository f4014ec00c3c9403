// DOS wildcard semantics, as the directory search and the file lists apply them.
#include "platform/paths/wildcard.h"

#include <QTest>

using namespace win;

// One table of names, patterns and expected answers is run through two ways of matching: the
// function wildcardMatch and a PatternSet built from the same text. Both test methods fetch the
// same three columns, so the two ways cannot drift apart without a row failing. The rows go in
// groups: the wildcards themselves, the optional ending, letter case, lists, and characters with
// no special meaning.
class TestWildcard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void match_data();
    void match();
    // Calling match_data() instead of listing rows here means that a row added there tests the set
    // as well.
    void patternSetAgreesWithFunction_data() { match_data(); }
    void patternSetAgreesWithFunction();
};

namespace {
// A long list of plain extensions, used by the rows below for items near its middle and at its
// very end.
const QString kPlain = QStringLiteral(
    "*.doc;*.txt;*.tex;*.bat;*.xlc;*.html;*.htm;*.dot;*.ini;*.prg;*.rtf;*.mws;*.eml;*.msg;*.log;*.wri");
}

void TestWildcard::match_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");

    // '*' and '?'
    QTest::newRow("star all") << "carta.doc"
                              << "*" << true;
    QTest::newRow("star dot star") << "carta.doc"
                                   << "*.*" << true;
    // The dot of a final ".*" is not required of the name, so "*.*" takes every name as "*" does.
    QTest::newRow("star dot star, no dot") << "LEIAME"
                                           << "*.*" << true;
    QTest::newRow("star ext") << "carta.doc"
                              << "*.doc" << true;
    QTest::newRow("star ext, other ext") << "carta.docx"
                                         << "*.doc" << false;
    // The pattern has to reach the end of the name: ".doc" inside "carta.doc.pgp" is not enough.
    QTest::newRow("star ext, prefix") << "carta.doc.pgp"
                                      << "*.doc" << false;
    QTest::newRow("star inside ext") << "chave.asc.txt"
                                     << "*.asc*" << true;
    // A star may stand for no characters at all, here the one after ".asc".
    QTest::newRow("star inside ext, bare") << "chave.asc"
                                           << "*.asc*" << true;
    QTest::newRow("star inside ext, none") << "chave.pgp"
                                           << "*.asc*" << false;
    QTest::newRow("question one char") << "ab.txt"
                                       << "a?.txt" << true;
    // A question mark, unlike a star, needs a character: after "a" the next one is the dot, and
    // then ".txt" has nothing left to match.
    QTest::newRow("question needs a char") << "a.txt"
                                           << "a?.txt" << false;
    QTest::newRow("star in middle") << "cnh123.pgp"
                                    << "cnh*.*" << true;
    QTest::newRow("star in middle, other start") << "xcnh.pgp"
                                                 << "cnh*.*" << false;
    // The first star takes "X" up to "b", the second takes the next "X", and "c.log" ends the
    // name.
    QTest::newRow("backtracking") << "aXbXc.log"
                                  << "a*b*c.log" << true;
    // As above up to the second star, but the name then holds no "c", so no choice for either star
    // helps.
    QTest::newRow("backtracking fails") << "aXbXd.log"
                                        << "a*b*c.log" << false;
    QTest::newRow("exact name") << "diretori"
                                << "diretori" << true;
    QTest::newRow("exact, longer name") << "diretori2"
                                        << "diretori" << false;

    // "B.*" also names "B"
    QTest::newRow("name dot star, bare name") << "B"
                                              << "B.*" << true;
    QTest::newRow("name dot star, with ext") << "B.txt"
                                             << "B.*" << true;
    // Without its ".*" the pattern is "B", which must still be the whole name and not just its
    // start.
    QTest::newRow("name dot star, other name") << "BB"
                                               << "B.*" << false;
    QTest::newRow("name dot star, dotted other") << "C.txt"
                                                 << "B.*" << false;
    QTest::newRow("dotted base dot star, the base itself") << "rel.ano"
                                                           << "rel.ano.*" << true;
    QTest::newRow("dotted base dot star, with ext") << "rel.ano.doc"
                                                    << "rel.ano.*" << true;
    // Only the last ".*" may be absent; ".ano" before it is still required, so "rel" fails where
    // "rel.ano" passes.
    QTest::newRow("dotted base dot star, shorter name") << "rel"
                                                        << "rel.ano.*" << false;

    // Letter case ignored, both sides
    QTest::newRow("case upper name") << "CARTA.DOC"
                                     << "*.doc" << true;
    QTest::newRow("case upper pattern") << "carta.doc"
                                        << "*.DOC" << true;
    // Case is ignored beyond ASCII too: Ç and Ã must equal ç and ã.
    QTest::newRow("case accented") << "AÇÃO.TXT"
                                   << "ação.*" << true;

    // ';' lists
    QTest::newRow("list first") << "a.doc"
                                << "*.doc;*.txt" << true;
    QTest::newRow("list second") << "a.TXT"
                                 << "*.doc;*.txt" << true;
    QTest::newRow("list none") << "a.pgp"
                               << "*.doc;*.txt" << false;
    QTest::newRow("list mixed kinds") << "LEIAME"
                                      << "*.doc;LEIA*" << true;
    // Empty items are passed over and do not end the list, so "*.txt" between them is still tried.
    QTest::newRow("list empty items") << "a.txt"
                                      << ";;*.txt;" << true;
    QTest::newRow("plain pattern htm") << "page.htm" << kPlain << true;
    QTest::newRow("plain pattern html") << "page.HTML" << kPlain << true;
    QTest::newRow("plain pattern wri") << "x.wri" << kPlain << true;
    QTest::newRow("plain pattern pgp") << "x.pgp" << kPlain << false;
    // The dot of "*.doc" is literal, since no star follows it: the name "doc" alone does not
    // match.
    QTest::newRow("plain pattern no ext") << "doc" << kPlain << false;
    // The star stands for nothing, so a name that is only an extension matches.
    QTest::newRow("plain pattern ext only") << ".txt" << kPlain << true;

    // A double quote is an ordinary character that no file name holds
    QTest::newRow("quoted pattern") << "cnh1.pgp"
                                    << "\"cnh*.*\"" << false;
    // The quotes are not stripped, so the pattern asks for a name that begins and ends with one.
    QTest::newRow("quoted pattern, no ext") << "cnh"
                                            << "\"cnh*.*\"" << false;
    QTest::newRow("quote in name matches itself") << "a\"b"
                                                  << "a\"b" << true;

    // Nothing matches an empty pattern
    QTest::newRow("empty pattern") << "a.txt"
                                   << "" << false;
}

void TestWildcard::match()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    QCOMPARE(wildcardMatch(name, pattern), expected);
}

// text() must give back the pattern exactly as passed, with its letter case and its empty items,
// whatever form the set keeps for matching.
void TestWildcard::patternSetAgreesWithFunction()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    const PatternSet set(pattern);
    QCOMPARE(set.matches(name), expected);
    QCOMPARE(set.text(), pattern);
}

QTEST_GUILESS_MAIN(TestWildcard)
#include "tst_wildcard.moc"
