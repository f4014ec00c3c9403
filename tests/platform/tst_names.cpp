// The rules for bare file names and the text around them, which the windows and the pgp
// command both go by: the name "Confirma" accepts for a decrypted file, the name the command
// writes a message's contents under, the drive of a path argument, the classic Trim, and
// outside text made harmless to show.
#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/winfs.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validFileName_data();
    void validFileName();
    void trimSpaces_data();
    void trimSpaces();
    void visibleControls_data();
    void visibleControls();
    void driveOf_data();
    void driveOf();
    void withReason();
};

void TestNames::validFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("name.ext") << u"novo.txt"_s << true;
    QTest::newRow("no extension") << u"novo"_s << true;
    QTest::newRow("inner space") << u"carta nova.doc"_s << true;
    QTest::newRow("accents") << u"relação.doc"_s << true;
    QTest::newRow("leading dot") << u".novo"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("backslash") << u"sub\\novo.txt"_s << false;
    QTest::newRow("slash") << u"sub/novo.txt"_s << false;
    QTest::newRow("drive") << u"c:novo.txt"_s << false;
    QTest::newRow("dot") << u"."_s << false;
    QTest::newRow("dot dot") << u".."_s << false;
    QTest::newRow("trailing dot") << u"novo."_s << false;
    for (const char16_t c : u"<>\"|?*")
        if (c)
            QTest::addRow("char %c", char(c)) << (u"no"_s + QChar(c) + u"vo"_s) << false;
    QTest::newRow("tab") << u"no\tvo"_s << false;
    QTest::newRow("newline") << u"novo\n"_s << false;
    // Where the window's and the command's copies of the rule parted, the stricter one holds.
    QTest::newRow("DEL") << u"no\x7fvo"_s << false;
    QTest::newRow("C1 control") << (u"no"_s + QChar(0x85) + u"vo"_s) << false;
    QTest::newRow("trailing space") << u"novo "_s << false;
    QTest::newRow("255 bytes") << QString(255, u'x') << true;
    QTest::newRow("256 bytes") << QString(256, u'x') << false;
    QTest::newRow("over 255 bytes in UTF-8") << QString(128, u'ç') << false;
}

void TestNames::validFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(win::isValidFileName(name), plain);
}

void TestNames::trimSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("both ends") << u"  Ana Souza  "_s << u"Ana Souza"_s;
    QTest::newRow("nothing to trim") << u"Ana"_s << u"Ana"_s;
    QTest::newRow("spaces only") << u"   "_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("tab stays") << u"\tAna\t"_s << u"\tAna\t"_s;
    QTest::newRow("no-break space stays") << u"Ana\u00a0 "_s << u"Ana\u00a0"_s;
}

void TestNames::trimSpaces()
{
    QFETCH(QString, text);
    QTEST(win::trimSpaces(text), "trimmed");
}

void TestNames::visibleControls_data()
{
    // The same rule for a name the command shows on its terminal and for a reason of the
    // tool's that a window shows.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain, accents kept")
        << u"o chaveiro está danificado"_s << u"o chaveiro está danificado"_s;
    QTest::newRow("escape and bell") << u"a\x1b]0;x\x07"_s + u"b"_s << u"a<1B>]0;x<07>b"_s;
    QTest::newRow("line ends and tab") << u"a\r\nb\tc"_s << u"a<0D><0A>b<09>c"_s;
    QTest::newRow("C1 and DEL") << u"\u009b\u007f"_s << u"<9B><7F>"_s;
    QTest::newRow("right-to-left override") << u"fdp\u202Ecod.exe"_s << u"fdp<U+202E>cod.exe"_s;
    QTest::newRow("a pair kept, a lone half shown") << QString::fromUcs4(U"\U0001F600") + QChar(0xDC00)
                                                    << QString::fromUcs4(U"\U0001F600") + u"<U+DC00>"_s;
}

void TestNames::visibleControls()
{
    QFETCH(QString, text);
    QTEST(win::visibleControls(text), "shown");
}

void TestNames::driveOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("drive");
    QTest::newRow("upper") << u"C:\\tavelin"_s << QChar(u'C');
    QTest::newRow("lower, made upper") << u"a:carta.pgp"_s << QChar(u'A');
    QTest::newRow("drive alone") << u"z:"_s << QChar(u'Z');
    QTest::newRow("relative") << u"carta.pgp"_s << QChar();
    QTest::newRow("root of the current drive") << u"\\dados"_s << QChar();
    QTest::newRow("host path") << u"/tmp/x"_s << QChar();
    QTest::newRow("digit") << u"1:x"_s << QChar();
    QTest::newRow("letter outside ASCII") << u"ç:x"_s << QChar();
    QTest::newRow("one character") << u"c"_s << QChar();
}

void TestNames::driveOf()
{
    QFETCH(QString, path);
    QTEST(win::driveOf(path), "drive");
}

void TestNames::withReason()
{
    QCOMPARE(win::withReason(u"Não foi possível apagar o arquivo C:\\X"_s,
                             win::Status::failure(u"acesso negado"_s)),
             u"Não foi possível apagar o arquivo C:\\X (acesso negado)."_s);
}

QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
