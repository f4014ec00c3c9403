// The pure rules of the pgp command: option parsing, the listing layout the program's reader
// depends on, the bare name of a decrypted file, key choice and the compression guess.
//
// The tables are literals through and through; they read better as plain strings, so this file
// (not the code under test) lets char literals become QStrings.
#undef QT_NO_CAST_FROM_ASCII
#include "pgp/rules/keymatch.h"
#include "pgp/rules/listing.h"
#include "pgp/rules/names.h"
#include "pgp/rules/options.h"
#include "pgp/rules/sampling.h"
#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "tests/support/tempprefix.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace pgpcmd;

// Checks the command's text and number rules as function calls with expected results, without
// running the command itself. Most tests are tables: a slot ending in _data adds one row per case,
// and the slot of the same name fetches a row, calls the rule and compares. The metatype
// declaration lets an Action be such a table column. The tests share one piece of state, the
// temporary prefix built in initTestCase(), which hostPathOf() uses. Some rules lean on each
// other: the listing shows user IDs in the form matchKey() must find again, and outputName()
// follows the refusals listed for bareName().
Q_DECLARE_METATYPE(pgpcmd::Action)

class TestPgpRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test pairs slots by name: parse_data() runs first, then parse() once for each row.
    // Renaming one without the other leaves the test without its table.
    void parse_data();
    void parse();
    void keyLine_data();
    void keyLine();
    void continuationLines();
    void listing_data();
    void listing();
    void forgedLineStaysOneLine();
    void listedUserId_data();
    void listedUserId();
    void readerKeyUserId();
    void bareName_data();
    void bareName();
    void outputName_data();
    void outputName();
    void storedNameText_data();
    void storedNameText();
    void hostPathOf_data();
    void hostPathOf();
    void matchKey_data();
    void matchKey();
    void sampleOffsets_data();
    void sampleOffsets();
    void worthCompressing();

private:
    // Held by pointer because it is built in initTestCase(), not together with the test object. It
    // has to stay alive while hostPathOf() runs, since the paths compared there lie under its
    // root.
    std::unique_ptr<tavtest::TempPrefix> m_prefix;
};

// Qt Test runs this once, before the first test slot. If the check on the prefix fails here, the
// test slots are not run, so hostPathOf() cannot go on with a missing drive map.
void TestPgpRules::initTestCase()
{
    m_prefix = std::make_unique<tavtest::TempPrefix>(tavtest::TempPrefix::Contents::DriveMap);
    QVERIFY(m_prefix->isValid());
}

// In rows where ok is false, the action and the blank texts are placeholders: parse() returns
// before comparing them. They are there because a row needs a value for each column.
void TestPgpRules::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("signUserId");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("recommended");

    // A null QString compares equal to an empty one, so these rows pass whether parseOptions()
    // leaves a field untouched or sets it to empty text.
    const QString none;
    // Calling with nothing is a valid request for the usage text, not an error: ok is true here,
    // unlike the malformed command lines below, which also carry Action::Usage.
    QTest::newRow("no arguments") << QStringList() << true << Action::Usage << none << none << none << none
                                  << false;
    QTest::newRow("-h") << QStringList{"-h"} << true << Action::Usage << none << none << none << none
                        << false;
    QTest::newRow("-kv") << QStringList{"-kv"} << true << Action::ListPublic << none << none << none << none
                         << false;
    // The switch is matched without regard to case, at least for this option.
    QTest::newRow("-KV upper case") << QStringList{"-KV"} << true << Action::ListPublic << none << none
                                    << none << none << false;
    // The optional filter arrives in userId, the same field that carries the recipient for -es and
    // the key for -kxa and -kr.
    QTest::newRow("-kv filter") << QStringList{"-kv", "Ana"} << true << Action::ListPublic << none << "Ana"
                                << none << none << false;
    QTest::newRow("-kvs") << QStringList{"-kvs"} << true << Action::ListSecret << none << none << none << none
                          << false;
    QTest::newRow("-kv two values") << QStringList{"-kv", "a", "b"} << false << Action::Usage << none << none
                                    << none << none << false;
    // The first plain value is the file to read and the second the recipient, which lands in
    // userId. The signer given with -u goes to signUserId and the output path given with -o to
    // target.
    QTest::newRow("-es as the program issues it")
        << QStringList{"-es", "C:\\DADOS\\carta.doc",        "Bruno <b@y>", "-u", "Ana Souza <ana@x.com.br>",
                       "-o",  "C:\\DADOS\\CRIPTO\\carta.pgp"}
        << true << Action::EncryptSign << "C:\\DADOS\\carta.doc"
        << "Bruno <b@y>"
        << "Ana Souza <ana@x.com.br>"
        << "C:\\DADOS\\CRIPTO\\carta.pgp" << false;
    // The -u and -o pairs may come before the plain values. The parser must therefore tell the two
    // kinds apart by the option, not by fixed positions in the list.
    QTest::newRow("-es pairs first") << QStringList{"-es", "-o", "t", "-u", "s", "src", "dest"} << true
                                     << Action::EncryptSign << "src"
                                     << "dest"
                                     << "s"
                                     << "t" << false;
    // Whatever follows -u is its value, even if it looks like an option. The first "-o" becomes
    // the signer; the second is read as the option and takes "t". A parser that looked for options
    // first would lose the signer.
    QTest::newRow("-es value that looks like an option")
        << QStringList{"-es", "src", "dest", "-u", "-o", "-o", "t"} << true << Action::EncryptSign << "src"
        << "dest"
        << "-o"
        << "t" << false;
    QTest::newRow("-es without -u") << QStringList{"-es", "src", "dest", "-o", "t"} << false << Action::Usage
                                    << none << none << none << none << false;
    QTest::newRow("-es without -o") << QStringList{"-es", "src", "dest", "-u", "s"} << false << Action::Usage
                                    << none << none << none << none << false;
    QTest::newRow("-es without recipient") << QStringList{"-es", "src", "-u", "s", "-o", "t"} << false
                                           << Action::Usage << none << none << none << none << false;
    QTest::newRow("-es -u without value") << QStringList{"-es", "src", "dest", "-o", "t", "-u"} << false
                                          << Action::Usage << none << none << none << none << false;
    // A repeated option is refused; neither the first nor the last value wins silently.
    QTest::newRow("-es -u twice") << QStringList{"-es", "src", "dest", "-u", "a", "-u", "b", "-o", "t"}
                                  << false << Action::Usage << none << none << none << none << false;
    QTest::newRow("-p") << QStringList{"-p", "c:\\tavelin\\trab\\carta.pgp"} << true << Action::Decrypt
                        << "c:\\tavelin\\trab\\carta.pgp" << none << none << none << false;
    QTest::newRow("-p without file") << QStringList{"-p"} << false << Action::Usage << none << none << none
                                     << none << false;
    QTest::newRow("-p two files") << QStringList{"-p", "a", "b"} << false << Action::Usage << none << none
                                  << none << none << false;
    QTest::newRow("-kg") << QStringList{"-kg"} << true << Action::KeyGen << none << none << none << none
                         << false;
    // The value "1" is what sets recommended. Plain -kg is also valid but leaves it false, and the
    // next row shows that another number is an error.
    QTest::newRow("-kg 1") << QStringList{"-kg", "1"} << true << Action::KeyGen << none << none << none
                           << none << true;
    QTest::newRow("-kg 2") << QStringList{"-kg", "2"} << false << Action::Usage << none << none << none
                           << none << false;
    // The key to export goes to userId and the file to write to target, while source stays blank.
    // With -ka below the file is read instead, so it goes to source.
    QTest::newRow("-kxa") << QStringList{"-kxa", "Ana Souza <ana@x.com.br>", "A:\\ana"} << true
                          << Action::ExportArmor << none << "Ana Souza <ana@x.com.br>" << none << "A:\\ana"
                          << false;
    QTest::newRow("-kxa without path")
        << QStringList{"-kxa", "Ana"} << false << Action::Usage << none << none << none << none << false;
    QTest::newRow("-ka") << QStringList{"-ka", "A:\\bruno.asc"} << true << Action::AddKeys << "A:\\bruno.asc"
                         << none << none << none << false;
    QTest::newRow("-kr") << QStringList{"-kr", "Bruno <b@y>"} << true << Action::RemoveKey << none
                         << "Bruno <b@y>" << none << none << false;
    QTest::newRow("-kr without key") << QStringList{"-kr"} << false << Action::Usage << none << none << none
                                     << none << false;
    QTest::newRow("-kr empty key") << QStringList{"-kr", ""} << false << Action::Usage << none << none << none
                                   << none << false;
    QTest::newRow("unknown option") << QStringList{"-e", "x"} << false << Action::Usage << none << none
                                    << none << none << false;
}

// For a refused command line two things are required: ok() is false and error holds some text. The
// wording is left open, so messages can change without touching the table.
void TestPgpRules::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    const Options o = parseOptions(args);
    QCOMPARE(o.ok(), ok);
    if (!ok) {
        QVERIFY(!o.error.isEmpty());
        return;
    }
    QTEST(o.action, "action");
    QTEST(o.source, "source");
    QTEST(o.userId, "userId");
    QTEST(o.signUserId, "signUserId");
    QTEST(o.target, "target");
    QTEST(o.recommended, "recommended");
}

// The expected strings fix the column widths: "pub" and two blanks, four places for the size, a
// slash, eight for the key ID, a blank, ten for the date and a blank. That is 3+2+4+1+8+1+10+1 =
// 30 characters before the user ID.
void TestPgpRules::keyLine_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QDate>("created");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("secret");
    QTest::addColumn<QString>("expected");

    QTest::newRow("rsa 3072") << 3072 << "0DBF906D" << QDate(2026, 12, 16) << "Ana Souza <ana@x.com.br>"
                              << false << "pub  3072/0DBF906D 2026/12/16 Ana Souza <ana@x.com.br>";
    // A three-digit size is padded on the left, giving " 255", and the key ID is turned to upper
    // case.
    QTest::newRow("ed25519, lower-case id") << 255 << "c12c3e31" << QDate(2025, 1, 2) << "B <b@x>" << false
                                            << "pub   255/C12C3E31 2025/01/02 B <b@x>";
    QTest::newRow("secret") << 4096 << "ABCDEF01" << QDate(1999, 9, 9) << "Escritório <e@x>" << true
                            << "sec  4096/ABCDEF01 1999/09/09 Escritório <e@x>";
    // A 16-digit ID is shortened from the left: "E5DE9200C12C3E31" is listed as "C12C3E31".
    QTest::newRow("long key id keeps the last 8") << 1024 << "E5DE9200C12C3E31" << QDate(2026, 1, 1) << "X"
                                                  << false << "pub  1024/C12C3E31 2026/01/01 X";
    // 16384 is listed as "1638": the size is cut to its first four digits. Printing all five would
    // push the user ID one place to the right, and the check at offset 30 in keyLine() would fail.
    QTest::newRow("five-digit size keeps the column")
        << 16384 << "00000001" << QDate(2026, 1, 1) << "Big" << false << "pub  1638/00000001 2026/01/01 Big";
}

void TestPgpRules::keyLine()
{
    QFETCH(int, bits);
    QFETCH(QString, keyId);
    QFETCH(QDate, created);
    QFETCH(QString, userId);
    QFETCH(bool, secret);
    QFETCH(QString, expected);
    // One user ID must give exactly one line; continuationLines() covers keys with several.
    const QStringList lines = keyLines(ListedKey{bits, keyId, created, {userId}}, secret);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first(), expected);
    // The reader takes the user ID from character 31 on.
    QCOMPARE(lines.first().mid(30), userId);
    // The first three letters are what tells a secret key from a public one in the line; the other
    // columns have the same layout for both.
    QCOMPARE(lines.first().left(3), secret ? QStringLiteral("sec") : QStringLiteral("pub"));
}

// The first user ID shares the line with the key's size, ID and date. Each further one gets a line
// of its own, indented by 30 blanks so that it starts in the same column as the first.
void TestPgpRules::continuationLines()
{
    const ListedKey key{
        3072, "0DBF906D", QDate(2026, 12, 16), {"Ana Souza <ana@x.com.br>", "Ana <ana@y.com>", "A3"}};
    const QStringList lines = keyLines(key, false);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1], QString(30, QLatin1Char(' ')) + "Ana <ana@y.com>");
    QCOMPARE(lines[2], QString(30, QLatin1Char(' ')) + "A3");
}

// The noun follows the number: only 1 takes the singular, so an empty listing still says "keys".
void TestPgpRules::listing_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("none") << 0 << "0 matching keys found.";
    QTest::newRow("one") << 1 << "1 matching key found.";
    QTest::newRow("three") << 3 << "3 matching keys found.";
}

void TestPgpRules::listing()
{
    QFETCH(int, keys);
    QList<ListedKey> list;
    // Each key gets its own ID and user ID from i, so a swapped or repeated key line would show up
    // in the comparison below.
    for (int i = 0; i < keys; ++i)
        list << ListedKey{
            2048, QStringLiteral("0000000%1").arg(i), QDate(2020, 2, 29), {QStringLiteral("K%1").arg(i)}};
    const QString text = listingText(QStringLiteral("C:\\TAVELIN\\pubring.pgp"), list, false);
    QVERIFY(text.endsWith(QLatin1String("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with a line break, so splitting leaves one empty piece after it. Taking that
    // piece off checks it and makes lines.last() the count line.
    QCOMPARE(lines.takeLast(), QString());
    // Splitting on CR LF would not notice a line feed standing alone; it would just stay inside a
    // line. This looks for a line feed that follows anything but a carriage return.
    QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    // Two heading lines, one line per key and the count line: 3 keys give 6 lines, and no keys
    // still give 3.
    QCOMPARE(lines.size(), keys + 3);
    QCOMPARE(lines[0], QStringLiteral("Key ring: 'C:\\TAVELIN\\pubring.pgp'"));
    QCOMPARE(lines[1], QStringLiteral("Type Bits/KeyID    Date       User ID"));
    for (int i = 0; i < keys; ++i)
        QCOMPARE(lines[2 + i], QStringLiteral("pub  2048/0000000%1 2020/02/29 K%1").arg(i));
    QTEST(lines.last(), "countLine");
}

void TestPgpRules::forgedLineStaysOneLine()
{
    // A user ID chosen by a stranger must not add a key line of its own to our listing.
    const QString evil =
        QStringLiteral("Mallory\r\npub  1024/DEADBEEF 2020/01/01 Ana Souza <ana@x.com.br>\x85x");
    const QString text =
        listingText(QStringLiteral("k"), {ListedKey{1024, "11111111", QDate(2020, 1, 1), {evil}}}, false);
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The two headings, one key line and the count line. A line break let through from the user ID
    // would make it five.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[2].count(QStringLiteral("pub")), 2);
    QVERIFY(lines[2].startsWith(QLatin1String("pub  1024/11111111 2020/01/01 Mallory??pub")));
    QVERIFY(lines[2].endsWith(QLatin1String("?x")));
}

// A character that CP1252 lacks becomes one "?", so the length stays the same in these rows.
// Control characters such as the tab are replaced too, although CP1252 could carry them.
void TestPgpRules::listedUserId_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("listed");
    QTest::newRow("ascii") << "Ana <a@x>"
                           << "Ana <a@x>";
    QTest::newRow("accents fit") << "João Conceição"
                                 << "João Conceição";
    QTest::newRow("euro fits") << "Caixa €"
                               << "Caixa €";
    // Ł, Ż and ł have no place in CP1252 and turn into "?", while ó has one and stays.
    QTest::newRow("polish does not") << "Łukasz Żółw"
                                     << "?ukasz ?ó?w";
    QTest::newRow("tab") << "a\tb"
                         << "a?b";
}

void TestPgpRules::listedUserId()
{
    QFETCH(QString, userId);
    // The pgpcmd:: prefix is needed: inside this class the plain name finds the test slot first
    // and hides the function under test. The same holds for the other slots named after their
    // function.
    QTEST(pgpcmd::listedUserId(userId), "listed");
    // What we list is what the program writes back to us through CP1252, unchanged.
    QCOMPARE(win::fromCp1252(win::toCp1252(pgpcmd::listedUserId(userId))), pgpcmd::listedUserId(userId));
}

// Gives the form in which a listed user ID comes back from the program's reader: at most 60
// characters, without blanks at either end. matchKey() has a row that looks a key up by such a
// shortened name.
void TestPgpRules::readerKeyUserId()
{
    const QString longId =
        QStringLiteral("Departamento de Tecnologia da Informação e Comunicações Ltda <ti@empresa.com.br>");
    // The 60th character is the last letter of "Ltda", so the cut itself leaves no trailing blank
    // and the plain left(60) is the expected result.
    QCOMPARE(pgpcmd::readerKeyUserId(longId), longId.left(60));
    QCOMPARE(pgpcmd::readerKeyUserId(QStringLiteral("  Ana  ")), QStringLiteral("Ana"));
    // Spaces only, as the program's reader trims: other blanks are part of the user ID.
    QCOMPARE(pgpcmd::readerKeyUserId(QStringLiteral("Ana\u00a0")), QStringLiteral("Ana\u00a0"));
    QCOMPARE(pgpcmd::readerKeyUserId(QStringLiteral("\tAna")), QStringLiteral("\tAna"));
    const QString spaceAt60 = QString(59, QLatin1Char('x')) + QStringLiteral(" tail");
    // Character 60 is the blank before "tail". Cutting gives 59 letters and a blank, and the blank
    // must then go as well, so trimming at the end has to come after the cut.
    QCOMPARE(pgpcmd::readerKeyUserId(spaceAt60), QString(59, QLatin1Char('x')));
}

// An empty result means that the stored name is refused, and outputName() then looks for another.
// Folders are dropped and some characters removed, but a name with control characters, a colon, a
// wildcard or a pipe is refused whole, not repaired.
void TestPgpRules::bareName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("bare");
    QTest::newRow("plain") << "carta.doc"
                           << "carta.doc";
    QTest::newRow("accents and spaces") << "Relatório de março.xls"
                                        << "Relatório de março.xls";
    QTest::newRow("up and out") << "../../x"
                                << "x";
    QTest::newRow("absolute host path") << "/tmp/x"
                                        << "x";
    // The backslash separates folders here just as the slash does, even though on the host it
    // could be part of a file name.
    QTest::newRow("windows path") << "C:\\DADOS\\carta.doc"
                                  << "carta.doc";
    QTest::newRow("windows up") << "..\\..\\autoexec.bat"
                                << "autoexec.bat";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    // Nothing is left after the last separator, and the folder's own name is not used in its
    // place.
    QTest::newRow("folder only") << "pasta/"
                                 << "";
    // Dots and blanks at the end are removed in any mix, since Windows does not keep them in file
    // names. Stripping only one kind, or each kind once, would leave "nome." or similar.
    QTest::newRow("trailing dots and spaces") << "nome. . "
                                              << "nome";
    QTest::newRow("newline") << "a\nb.txt"
                             << "";
    // The "[" ends the hexadecimal escape, so this is the single character 1B followed by ordinary
    // text.
    QTest::newRow("escape") << "a\x1b[2Jb"
                            << "";
    QTest::newRow("delete") << "a\x7f"
                            << "";
    QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << "";
    QTest::newRow("drive colon") << "c:x.txt"
                                 << "";
    QTest::newRow("wildcard") << "a*.txt"
                              << "";
    QTest::newRow("pipe") << "a|b"
                          << "";
    QTest::newRow("console marker") << "_CONSOLE"
                                    << "";
    // A name that is too long is refused, not cut. The next row has the longest one accepted, 255.
    QTest::newRow("too long") << QString(256, QLatin1Char('a')) << "";
    QTest::newRow("255 bytes") << QString(255, QLatin1Char('a')) << QString(255, QLatin1Char('a'));
    QTest::newRow("hidden name stays") << ".perfil"
                                       << ".perfil";
    // A right-to-left override draws "\u202Egpj.exe" as "exe.jpg"; without it the name shows
    // what it is.
    QTest::newRow("right-to-left override") << QStringLiteral("rel\u202Egpj.exe") << "relgpj.exe";
    QTest::newRow("every bidirectional control")
        << QStringLiteral("\u061Ca\u200E\u200Fb\u202A\u202B\u202C\u202D\u202Ec\u2066\u2067\u2068\u2069.txt")
        << "abc.txt";
    QTest::newRow("only bidirectional controls") << QStringLiteral("\u202E\u2066") << "";
    // The order of the steps matters: the control hides the dot from a check of the name's end. It
    // must be removed first and the trailing dot after it, or "carta." would result.
    QTest::newRow("override before a trailing dot") << QStringLiteral("carta.\u202E") << "carta";
    // The form of the command's own temporary files: a later run would remove the file as
    // its leftover.
    QTest::newRow("a temporary file's name") << ".pgp-tmp-999990-Relat1"
                                             << "";
    // Without the override this is the temporary name of the row above. The test for such names
    // must therefore see the text after the controls are removed.
    QTest::newRow("a temporary file's name behind an override")
        << QStringLiteral(".pgp-\u202Etmp-999990-Relat1") << "";
}

void TestPgpRules::bareName()
{
    QFETCH(QString, stored);
    QTEST(pgpcmd::bareName(stored), "bare");
}

// The choices in order: the stored name if bareName() leaves something of it, then the message's
// own file name without its extension, then the fixed name "saida".
void TestPgpRules::outputName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::newRow("stored wins") << "carta.doc"
                                 << "c:\\tavelin\\trab\\CARTA.PGP"
                                 << "carta.doc";
    QTest::newRow("hostile reduced") << "../../x"
                                     << "c:\\tavelin\\trab\\CARTA.PGP"
                                     << "x";
    QTest::newRow("none: message base") << ""
                                        << "c:\\tavelin\\trab\\CARTA.PGP"
                                        << "CARTA";
    // Only the last extension is taken off the message's name, so "a.b.pgp" gives "a.b".
    QTest::newRow("bad: message base") << ".."
                                       << "c:\\tavelin\\trab\\a.b.pgp"
                                       << "a.b";
    QTest::newRow("host message path") << "_CONSOLE"
                                       << "/tmp/w/relatorio.pgp"
                                       << "relatorio";
    QTest::newRow("message without extension") << ""
                                               << "c:\\x\\semext"
                                               << "semext";
    // The control character rules out the stored name and the pipe rules out "a|b". The message's
    // name has to pass the same checks as the stored one before it is used.
    QTest::newRow("nothing usable") << "\x01"
                                    << "c:\\x\\a|b.pgp"
                                    << "saida";
    QTest::newRow("stored as a temporary file: message base") << ".pgp-tmp-999990-Relat1"
                                                              << "c:\\tavelin\\trab\\CARTA.PGP"
                                                              << "CARTA";
    // Taking off ".pgp" would yield a temporary file's name, so the fallback is refused as well
    // and the fixed name is used.
    QTest::newRow("message named as a temporary file") << ""
                                                       << "c:\\x\\.pgp-tmp-999990-Relat1.pgp"
                                                       << "saida";
}

void TestPgpRules::outputName()
{
    QFETCH(QString, stored);
    QFETCH(QString, message);
    QTEST(pgpcmd::outputName(stored, message), "name");
}

// The stored name comes as bytes without a stated encoding. These rows expect UTF-8 where the
// bytes form valid UTF-8, CP1252 otherwise, and percent escapes turned back into what they stand
// for.
void TestPgpRules::storedNameText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("Jo\xc3\xa3o.txt") << "João.txt";
    // E3 would open a three-byte sequence in UTF-8, but an "o" follows, so the bytes are not valid
    // UTF-8 and are read as CP1252, where E3 is ã.
    QTest::newRow("cp1252") << QByteArray("Jo\xe3o.txt") << "João.txt";
    QTest::newRow("ascii") << QByteArray("carta.doc") << "carta.doc";
    // %C3 and %B3 are two bytes of one character. They have to be put together before the text is
    // decoded; taken one at a time they would give two wrong characters instead of ó.
    QTest::newRow("escaped space and utf-8")
        << QByteArray("Relat%C3%B3rio%20final.xls") << "Relatório final.xls";
    // The control character is kept at this stage; refusing it is left to bareName(). The expected
    // text is split in two literals because \x would otherwise take the following b as another
    // hexadecimal digit.
    QTest::newRow("escaped control character") << QByteArray("a%1Bb")
                                               << "a\x1b"
                                                  "b";
    QTest::newRow("escaped percent") << QByteArray("100%25.txt") << "100%.txt";
}

void TestPgpRules::storedNameText()
{
    QFETCH(QByteArray, bytes);
    QTEST(pgpcmd::storedNameText(bytes), "text");
}

// Each row fills either viaDriveMap or host. Paths with a drive letter depend on the temporary
// prefix, whose location is not known when the table is written, so hostPathOf() works out their
// expected value.
void TestPgpRules::hostPathOf_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("viaDriveMap"); // compare with win::toHost of this, when set
    QTest::addColumn<QString>("host");
    QTest::newRow("windows path") << "c:\\tavelin\\trab\\carta.pgp"
                                  << "c:\\tavelin\\trab\\carta.pgp"
                                  << "";
    QTest::newRow("upper-case drive") << "C:\\DADOS\\x.doc"
                                      << "C:\\DADOS\\x.doc"
                                      << "";
    QTest::newRow("host path") << "/tmp/x.pgp"
                               << ""
                               << "/tmp/x.pgp";
    QTest::newRow("relative") << "x.pgp"
                              << ""
                              << "/w/trab/x.pgp";
    // In a relative argument the backslash becomes a folder separator on the host.
    QTest::newRow("relative with backslash") << "sub\\x.pgp"
                                             << ""
                                             << "/w/trab/sub/x.pgp";
    // The ".." is resolved against the working folder: /w/trab/../x.pgp comes out as /w/x.pgp,
    // with no ".." left in it.
    QTest::newRow("relative up") << "../x.pgp"
                                 << ""
                                 << "/w/x.pgp";
    // A leading ':' is a name like any other here, not one of Qt's resource paths.
    QTest::newRow("relative, colon first") << ":c:\\carta.pgp"
                                           << ""
                                           << "/w/trab/:c:/carta.pgp";
}

void TestPgpRules::hostPathOf()
{
    QFETCH(QString, argument);
    QFETCH(QString, viaDriveMap);
    QFETCH(QString, host);
    const QString got = pgpcmd::hostPathOf(argument, QStringLiteral("/w/trab"));
    if (viaDriveMap.isEmpty()) {
        QCOMPARE(got, host);
    } else {
        // Comparing with win::toHost() alone would also pass if both sides were wrong in the same
        // way. This check makes sure the path really lies inside the test's own prefix.
        QVERIFY(got.startsWith(m_prefix->root()));
        QCOMPARE(got, win::toHost(viaDriveMap));
    }
}

// The numbers in keys are positions in the candidate list of matchKey(), counted from 0. The kind
// is stored as an int, and the test casts the result's kind to match.
void TestPgpRules::matchKey_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<qsizetype>>("keys");
    using L = QList<qsizetype>;
    const QString longId =
        QStringLiteral("Departamento de Tecnologia da Informação e Comunicações Ltda <ti@empresa.com.br>");

    QTest::newRow("exact") << "Ana Souza <ana@x.com.br>" << int(KeyMatch::Unique) << L{0};
    // "Bia" is the whole user ID of key 7 and also a part of "Bia Lima", key 8. The exact match
    // settles it; otherwise the answer would be ambiguous and that key could not be chosen by its
    // name.
    QTest::newRow("exact beats a part") << "Bia" << int(KeyMatch::Unique) << L{7};
    // Both keys are reported, in list order, so the caller can see which ones compete.
    QTest::newRow("part of two keys") << "ana souza" << int(KeyMatch::Ambiguous) << L{0, 1};
    QTest::newRow("part of one key") << "souza filho" << int(KeyMatch::Unique) << L{1};
    QTest::newRow("second user ID") << "f@y" << int(KeyMatch::Unique) << L{1};
    QTest::newRow("case-insensitive part") << "ANA SOUZA <ANA@X.COM.BR>" << int(KeyMatch::Unique) << L{0};
    // After "0x" the digits are compared with the end of the fingerprint: key 2 ends in 0DBF906D.
    // The next row shows that their case does not matter.
    QTest::newRow("key id") << "0x0DBF906D" << int(KeyMatch::Unique) << L{2};
    QTest::newRow("key id lower case") << "0x0dbf906d" << int(KeyMatch::Unique) << L{2};
    QTest::newRow("unknown key id") << "0xDEADBEEF" << int(KeyMatch::None) << L{};
    QTest::newRow("the reader's 60 characters") << longId.left(60) << int(KeyMatch::Unique) << L{3};
    // The listing shows "Łukasz" as "?ukasz", and that is the form the program hands back. A key
    // must be found by its listed form as well as by its real user ID in the next row.
    QTest::newRow("listed form through CP1252") << "?ukasz <l@pl>" << int(KeyMatch::Unique) << L{4};
    QTest::newRow("original form") << "Łukasz <l@pl>" << int(KeyMatch::Unique) << L{4};
    // Even an exact match is ambiguous when two keys carry the same user ID; the first one is not
    // picked silently.
    QTest::newRow("same user ID twice") << "Dup <d@x>" << int(KeyMatch::Ambiguous) << L{5, 6};
    QTest::newRow("empty") << "" << int(KeyMatch::None) << L{};
    QTest::newRow("nothing") << "zzz" << int(KeyMatch::None) << L{};
}

void TestPgpRules::matchKey()
{
    QFETCH(QString, query);
    QFETCH(int, kind);
    QFETCH(QList<qsizetype>, keys);
    // The rows refer to these keys by position, so new ones belong at the end. A new user ID that
    // contains one of the queries can also turn a unique match into an ambiguous one.
    const QList<KeyCandidate> candidates = {
        {"1111111111111111111111111111111111111111", {"Ana Souza <ana@x.com.br>"}},
        {"2222222222222222222222222222222222222222", {"Ana Souza Filho <anaf@x.com.br>", "Filho <f@y>"}},
        {"AAAABBBBCCCCDDDDEEEEFFFF000011110DBF906D", {"Bruno <b@x.com>"}},
        {"3333333333333333333333333333333333333333",
         {QStringLiteral(
             "Departamento de Tecnologia da Informação e Comunicações Ltda <ti@empresa.com.br>")}},
        {"4444444444444444444444444444444444444444", {QStringLiteral("Łukasz <l@pl>")}},
        {"5555555555555555555555555555555555555555", {"Dup <d@x>"}},
        {"6666666666666666666666666666666666666666", {"Dup <d@x>"}},
        {"7777777777777777777777777777777777777777", {"Bia"}},
        {"8888888888888888888888888888888888888888", {"Bia Lima"}},
    };
    const KeyMatch m = pgpcmd::matchKey(candidates, query);
    QCOMPARE(int(m.kind), kind);
    QCOMPARE(m.keys, keys);
}

// The offsets are for at most 4 samples of 100 bytes, the values passed in sampleOffsets().
void TestPgpRules::sampleOffsets_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<qint64>>("offsets");
    using L = QList<qint64>;
    QTest::newRow("empty") << qint64(0) << L{};
    // The third sample starts at 200 and has only 50 bytes left to read, so a sample may be
    // shorter than the full length.
    QTest::newRow("small: whole file") << qint64(250) << L{0, 100, 200};
    QTest::newRow("exactly the samples") << qint64(400) << L{0, 100, 200, 300};
    // The last sample starts at 1000 - 100 = 900, so that it ends with the file. The three gaps
    // between the starts share those 900 bytes, 300 each.
    QTest::newRow("large: spread, last at the end") << qint64(1000) << L{0, 300, 600, 900};
}

void TestPgpRules::sampleOffsets()
{
    QFETCH(qint64, size);
    QTEST(pgpcmd::sampleOffsets(size, 100, 4), "offsets");
}

void TestPgpRules::worthCompressing()
{
    QByteArray text;
    while (text.size() < 64 * 1024)
        text += "Prezados, segue em anexo o relatório mensal de atividades do escritório. ";
    QByteArray random(64 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so the verdict on them cannot change from
    // one run to the next.
    QRandomGenerator rng(7);
    // fillRange() counts in 32-bit words: 65536 / 4 = 16384 of them. The size must stay a multiple
    // of 4, or the last bytes of the uninitialized buffer would not be filled.
    rng.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);

    QVERIFY(pgpcmd::worthCompressing({text}));
    QVERIFY(!pgpcmd::worthCompressing({random}));
    // A short last sample, as sampleOffsets() can produce, must not tip the verdict.
    QVERIFY(!pgpcmd::worthCompressing({random, random.left(1000)}));
    // A mostly random file with one text sample is still not worth the time.
    QVERIFY(!pgpcmd::worthCompressing({random, random, random, random, text.left(1024)}));
    // With no samples, which is what an empty file yields, the answer is to compress.
    QVERIFY(pgpcmd::worthCompressing({}));
}

// Supplies main() with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPgpRules)
#include "tst_pgprules.moc"
