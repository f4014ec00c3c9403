// The pure parts of what the pgp command does for the clerk at the terminal: its settings
// file, the time zone the program hands it, GnuPG's reasons in Portuguese, the fingerprint as
// it is read aloud, the window's title, lines laid out to the terminal's width, the progress
// bar, and the dates that let the clerk judge a key.
#undef QT_NO_CAST_FROM_ASCII
#include "pgp/commands/certify.h"
#include "pgp/commands/table.h"
#include "pgp/files/config.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/session.h"
#include "pgp/rules/listing.h"
#include "pgp/rules/localtime.h"
#include "pgp/rules/options.h"
#include "pgp/rules/reasons.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"
#include "pgp/terminal/title.h"

#include <gpgme.h>

#include <QDateTime>
#include <QTest>

#include <ctime>

using namespace pgpcmd;

// Needed so that addColumn<Doing> and QFETCH(Doing) in the reasons test can carry the enum through
// QTest's table. It stands at global scope, with the full name, because the macro specialises a Qt
// template and cannot sit inside a namespace.
Q_DECLARE_METATYPE(pgpcmd::Doing)

class TestPgpClerk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs slots by name: config_data fills a table, then config runs once for each of its
    // rows. Renaming one of a pair without the other breaks that link. Slots with no _data
    // partner, such as fingerprint, run once.
    void config_data();
    void config();
    void posixTimeZone_data();
    void posixTimeZone();
    void timesInTheOfficeZone();
    void reasons_data();
    void reasons();
    void fingerprint();
    void title_data();
    void title();
    void noReasonSaidTwice();
    void columns_data();
    void columns();
    void wrap_data();
    void wrap();
    void wrappedLinesFit_data();
    void wrappedLinesFit();
    void bar_data();
    void bar();
    void usageFitsAndSpeaksAsTheWindows();
    void keyDates_data();
    void keyDates();
    void expiryWarning_data();
    void expiryWarning();
};

void TestPgpClerk::config_data()
{
    // Column names and types must match the QFETCH lines of config exactly, since QTest looks
    // columns up by name at run time and stops on a type mismatch.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("encryptToSelf");
    QTest::newRow("no file, no setting") << QByteArray() << false;
    // The comment holds Latin-1 bytes that are not valid UTF-8, so the parser must get past them,
    // and past CR LF, to reach the setting below.
    QTest::newRow("installed file, CR LF and comments")
        << QByteArray("# Configura\xe7\xe3o\r\n#\r\nEncryptToSelf = on\r\n") << true;
    QTest::newRow("any case, no spaces") << QByteArray("encrypttoself=ON\n") << true;
    // The literal is split after the mark because a hex escape takes as many hex digits as follow
    // it: the E of EncryptToSelf would otherwise be read as part of \xBF.
    QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF"
                                                         "EncryptToSelf = on\r\n")
                                           << true;
    QTest::newRow("turned off") << QByteArray("EncryptToSelf = off\n") << false;
    QTest::newRow("commented out") << QByteArray("# EncryptToSelf = on\n") << false;
    QTest::newRow("comment after the value") << QByteArray("EncryptToSelf = yes # para mim\n") << true;
    // A repeated name is not an error. Here "on" is read first, then "0", which counts as off, so
    // the result is false.
    QTest::newRow("last one wins") << QByteArray("EncryptToSelf = on\nEncryptToSelf = 0\n") << false;
    QTest::newRow("unreadable value: default") << QByteArray("EncryptToSelf = talvez\n") << false;
    QTest::newRow("other names left alone") << QByteArray("Armor = on\nMyName = Ana\n") << false;
}

void TestPgpClerk::config()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, encryptToSelf);
    QCOMPARE(parseConfig(text).encryptToSelf, encryptToSelf);
}

// POSIX gives the offset as what must be added to local time to reach UTC, so its sign is the
// reverse of the one handed in: "-3" becomes "<-03>3". The name in angle brackets keeps the usual
// sign, with the hours padded to two digits. An empty result means that the value has no
// translation.
void TestPgpClerk::posixTimeZone_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QByteArray>("posix");
    QTest::newRow("Brazil, as the program sets it") << QByteArray("-3") << QByteArray("<-03>3");
    QTest::newRow("east, with a sign") << QByteArray("+2") << QByteArray("<+02>-2");
    QTest::newRow("east, without a sign") << QByteArray("9") << QByteArray("<+09>-9");
    // Minutes go into the name without a colon, "+0530", but keep it in the offset, "-5:30".
    QTest::newRow("half hours") << QByteArray("+5:30") << QByteArray("<+0530>-5:30");
    QTest::newRow("west, two digits") << QByteArray("-10") << QByteArray("<-10>10");
    QTest::newRow("Greenwich") << QByteArray("0") << QByteArray("<+00>0");
    // Zero has one form only, so the minus sign must not survive into the name as "-00".
    QTest::newRow("minus zero") << QByteArray("-0") << QByteArray("<+00>0");
    QTest::newRow("a zone name: left alone") << QByteArray("America/Sao_Paulo") << QByteArray();
    QTest::newRow("POSIX form: left alone") << QByteArray("BRT3") << QByteArray();
    QTest::newRow("unset") << QByteArray() << QByteArray();
    // The range is checked as well as the shape: -10 above is translated, while -15 gives nothing,
    // as do the 75 minutes of the next row.
    QTest::newRow("out of range") << QByteArray("-15") << QByteArray();
    QTest::newRow("bad minutes") << QByteArray("-3:75") << QByteArray();
}

void TestPgpClerk::posixTimeZone()
{
    QFETCH(QByteArray, tz);
    QFETCH(QByteArray, posix);
    // The pgpcmd:: prefix is required. Inside this class the plain name finds the test slot of the
    // same name, which hides the function that the using directive brings in.
    QCOMPARE(pgpcmd::posixTimeZone(tz), posix);
}

void TestPgpClerk::timesInTheOfficeZone()
{
    // 2023-11-14 22:13:20 UTC is 19:13 in Brazil.
    const QByteArray saved = qgetenv("TZ");
    // TZ gets the same short form as the first row of posixTimeZone_data, and the steps depend on
    // order: set it, let adoptDosTimeZone act on it, and only then format the time.
    qputenv("TZ", "-3");
    adoptDosTimeZone();
    const QString shown = QDateTime::fromSecsSinceEpoch(1700000000).toString("yyyy/MM/dd hh:mm");
    // The zone is put back before the comparison, because a failing QCOMPARE returns from the slot
    // at once and would leave the changed zone to the tests that follow. The tzset call makes the
    // C library read TZ again.
    qputenv("TZ", saved);
    ::tzset();
    QCOMPARE(shown, QString("2023/11/14 19:13"));
}

// The same GnuPG code can need different words according to what was being done: GPG_ERR_NO_DATA
// is "not an encrypted message" while decrypting, but "no keys in the file" while adding keys. The
// rows pair code and Doing to fix both readings.
void TestPgpClerk::reasons_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<Doing>("doing");
    QTest::addColumn<QString>("text");
    QTest::newRow("not a message") << int(GPG_ERR_NO_DATA) << Doing::Decrypting
                                   << "este arquivo não é uma mensagem criptografada";
    QTest::newRow("a file without keys")
        << int(GPG_ERR_NO_DATA) << Doing::AddingKeys << "o arquivo não contém chaves";
    QTest::newRow("message for someone else") << int(GPG_ERR_NO_SECKEY) << Doing::Decrypting
                                              << "esta mensagem não foi criptografada para a sua chave";
    QTest::newRow("secret key missing")
        << int(GPG_ERR_NO_SECKEY) << Doing::Anything << "a chave secreta não está neste computador";
    QTest::newRow("bad passphrase") << int(GPG_ERR_BAD_PASSPHRASE) << Doing::Anything << "senha incorreta";
    QTest::newRow("public key missing")
        << int(GPG_ERR_NO_PUBKEY) << Doing::Anything << "a chave pública não está no chaveiro";
    QTest::newRow("damaged message") << int(GPG_ERR_BAD_DATA) << Doing::Decrypting
                                     << "o arquivo está danificado ou não é uma mensagem criptografada";
    QTest::newRow("cut short") << int(GPG_ERR_TRUNCATED) << Doing::Decrypting
                               << "o arquivo está incompleto (foi cortado)";
    QTest::newRow("disk full") << int(GPG_ERR_ENOSPC) << Doing::Anything << "não há espaço no disco";
    QTest::newRow("expired key") << int(GPG_ERR_KEY_EXPIRED) << Doing::Anything << "a chave venceu";
}

void TestPgpClerk::reasons()
{
    QFETCH(int, code);
    QFETCH(Doing, doing);
    QFETCH(QString, text);
    const GpgME::Error err = GpgME::Error::fromCode(unsigned(code));
    QCOMPARE(reasonText(err, doing), text);
    // reason takes no Doing, so it can only be held against the rows whose wording is the general
    // one.
    if (doing == Doing::Anything)
        QCOMPARE(reason(err), text); // what every other message of the command says
    // A reason the table lacks still says something.
    QVERIFY(!reasonText(GpgME::Error::fromCode(GPG_ERR_WRONG_CARD), doing).isEmpty());
}

void TestPgpClerk::fingerprint()
{
    // The input mixes upper and lower case on purpose. The 40 digits come out in capitals, in ten
    // groups of four, with a double space after the fifth group to mark the middle.
    QCOMPARE(fingerprintText("0123456789abcdef0123456789ABCDEF01234567"),
             QString("Impressão digital: 0123 4567 89AB CDEF 0123  4567 89AB CDEF 0123 4567"));
}

void TestPgpClerk::title_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("title");
    // Only the last part of the path reaches the title. The key names and the output file are left
    // out.
    QTest::newRow("encrypt") << QStringList{"-es", "C:\\DADOS\\carta.txt", "Bruno", "-u", "Ana",
                                            "-o",  "C:\\CRIPTO\\carta.pgp"}
                             << "TAVELIN - criptografar carta.txt";
    QTest::newRow("decrypt") << QStringList{"-p", "c:\\tavelin\\trab\\CARTA.PGP"}
                             << "TAVELIN - decriptografar CARTA.PGP";
    // A forward slash separates folders as well as a backslash does, so both kinds of path shorten
    // to the file name.
    QTest::newRow("host path") << QStringList{"-p", "/tmp/x/carta.pgp"}
                               << "TAVELIN - decriptografar carta.pgp";
    QTest::newRow("make a key pair") << QStringList{"-kg", "1"} << "TAVELIN - criar par de chaves";
    QTest::newRow("add a key") << QStringList{"-ka", "C:\\TAVELIN\\CHAASC\\bruno.asc"}
                               << "TAVELIN - adicionar chave bruno.asc";
    QTest::newRow("remove a key") << QStringList{"-kr", "Bruno Lima <b@y.com>"}
                                  << "TAVELIN - remover chave Bruno Lima <b@y.com>";
    QTest::newRow("control characters cannot end the title")
        << QStringList{"-es", "C:\\DADOS\\a\x07\x1b]0;x\xc2\x9b.txt", "B", "-u", "A", "-o", "C:\\x.pgp"}
        << "TAVELIN - criptografar a??]0;x?.txt";
    QTest::newRow("listing: no window, no title") << QStringList{"-kv"} << QString();
}

void TestPgpClerk::title()
{
    QFETCH(QStringList, args);
    QFETCH(QString, title);
    const Options o = parseOptions(args);
    // Checked first, so that a row whose arguments do not parse fails with the parser's own
    // message and not with a puzzling difference in titles.
    QVERIFY2(o.ok(), qPrintable(o.error));
    QCOMPARE(windowTitle(o), title);
}

void TestPgpClerk::noReasonSaidTwice()
{
    // Every message puts its own "não foi possível ...:" before GnuPG's reason, so no reason
    // may begin with it ("não foi possível decifrar: não foi possível decifrar: ...").
    for (unsigned code = 1; code < GPG_ERR_CODE_DIM; ++code) {
        for (const Doing doing : {Doing::Anything, Doing::Decrypting, Doing::AddingKeys}) {
            const QString text = reasonText(GpgME::Error::fromCode(code), doing);
            QVERIFY2(!text.startsWith("não foi possível"), qPrintable(text));
        }
    }
    QCOMPARE(reasonText(GpgME::Error::fromCode(GPG_ERR_DECRYPT_FAILED), Doing::Decrypting),
             QString("a mensagem está danificada ou a chave não é a certa"));
}

// Columns are neither bytes nor QChars. "decriptografação" is 16 columns though its UTF-8 form is
// longer, a combining accent adds nothing to its letter, and a wide character takes two.
void TestPgpClerk::columns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::newRow("accents, composed") << "decriptografação" << 16;
    QTest::newRow("accent as a combining mark") << QString("a") + QChar(0x0301) + "b" << 2;
    QTest::newRow("wide characters") << QString::fromUcs4(U"\u6F22\u5B57") << 4;
    // U+1F600 is stored as two QChars, which must be measured together as one wide character: 2
    // columns, plus 1 for the x.
    QTest::newRow("a pair outside the first plane") << QString::fromUcs4(U"\U0001F600x") << 3;
    QTest::newRow("visible form of a control") << "<1B>" << 4;
}

void TestPgpClerk::columns()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QCOMPARE(terminalColumns(text), columns);
}

// Rows give a text, a width and the exact result. Breaks replace an ordinary space, never a
// kNoBreak, and kNoBreak is still in the text that comes out.
void TestPgpClerk::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown");
    const QString nb(kNoBreak);
    QTest::newRow("fits") << "Arquivo decriptografado: carta.txt" << 80
                          << "Arquivo decriptografado: carta.txt";
    QTest::newRow("exactly the width") << QString(20, 'x') << 20 << QString(20, 'x');
    // A width of 0 turns wrapping off, and does not mean that nothing fits.
    QTest::newRow("no width: as it is") << "um texto longo demais" << 0 << "um texto longo demais";
    QTest::newRow("at the last space that fits")
        << "Assinatura correta de \"Ana\", feita em 2026/12/17" + nb + "04:02." << 40
        << "Assinatura correta de \"Ana\", feita em\n2026/12/17" + nb + "04:02.";
    // Up to the end of the date the line is 54 columns and would fit in 58, but the time joined by
    // kNoBreak brings it to 61. The break therefore falls before the date, and both move down.
    QTest::newRow("the date and its time stay together")
        << "Assinatura correta de \"Ana Souza\", feita em 2026/12/17" + nb + "04:02." << 58
        << "Assinatura correta de \"Ana Souza\", feita em\n2026/12/17" + nb + "04:02.";
    QTest::newRow("each line apart") << "aaa bbb\nccc ddd eee" << 7 << "aaa bbb\nccc ddd\neee";
    // The first line ends at column 27, since "vence" would take it to 33. The six leading spaces
    // are repeated, so the second line still reads as part of the same entry.
    QTest::newRow("indent kept on the continuation")
        << "      criada em 2026/12/16, vence em 2027/12/16" << 30
        << "      criada em 2026/12/16,\n      vence em 2027/12/16";
    // The visible question is exactly 28 columns and the space after it is a 29th. That space
    // neither forces a break nor is dropped, because the clerk's answer is typed after it.
    QTest::newRow("a question keeps its trailing space")
        << "Certificar esta chave (s/N)? " << 28 << "Certificar esta chave (s/N)? ";
    QTest::newRow("a question broken keeps it too") << "Certificar esta chave com a sua chave (s/N)? " << 30
                                                    << "Certificar esta chave com a\nsua chave (s/N)? ";
    // The path is 39 columns and cannot fit on any line of 30, so it starts a line of its own and
    // is cut after the last slash that fits, at column 26. The remainder then goes on with the
    // next word.
    QTest::newRow("a path longer than a line is cut after a folder")
        << "Criptografando /tmp/pasta-muito-comprida/documento.txt para" << 30
        << "Criptografando\n/tmp/pasta-muito-comprida/\ndocumento.txt para";
    // With neither a space nor a slash to use, the word is cut at the width itself: 25 letters
    // become 10, 10 and 5.
    QTest::newRow("a word without a place to cut")
        << QString(25, 'x') << 10 << "xxxxxxxxxx\nxxxxxxxxxx\nxxxxx";
    QTest::newRow("wide characters count two") << QString::fromUcs4(U"\u6F22\u5B57\u6F22 \u5B57\u6F22") << 6
                                               << QString::fromUcs4(U"\u6F22\u5B57\u6F22\n\u5B57\u6F22");
}

void TestPgpClerk::wrap()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, shown);
    QCOMPARE(wrapForTerminal(text, width), shown);
}

void TestPgpClerk::wrappedLinesFit_data()
{
    QTest::addColumn<int>("width");
    for (int width : {33, 47, 60, 80})
        QTest::addRow("%d columns", width) << width;
}

void TestPgpClerk::wrappedLinesFit()
{
    // Whatever the width: no line wider, no word lost or split where a space was at hand.
    QFETCH(int, width);
    const QString text = "ATENÇÃO: a chave de destino vence em 2027/01/05 (daqui a 12 dias); peça ao "
                         "parceiro a chave renovada.\n      ID 0x8C92D2E87396A5D5, impressão digital "
                         "8EC0 3530 3606 651C CF96 A742 8C92 D2E8 7396 A5D5";
    const QString shown = wrapForTerminal(text, width);
    for (const QString &line : shown.split('\n'))
        QVERIFY2(terminalColumns(line) <= width, qPrintable(line));
    // simplified turns each run of white space, line breaks and indents included, into one space.
    // The two sides are then equal only if the words are the same: a word cut in two would show an
    // extra space.
    QCOMPARE(shown.simplified(), text.simplified());
    QVERIFY2(shown.contains("2027/01/05"), qPrintable(shown));
}

void TestPgpClerk::bar_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("start") << 0 << 10 << QByteArray("[..........]   0%");
    // Partial cells are rounded down: 45% of 10 cells is 4.5, drawn as 4. The number is padded to
    // three places, so the text keeps its length as it advances.
    QTest::newRow("part") << 45 << 10 << QByteArray("[####......]  45%");
    QTest::newRow("done") << 100 << 10 << QByteArray("[##########] 100%");
}

// The text is the bar plus 7 characters: two brackets, a space, three places for the number and
// the percent sign. A bar of 40 therefore takes 47, which fits in 48 columns with one to spare,
// while at 47 columns barWidth must already return less than 40.
void TestPgpClerk::bar()
{
    QFETCH(int, percent);
    QFETCH(int, width);
    QFETCH(QByteArray, text);
    QCOMPARE(console::barText(percent, width), text);
    // The whole bar fits the terminal with a column to spare, so that it never wraps.
    QCOMPARE(console::barWidth(80), 40);
    // A terminal whose width comes as 0 gets the same bar as one of 80 columns, not an empty one.
    QCOMPARE(console::barWidth(0), 40);
    for (int columns : {30, 40, 47, 48})
        QVERIFY(console::barText(100, console::barWidth(columns)).size() < columns);
}

void TestPgpClerk::usageFitsAndSpeaksAsTheWindows()
{
    const QString usage = usageText();
    for (const QString &line : usage.split('\n'))
        QVERIFY2(terminalColumns(line) <= 80, qPrintable(line));
    QVERIFY(usage.contains("criptografa para CHAVE"));
    QVERIFY(usage.contains("decriptografa na pasta atual"));
    // Keeps a second word for the same action out of the help, which would also be caught inside
    // "decifra ".
    QVERIFY(!usage.contains("cifra "));
}

void TestPgpClerk::keyDates_data()
{
    QTest::addColumn<QDate>("expires");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("revoked");
    QTest::addColumn<QString>("text");
    // A null QDate stands for a key with no end date.
    QTest::newRow("never") << QDate() << false << false << "      criada em 2026/12/16, não vence";
    QTest::newRow("ends") << QDate(2027, 12, 16) << false << false
                          << "      criada em 2026/12/16, vence em 2027/12/16";
    QTest::newRow("expired") << QDate(2026, 12, 31) << true << false
                             << "      criada em 2026/12/16, vencida em 2026/12/31";
    // Revocation goes before the date: this key would still have a year to run, yet the text
    // leaves the end date out altogether.
    QTest::newRow("revoked") << QDate(2027, 12, 16) << false << true
                             << "      criada em 2026/12/16, revogada";
}

void TestPgpClerk::keyDates()
{
    QFETCH(QDate, expires);
    QFETCH(bool, expired);
    QFETCH(bool, revoked);
    QFETCH(QString, text);
    // The braces fill the structure by position: created, expires, expired, revoked. The last two
    // are both bool, so swapping them would compile and give the wrong words.
    QCOMPARE(keyDatesText({QDate(2026, 12, 16), expires, expired, revoked}), text);
}

void TestPgpClerk::expiryWarning_data()
{
    QTest::addColumn<qint64>("until");
    QTest::addColumn<QString>("text");
    // 2026/12/17 10:00 UTC.
    const qint64 now = QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 day = 24 * 3600;
    // 0 means that the key has no end. It must not be taken as a moment in 1970, long past.
    QTest::newRow("never") << qint64(0) << QString();
    QTest::newRow("in 31 days") << now + 31 * day << QString();
    // Thirty days is the last distance that warns, as the row above it stays silent at 31. From 17
    // December, 30 days leads to 16 January of the next year.
    QTest::newRow("in 30 days")
        << now + 30 * day << "ATENÇÃO: a chave de destino vence em 2027/01/16 (daqui a 30 dias); faça isto.";
    QTest::newRow("in 12 days")
        << now + 12 * day << "ATENÇÃO: a chave de destino vence em 2026/12/29 (daqui a 12 dias); faça isto.";
    // 16 hours after 10:00 is 02:00 on the 18th. Less than a full day remains, but the calendar
    // date has changed, so the answer is "amanhã": dates are compared, not blocks of 24 hours.
    QTest::newRow("tomorrow, less than a day ahead")
        << now + 16 * 3600 << "ATENÇÃO: a chave de destino vence em 2026/12/18 (amanhã); faça isto.";
    QTest::newRow("today") << now + 3600
                           << "ATENÇÃO: a chave de destino vence em 2026/12/17 (hoje); faça isto.";
}

void TestPgpClerk::expiryWarning()
{
    QFETCH(qint64, until);
    QFETCH(QString, text);
    // Must be the same moment as in expiryWarning_data, since the rows are built as distances from
    // it. Passing it in, instead of reading the clock, keeps the expected dates fixed.
    const qint64 now = QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    // The caller supplies the subject and the advice without punctuation. The function adds the
    // "ATENÇÃO: " before them, the semicolon between and the final full stop.
    QCOMPARE(pgpcmd::expiryWarning("a chave de destino", until, now, "faça isto"), text);
}

// Builds a main with QCoreApplication, so the tests run with no display. The moc file is included
// below because a Q_OBJECT class declared in a .cpp needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestPgpClerk)
#include "tst_pgpclerk.moc"
