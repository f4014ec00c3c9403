// The key listing reader: which lines are key lines, which columns hold the user ID, and the
// whole round of running a listing script and reading c:\tavelin\chaves.
#include "tool/keylisting.h"

#include "state/appstate.h"
#include "tests/support/fakepgplog.h"
#include "tests/support/leftovers.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QFile>
#include <QTest>

#include <memory>

using tav::KeyKind;
using tavtest::ScriptedMessages;
using tavtest::TempPrefix;

namespace {

// A key line as the tool lays it out: prefix, bits/key ID and date fill characters 1 to 30,
// the user ID begins at character 31.
QByteArray keyLine(const char *prefix, const QByteArray &userId)
{
    // The count is 3 for the prefix, 2 spaces, 13 for bits and key ID, 1 space, 10 for the date
    // and 1 space: 30 in all. A prefix of another length would shift the user ID, which the
    // assertion catches in debug builds.
    QByteArray line = QByteArray(prefix) + "  1024/0DBF906D 1999/07/02 ";
    Q_ASSERT(line.size() == 30);
    return line + userId + "\r\n";
}

} // namespace

// The parse and failureReason tests hand bytes straight to the reader's functions and need no
// prefix. The others call ReadKeyListing, which runs a script of the template against the fake
// tool, and then look at three things: the IDs returned, the boxes shown and the file left in the
// prefix.
class TestKeyListing : public QObject
{
    Q_OBJECT

private:
    // Both pointers stay empty in the tests that work on bytes alone; cleanup() copes with that.
    std::unique_ptr<TempPrefix> p;
    std::unique_ptr<ScriptedMessages> msgs;

private Q_SLOTS:
    // Settings may come in with the environment the program was started from, and the first test
    // has no earlier prefix whose destructor would have cleared them.
    void init() { tavtest::clearFakeToolSettings(); }

    void cleanup()
    {
        // The double goes first, then the prefix, and the checks come last, since a failing one
        // returns at once and would skip p.reset(). Unlike the menu tests, this counts windows
        // that are hidden as well as those on screen.
        const tavtest::Leftovers left = tavtest::takeLeftovers(msgs);
        p.reset();
        tavtest::verifyNothingLeft(left);
    }

    // In the expected column `QStringList{}` means that no key line was found, while
    // `QStringList{QString()}` means one key line whose user ID is empty. The rows depend on this
    // difference: a key with no readable ID still takes its place in the list.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<KeyKind>("kind");
        QTest::addColumn<QStringList>("ids");

        const QByteArray ana = keyLine("pub", "Ana Souza <ana@x.com.br>");
        QTest::newRow("one public key")
            << ana << KeyKind::Public << QStringList{QStringLiteral("Ana Souza <ana@x.com.br>")};
        // The prefix is compared with its case, for both kinds.
        QTest::newRow("upper-case PUB is no key line")
            << keyLine("PUB", "Ana") << KeyKind::Public << QStringList{};
        QTest::newRow("upper-case SEC is no key line")
            << keyLine("SEC", "Ana") << KeyKind::Secret << QStringList{};
        // The prefix must be the very first character of the line; leading blanks are not skipped.
        QTest::newRow("space before pub is no key line")
            << QByteArray(" pub  1024/0DBF906D 1999/07/02 Ana\r\n") << KeyKind::Public << QStringList{};
        QTest::newRow("tab before pub is no key line")
            << QByteArray("\tpub  1024/0DBF906D 1999/07/02 Ana\r\n") << KeyKind::Public << QStringList{};
        // "pubring" has 7 characters and the dots 23, so "Beto" begins at character 31. Three
        // letters are enough to make a key line; what stands between them and the ID is not
        // examined.
        QTest::newRow("any line beginning with pub is one")
            << QByteArray("pubring" + QByteArray(23, '.') + "Beto\r\n") << KeyKind::Public
            << QStringList{QStringLiteral("Beto")};
        // A line shorter than 31 characters still counts as a key, so the reader has to bear a
        // column start that lies beyond the end of the text.
        QTest::newRow("prefix alone gives an empty ID")
            << QByteArray("pub\r\n") << KeyKind::Public << QStringList{QString()};
        // This row and the next two walk over the boundary: 30 characters end just before the ID
        // column, 29 lack even the space after the date, and 31 hold an ID of one character.
        QTest::newRow("30 characters give an empty ID")
            << QByteArray("pub  1024/0DBF906D 1999/07/02 \r\n") << KeyKind::Public << QStringList{QString()};
        QTest::newRow("29 characters give an empty ID")
            << QByteArray("sec  1024/0DBF906D 1999/07/02\r\n") << KeyKind::Secret << QStringList{QString()};
        QTest::newRow("31 characters give one") << QByteArray("pub  1024/0DBF906D 1999/07/02 Z\r\n")
                                                << KeyKind::Public << QStringList{QStringLiteral("Z")};
        QTest::newRow("only spaces from 31 on give an empty ID")
            << keyLine("pub", "        ") << KeyKind::Public << QStringList{QString()};
        // The two spaces inside the name survive; trimming touches the ends alone.
        QTest::newRow("spaces trimmed at both ends") << keyLine("pub", "   Ana  Souza   ") << KeyKind::Public
                                                     << QStringList{QStringLiteral("Ana  Souza")};
        // Trimming takes spaces and nothing else. QString::trimmed() would strip the tabs too and
        // fail this row.
        QTest::newRow("tabs are kept")
            << keyLine("pub", "\tAna\t") << KeyKind::Public << QStringList{QStringLiteral("\tAna\t")};
        {
            // The ID column is 60 characters wide, 31 to 90. The Z sits on the last of them, so a
            // cut one character too early would lose it.
            const QByteArray sixty = QByteArray(59, 'a') + 'Z';
            QTest::newRow("exactly 60 characters")
                << keyLine("pub", sixty) << KeyKind::Public << QStringList{QString::fromLatin1(sixty)};
            // "CORTADO" begins at character 91, the first one outside the column.
            QTest::newRow("text past character 90 is cut")
                << keyLine("pub", sixty + "CORTADO") << KeyKind::Public
                << QStringList{QString::fromLatin1(sixty)};
            // The text is 55 letters, 10 spaces and "XYZ". Cutting at 60 leaves the letters and 5
            // spaces, which the trim then removes. Trimming before the cut would find "XYZ" at the
            // end and leave those 5 spaces in the ID.
            const QByteArray spaced = QByteArray(55, 'b') + QByteArray(10, ' ') + "XYZ";
            QTest::newRow("spaces before the cut are trimmed")
                << keyLine("pub", spaced) << KeyKind::Public << QStringList{QString(55, u'b')};
        }
        // Here the ID text itself has 300 characters after the 30 of the key line's start. The 60
        // that remain are the 5 of "Beto " and 55 x's.
        QTest::newRow("a line of 300 characters")
            << keyLine("sec", "Beto " + QByteArray(295, 'x')) << KeyKind::Secret
            << QStringList{QStringLiteral("Beto ") + QString(55, u'x')};
        // Equal IDs are not merged, so the result keeps one entry for each key line.
        QTest::newRow("two lines with one ID give it twice")
            << ana + ana << KeyKind::Public
            << QStringList{QStringLiteral("Ana Souza <ana@x.com.br>"),
                           QStringLiteral("Ana Souza <ana@x.com.br>")};
        QTest::newRow("file order kept, nothing sorted")
            << keyLine("pub", "Zeca") + keyLine("pub", "Ana") + keyLine("pub", "Maria") << KeyKind::Public
            << QStringList{QStringLiteral("Zeca"), QStringLiteral("Ana"), QStringLiteral("Maria")};
        // The same bytes are read as both kinds: a kind's own prefix decides, and lines of the
        // other kind are passed over without an error.
        const QByteArray secretOnly = keyLine("sec", "Escritorio <e@x>") + keyLine("sec", "Outro");
        QTest::newRow("secret listing read as public") << secretOnly << KeyKind::Public << QStringList{};
        QTest::newRow("secret listing read as secret")
            << secretOnly << KeyKind::Secret
            << QStringList{QStringLiteral("Escritorio <e@x>"), QStringLiteral("Outro")};
        QTest::newRow("public listing read as secret") << ana + ana << KeyKind::Secret << QStringList{};
        // Each accented letter is one byte here, and byte 0x80 is the euro sign in CP1252.
        // Decoding as UTF-8 or Latin-1 would not give this text.
        QTest::newRow("CP1252 accents")
            << keyLine("pub", "Jo\xe3o Ara\xfajo Concei\xe7\xe3o \x80 <j@x>") << KeyKind::Public
            << QStringList{QStringLiteral("João Araújo Conceição € <j@x>")};
        // Four accented bytes take the place of "1024", so the ID still begins at character 31. A
        // reader that counted the bytes of a UTF-8 copy would start four places too early in the
        // text.
        QTest::newRow("CP1252 accents before column 31 count one character each")
            << QByteArray("pub  \xe9\xe9\xe9\xe9/0DBF906D 1999/07/02 Ana\r\n") << KeyKind::Public
            << QStringList{QStringLiteral("Ana")};
        // A bare LF ends a line as well as CR LF does, and the row after this one shows that the
        // last line may have no end at all.
        QTest::newRow("LF line ends")
            << QByteArray("pub  1024/0DBF906D 1999/07/02 Ana\npub  1024/0DBF906D 1999/07/02 Beto\n")
            << KeyKind::Public << QStringList{QStringLiteral("Ana"), QStringLiteral("Beto")};
        QTest::newRow("last line without its end") << QByteArray("pub  1024/0DBF906D 1999/07/02 Ana")
                                                   << KeyKind::Public << QStringList{QStringLiteral("Ana")};
        QTest::newRow("empty listing") << QByteArray() << KeyKind::Public << QStringList{};
        // The first header line contains "pubring" but doesn't begin with it, so it is no key
        // line. The line that starts with spaces carries a further user ID of the first key; it
        // lacks the prefix and is left out, so a key gives its first ID alone.
        QTest::newRow("a whole listing")
            << QByteArray("\r\nKey ring: 'c:\\tavelin\\pubring.pgp'\r\n"
                          "Type bits/keyID    Date       User ID\r\n"
                          "pub  3072/0DBF906D 2026/12/16 Ana Souza <ana@x.com.br>\r\n"
                          "                              Ana (trabalho) <ana@y.com.br>\r\n"
                          "pub  2048/1A2B3C4D 2020/01/31 Escrit\xf3rio Central\r\n"
                          "2 matching keys found.\r\n")
            << KeyKind::Public
            << QStringList{QStringLiteral("Ana Souza <ana@x.com.br>"), QStringLiteral("Escritório Central")};
    }

    void parse()
    {
        QFETCH(QByteArray, listing);
        QFETCH(KeyKind, kind);
        QFETCH(QStringList, ids);
        // The lists are compared entry by entry, so order and repeated IDs count too.
        QCOMPARE(tav::parseKeyListing(listing, kind), ids);
    }

    void readRunsTheKindsScript_data()
    {
        QTest::addColumn<KeyKind>("kind");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("ids");
        // The expected names are Unicode text, while the served listings below hold the same names
        // as CP1252 bytes; the round therefore covers the decoding as well.
        QTest::newRow("public") << KeyKind::Public << QStringLiteral("-kv")
                                << QStringList{QStringLiteral("Ana"), QStringLiteral("Jo\u00e3o")};
        QTest::newRow("secret") << KeyKind::Secret << QStringLiteral("-kvs")
                                << QStringList{QStringLiteral("Escrit\u00f3rio")};
    }

    void readRunsTheKindsScript()
    {
        QFETCH(KeyKind, kind);
        QFETCH(QString, option);
        QFETCH(QStringList, ids);
        p = std::make_unique<TempPrefix>(true);
        msgs = std::make_unique<ScriptedMessages>();
        p->installFakePgp();
        // Both listings are served in either row, so running the wrong script would bring back
        // wrong IDs or none rather than pass by chance.
        p->serveListing(TempPrefix::Listing::Public, keyLine("pub", "Ana") + keyLine("pub", "Jo\xe3o"));
        p->serveListing(TempPrefix::Listing::Secret, keyLine("sec", "Escrit\xf3rio"));
        // A listing of the other kind left from before must not be read.
        p->write(QStringLiteral("c:\\tavelin\\chaves"), keyLine("pub", "Velha") + keyLine("sec", "Velha"));

        // "Velha" stands in the old file under both prefixes, so reading it without a new run
        // would show up for either kind.
        QCOMPARE(tav::ReadKeyListing(kind), ids);
        const auto calls = tavtest::readToolCalls(p->logPath());
        // The size is compared first: a failed QCOMPARE returns, so calls[0] is not reached when
        // the log is empty.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].args, QStringList{option});
        QCOMPARE(calls[0].mode, QStringLiteral("hidden"));
        // No answer was queued, and a successful run must not ask for one.
        QVERIFY(msgs->boxes().isEmpty());
    }

    void failedRunShowsNoEarlierListing_data()
    {
        QTest::addColumn<KeyKind>("kind");
        QTest::addColumn<QString>("script");
        // Each kind has its own script, and the box must name the one that failed.
        QTest::newRow("public") << KeyKind::Public << QStringLiteral("c:\\tavelin\\atualiza.bat");
        QTest::newRow("secret") << KeyKind::Secret << QStringLiteral("c:\\tavelin\\atualsec.bat");
    }

    void failedRunShowsNoEarlierListing()
    {
        QFETCH(KeyKind, kind);
        QFETCH(QString, script);
        p = std::make_unique<TempPrefix>(true);
        msgs = std::make_unique<ScriptedMessages>();
        p->installFakePgp();
        // Makes the fake tool end with status 1. The setting lasts until the prefix is dropped,
        // whose destructor clears it.
        qputenv("FAKEPGP_EXIT", "1");
        p->write(QStringLiteral("c:\\tavelin\\chaves"),
                 keyLine("pub", "Anterior") + keyLine("sec", "Anterior"));
        // Exactly one box is allowed for. If none came, the answer would stay pending, and a
        // second box would be recorded as unexpected; cleanup() fails the test in both cases.
        msgs->expectOk();
        // The old file holds a line of either kind, so an empty result means that it was not read
        // after the failure.
        QVERIFY(tav::ReadKeyListing(kind).isEmpty());
        QCOMPARE(tavtest::readToolCalls(p->logPath()).size(), 1);
        // The fake tool was given nothing to say on standard error, so the text ends after the
        // status, with no "Motivo:" part.
        QCOMPARE(msgs->texts(),
                 QStringList{QStringLiteral("A lista de chaves c:\\tavelin\\chaves não foi gerada: ") +
                             script + QStringLiteral(" terminou com erro (código 1).")});
        QCOMPARE(msgs->boxes()[0].style, tav::OkStyle);
        // The old listing must be gone from the disk too, or a later reader could take it for the
        // new one.
        QVERIFY(!p->exists(QStringLiteral("c:\\tavelin\\chaves")));
    }

    void failureReason_data()
    {
        QTest::addColumn<QByteArray>("errorTail");
        QTest::addColumn<QString>("reason");
        // Error text is UTF-8, unlike the CP1252 listings: 0xC3 0xA1 is a single letter here.
        const QByteArray damaged =
            "Erro: o chaveiro c:\\tavelin\\pubring.pgp est\xc3\xa1 danificado (cortado no meio "
            "do pacote do byte 1024); nada foi feito.\n";
        const QString damagedText =
            QStringLiteral("o chaveiro c:\\tavelin\\pubring.pgp est\u00e1 danificado (cortado "
                           "no meio do pacote do byte 1024); nada foi feito.");
        // The "Erro: " at the start is dropped from the reason, as the box supplies its own
        // wording before it.
        QTest::newRow("the tool's error line") << damaged << damagedText;
        QTest::newRow("nothing said") << QByteArray() << QString();
        // Blank lines count as nothing said, and the reason is then empty.
        QTest::newRow("only blank lines") << QByteArray("\n  \r\n") << QString();
        // Three lines are given: an earlier error, the damaged-keyring error and a key line. The
        // middle one is wanted, being the last that begins with "Erro: ", although other output
        // follows it.
        QTest::newRow("the last error line, not what follows it")
            << "Erro: antes\n" + damaged + "  pub  1024/0DBF906D\n"
            << damagedText;
        QTest::newRow("CR LF") << QByteArray("Erro: falhou\r\n") << QStringLiteral("falhou");
        // With no "Erro: " line to choose, the last line that isn't blank is taken whole, which
        // keeps a shell's own complaint visible.
        QTest::newRow("no error line: the last line said")
            << QByteArray("atualiza.bat: 11: pgp: not found\n\n")
            << QStringLiteral("atualiza.bat: 11: pgp: not found");
        // Control characters become their hex codes in angle brackets, the tab included. The
        // literal is split after `\x07` because the "b" that follows is a hex digit and would be
        // read as part of the escape.
        QTest::newRow("controls made visible") << QByteArray("Erro: a\x1b]0;x\x07"
                                                             "b\tc\n")
                                               << QStringLiteral("a<1B>]0;x<07>b<09>c");
        // From 5000 characters the reason keeps 299 and an ellipsis, 300 in all.
        QTest::newRow("bounded") << "Erro: " + QByteArray(5000, 'x')
                                 << QString(299, u'x') + QStringLiteral("\u2026");
    }

    void failureReason()
    {
        QFETCH(QByteArray, errorTail);
        QFETCH(QString, reason);
        QCOMPARE(tav::listingFailureReason(errorTail), reason);
    }

    void failedRunSaysTheToolsReason()
    {
        // The tool named the damaged keyring on its standard error: the box says it too.
        p = std::make_unique<TempPrefix>(true);
        msgs = std::make_unique<ScriptedMessages>();
        p->installFakePgp();
        qputenv("FAKEPGP_EXIT", "1");
        qputenv("FAKEPGP_STDERR", "Erro: o chaveiro c:\\tavelin\\pubring.pgp est\xc3\xa1 danificado (byte "
                                  "inv\xc3\xa1lido (0x00) no byte 0); nada foi feito.\n");
        msgs->expectOk();
        QVERIFY(tav::ReadKeyListing(KeyKind::Public).isEmpty());
        // Compared in full, so the decoding of the UTF-8 bytes and the removal of "Erro: " are
        // checked inside the box as well as in failureReason().
        QCOMPARE(msgs->texts(), QStringList{QStringLiteral(
                                    "A lista de chaves c:\\tavelin\\chaves não foi gerada: "
                                    "c:\\tavelin\\atualiza.bat terminou com erro (código 1). Motivo: o "
                                    "chaveiro c:\\tavelin\\pubring.pgp está danificado (byte inválido "
                                    "(0x00) no byte 0); nada foi feito.")});
    }

    void longErrorOutputKeepsItsEnd()
    {
        // A tool that says much: the box says its last words, no more.
        p = std::make_unique<TempPrefix>(true);
        msgs = std::make_unique<ScriptedMessages>();
        p->installFakePgp();
        // The line that matters comes after 100000 other bytes, so keeping the start of the output
        // instead of its end would lose the reason.
        qputenv("FAKEPGP_EXIT", "1");
        // As much as one environment variable may carry to the fake tool.
        qputenv("FAKEPGP_STDERR", QByteArray(100000, 'y') + "\nErro: sem espa\xc3\xa7o\n");
        msgs->expectOk();
        QVERIFY(tav::ReadKeyListing(KeyKind::Secret).isEmpty());
        QCOMPARE(msgs->boxes().size(), 1);
        // Looks at the end alone; the wording before it is checked in full by
        // failedRunShowsNoEarlierListing().
        QVERIFY2(msgs->texts()[0].endsWith(QStringLiteral("Motivo: sem espaço")),
                 qPrintable(msgs->texts()[0]));
    }

    // Unlike failedRunShowsNoEarlierListing(), this test writes no earlier listing itself. The box
    // must still name the file, and the failed run must not leave one behind.
    void missingListingGivesBoxAndEmptyList()
    {
        p = std::make_unique<TempPrefix>(true);
        msgs = std::make_unique<ScriptedMessages>();
        p->installFakePgp();
        qputenv("FAKEPGP_EXIT", "1");
        msgs->expectOk();
        QVERIFY(tav::ReadKeyListing(KeyKind::Secret).isEmpty());
        QCOMPARE(msgs->boxes().size(), 1);
        QVERIFY(msgs->boxes()[0].text.contains(QStringLiteral("c:\\tavelin\\chaves")));
        QVERIFY(!p->exists(QStringLiteral("c:\\tavelin\\chaves")));
    }

    void noKeyLinesGiveEmptyListSilently()
    {
        p = std::make_unique<TempPrefix>(true);
        msgs = std::make_unique<ScriptedMessages>();
        p->installFakePgp();
        p->serveListing(TempPrefix::Listing::Public,
                        "Key ring: 'c:\\tavelin\\pubring.pgp'\r\n0 matching keys found.\r\n");
        // The run succeeds and its listing has a header and a trailer but no keys. An empty
        // keyring is a valid answer, so the empty list comes without a box; the tests above get
        // the same empty list from a failure and tell it apart by the box.
        QVERIFY(tav::ReadKeyListing(KeyKind::Public).isEmpty());
        QVERIFY(msgs->boxes().isEmpty());
    }
};

// Runs the private slots as tests, once for each row of the matching _data slot, with init() and
// cleanup() around every row.
QTEST_MAIN(TestKeyListing)
#include "tst_keylisting.moc"
