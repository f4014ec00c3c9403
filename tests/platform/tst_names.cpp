// The rules for bare file names and the text around them, which the windows and the pgp
// command both go by: the name "Confirma" accepts for a decrypted file, the name the command
// writes a message's contents under, the drive of a path argument, the classic Trim, and
// outside text made harmless to show.
#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/winfs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Runs functions of the win namespace against tables of input and expected result, then carries
// one file with an undecodable name through real file operations. Qt Test calls the private slots
// as tests; a slot ending in _data fills a table first, and the slot of the same name runs once
// per row. Rows are read back by column name and type, so both must agree between the two slots.
// The object has no fields, so no test depends on another having run. The host name, visible text
// and disk tests rely on one shared convention: a byte that is no valid UTF-8 travels in a QString
// as a lone low surrogate.
class TestNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validFileName_data();
    void validFileName();
    void trimSpaces_data();
    void trimSpaces();
    void visibleText_data();
    void visibleText();
    void driveOf_data();
    void driveOf();
    void withReason();
    void hostNameKeepsBytes_data();
    void hostNameKeepsBytes();
    void hostFileByItsBytes();
    void toolTemporaryName();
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
    // Windows drops a final dot or space from a name, so such a name would not come back as it was
    // typed.
    QTest::newRow("trailing dot") << u"novo."_s << false;
    // The range covers the literal's terminating null as well; the test on c keeps it from
    // becoming a row.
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
    // The limit counts encoded bytes, not characters: 128 times ç at two bytes each is 256, one
    // too many, though the string is only 128 long.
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
    // QString compares a null and an empty string as equal, so this row does not fix which of the
    // two is returned.
    QTest::newRow("spaces only") << u"   "_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("tab stays") << u"\tAna\t"_s << u"\tAna\t"_s;
    // Only the plain space at the very end goes; trimming by Unicode white space would take the
    // U+00A0 too.
    QTest::newRow("no-break space stays") << u"Ana\u00a0 "_s << u"Ana\u00a0"_s;
}

void TestNames::trimSpaces()
{
    QFETCH(QString, text);
    QTEST(win::trimSpaces(text), "trimmed");
}

void TestNames::visibleText_data()
{
    // The same rule for a name the command shows on its terminal and for a reason of the
    // tool's that a window shows.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain, accents kept")
        << u"o chaveiro está danificado"_s << u"o chaveiro está danificado"_s;
    // The literal is split because a hex escape takes every hex digit after it: \x07b in one piece
    // would be the single character 0x7B.
    QTest::newRow("escape and bell") << u"a\x1b]0;x\x07"_s + u"b"_s << u"a<1B>]0;x<07>b"_s;
    QTest::newRow("line ends and tab") << u"a\r\nb\tc"_s << u"a<0D><0A>b<09>c"_s;
    QTest::newRow("C1 and DEL") << u"\u009b\u007f"_s << u"<9B><7F>"_s;
    QTest::newRow("right-to-left override") << u"fdp\u202Ecod.exe"_s << u"fdp<U+202E>cod.exe"_s;
    // A surrogate is shown as a code only when it stands alone. U+DC00 keeps the long form, unlike
    // 0xDCE9, which stands for a byte and is shown as <E9>.
    QTest::newRow("a pair kept, a lone half shown") << QString::fromUcs4(U"\U0001F600") + QChar(0xDC00)
                                                    << QString::fromUcs4(U"\U0001F600") + u"<U+DC00>"_s;
}

void TestNames::visibleText()
{
    QFETCH(QString, text);
    QTEST(win::visibleText(text), "shown");
}

void TestNames::driveOf_data()
{
    QTest::addColumn<QString>("path");
    // A null QChar in this column means that the path names no drive.
    QTest::addColumn<QChar>("drive");
    QTest::newRow("upper") << u"C:\\tavelin"_s << QChar(u'C');
    QTest::newRow("lower, made upper") << u"a:carta.pgp"_s << QChar(u'A');
    QTest::newRow("drive alone") << u"z:"_s << QChar(u'Z');
    QTest::newRow("relative") << u"carta.pgp"_s << QChar();
    QTest::newRow("root of the current drive") << u"\\dados"_s << QChar();
    QTest::newRow("host path") << u"/tmp/x"_s << QChar();
    QTest::newRow("digit") << u"1:x"_s << QChar();
    // ç is a letter to Unicode, so a check by QChar::isLetter alone would wrongly accept it as a
    // drive.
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

void TestNames::hostNameKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    const QChar e9(0xDCE9);
    QTest::newRow("ascii") << QByteArray("carta.doc") << u"carta.doc"_s;
    QTest::newRow("utf-8") << QByteArray("a\xc3\xa7\xc3\xa3o.txt") << u"ação.txt"_s;
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80.txt") << QString::fromUcs4(U"\U0001F600.txt");
    QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.txt") << u"caf"_s + e9 + u".txt"_s;
    // The sequence lacks its third byte, so each byte present is kept by itself; one replacement
    // character for both would lose them.
    QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << u"a"_s + QChar(0xDCE2) + QChar(0xDC82);
    // A lenient decoder reads C0 AF as a slash, which would turn a bare name into a path.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QString(QChar(0xDCC0)) + QChar(0xDCAF);
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xb3\xa9") << QString(QChar(0xDCED)) + QChar(0xDCB3) + QChar(0xDCA9);
    // These bytes work out to 0x110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                   << QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80);
    // The emoji itself ends in a low surrogate, so the way back must take the pair together before
    // it reads 0xDCFF as the byte FF.
    QTest::newRow("byte after a pair")
        << QByteArray("\xf0\x9f\x98\x80\xff") << QString::fromUcs4(U"\U0001F600") + QChar(0xDCFF);
}

void TestNames::hostNameKeepsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(win::hostName(bytes), name);
    // The way back must restore the exact bytes, or a listed file could not be opened again.
    QCOMPARE(win::hostBytes(name), bytes);
    // What the lists show: the byte, never a character it is not.
    if (bytes == "caf\xe9.txt")
        QCOMPARE(win::visibleText(name), u"caf<E9>.txt"_s);
}

// A file whose name is no UTF-8, found by a listing, is the same file for every operation.
void TestNames::hostFileByItsBytes()
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray raw = folder + "/caf\xe9.txt";
    // The file is made by the POSIX call so that the byte E9 reaches the disk untouched by any
    // QString conversion.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "conteudo", 8), ssize_t(8));
    ::close(fd);
    const QStringList listed = win::fs::listHostFolder(dir.path(), u"*.txt"_s);
    QCOMPARE(listed, QStringList{u"caf"_s + QChar(0xDCE9) + u".txt"_s});
    const QString host = dir.path() + u'/' + listed.first();
    QCOMPARE(win::fs::hostAttributes(host).has_value(), true);
    QVERIFY(win::fs::copyHost(host, dir.path() + u"/copia.txt"_s));
    QFile copy(dir.path() + u"/copia.txt"_s);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("conteudo"));
    QVERIFY(win::fs::copyHost(dir.path() + u"/copia.txt"_s, dir.path() + u"/outra"_s + QChar(0xDCE9)));
    QCOMPARE(::access((folder + "/outra\xe9").constData(), F_OK), 0);
}

void TestNames::toolTemporaryName()
{
    QVERIFY(win::isToolTemporaryName(u".pgp-tmp-4242-aB3xY9"_s));
    // The leading dot is part of the pattern; the same name without it is taken for a user's file.
    QVERIFY(!win::isToolTemporaryName(u"pgp-tmp-4242-aB3xY9"_s));
    QVERIFY(!win::isToolTemporaryName(u"carta.doc"_s));
}

QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
