// The pgp command end to end, with real GnuPG in short temporary homes: ours (PGPPATH) and a
// partner's driven by stock gpg, so that what we write must open in gpg and the reverse.
// Paths go through a temporary prefix's drive map as the program passes them. The agents
// started for the homes are stopped at the end.
//
// Arguments and expectations are literals throughout; this file lets them become QStrings.
#undef QT_NO_CAST_FROM_ASCII
#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/tempprefix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

using Result = tavtest::ProcessRun;

// The partner's keys and ours are told apart only by these strings, so the domains matter:
// x.com.br is shared by kAna and kCaio, which exportRefused() uses as an ambiguous user ID. The
// passphrases end in a line feed because they are fed to standard input as typed lines.
const QString kAna = "Ana Souza <ana@x.com.br>";
const QByteArray kAnaPass = "senha da Ana\n";
const QString kCaio = "Caio Prado <caio@x.com.br>";
const QString kBruno = "Bruno Lima <bruno@y.com>";
const QByteArray kBrunoPass = "senha do Bruno\n";
const QString kOther = "Outro <outro@z.com>";

// The same seed gives the same bytes on each run, and such bytes do not compress. The size must be
// a multiple of 4: the generator fills size / 4 whole words, so 300000 bytes are 75000 words, and
// a remainder would stay uninitialized.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Repetitive text that compresses well. Whole lines are added until the size is reached or passed,
// then the excess is cut, so the result has exactly the size asked for. The cut may fall inside a
// line or a UTF-8 sequence; callers compare bytes, so that does not matter.
QByteArray textBytes(int size)
{
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text += "Linha " + QByteArray::number(i) +
                ": segue o relatório do escritório, com os valores do mês.\r\n";
    text.truncate(size);
    return text;
}

// Hidden and system entries are included so that a leftover temporary file breaks the comparisons
// made with this list. Names sort with capitals first, which is why "CARTA.PGP" is expected before
// "carta.doc". A folder that does not exist gives an empty list too.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The listing as text: CP1252 bytes, lines ended by CR LF.
QStringList listingLines(const QByteArray &bytes)
{
    QStringList lines = win::fromCp1252(bytes).split("\r\n");
    // The CR LF that ends the last line leaves an empty string after the split. It is dropped so
    // that last() is the summary line; empty output becomes an empty list by the same step.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Gives the first user ID of each key whose line starts with the prefix, "pub" or "sec".
// Continuation lines start with spaces and are passed over, so a key's further user IDs are not in
// the result.
QStringList keyUserIds(const QStringList &lines, const QString &prefix)
{
    QStringList ids;
    for (const QString &line : lines) {
        // The layout is fixed: 10 characters of type and bits, 8 of key ID, a space, 10 of date
        // and a space, which makes 30, so the user ID starts at index 30.
        if (line.startsWith(prefix))
            ids << line.mid(30);
    }
    return ids;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the tests lean on that:
// generateKeys() makes the keys the others use, exportAndAdd() fills the partner's keyring and
// adds kBruno to ours, and removeKeys() empties our keyring, so it must stay last. A slot moved or
// run alone may miss the state left by earlier ones. A function ending in _data supplies the rows
// of the test it is named after.
class TestPgpEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void generateKeys();
    void generationRefused_data();
    void generationRefused();
    void listingLayout();
    void roundTrip_data();
    void roundTrip();
    void exportAndAdd();
    void keyringKeepsItsAttributes();
    void pgpToStockGpg_data();
    void pgpToStockGpg();
    void stockGpgToPgp_data();
    void stockGpgToPgp();
    void badSignatureNotWritten();
    void hostileStoredNames_data();
    void hostileStoredNames();
    void userIdWithShellCharacters();
    void existingTarget_data();
    void existingTarget();
    void wrongPassphrase_data();
    void wrongPassphrase();
    void exportRefused_data();
    void exportRefused();
    void removeKeys();

private:
    // The input is all that standard input holds: the answers and passphrases, one per line, in
    // the order the command asks for them. The default is no input at all.
    Result pgp(const QStringList &args, const QByteArray &input = {}, const QString &cwd = {});
    Result gpg(const QString &home, const QStringList &args, const QByteArray &input = {});
    // With secret set, an empty result is how the tests see that our home has no secret key for
    // the user ID.
    static QString fingerprint(const QString &home, const QString &userId, bool secret = false)
    {
        return tavtest::fingerprintOf(home, userId, secret);
    }
    QString host(const QString &winPath) const { return win::toHost(winPath); }
    QString freshFolder(const QString &name);

    // Filled in by initTestCase(); pgp(), gpg() and freshFolder() dereference it, so none of them
    // may be called before that. It is a pointer so that the prefix can be dropped in
    // cleanupTestCase(), at a chosen moment.
    std::unique_ptr<tavtest::TempPrefix> m_prefix;
    tavtest::GnuPGHome m_home;
    tavtest::GnuPGHome m_partner;
    QString m_pgp;
    QString m_gpg;
    QString m_hostileProbe; // an absolute path a hostile name points at; must never appear
};

// Runs the command on our home only; the partner is reached through gpg(). The current folder
// matters because -p writes the decrypted file there, so tests that check what was written pass a
// folder of their own.
Result TestPgpEndToEnd::pgp(const QStringList &args, const QByteArray &input, const QString &cwd)
{
    return tavtest::runPgp(tavtest::pgpEnvironment(m_home.path(), m_prefix->root()), args, input,
                           cwd.isEmpty() ? m_prefix->root() : cwd);
}

// The home is an argument because stock gpg plays two parts: the partner, and an independent look
// into our own keyring.
Result TestPgpEndToEnd::gpg(const QString &home, const QStringList &args, const QByteArray &input)
{
    return tavtest::runGpg(home, args, input, m_prefix->root());
}

// Empties and recreates a folder under work/, so that what entries() finds there came from the
// current row. Sources and messages are kept directly in work/, outside the folder being listed.
// The name must not be empty, or all of work/ would be removed.
QString TestPgpEndToEnd::freshFolder(const QString &name)
{
    const QString path = m_prefix->root() + "/work/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void TestPgpEndToEnd::initTestCase()
{
    m_pgp = tavtest::builtPgp();
    QVERIFY2(QFileInfo(m_pgp).isExecutable(), qPrintable(m_pgp));
    m_gpg = QStandardPaths::findExecutable("gpg");
    // Checked before the prefix and the homes are made; without gpg there is no partner and
    // nothing to compare with, so the whole run is skipped rather than failed.
    if (m_gpg.isEmpty())
        QSKIP("GnuPG (gpg) is not installed");
    m_prefix = std::make_unique<tavtest::TempPrefix>();
    QVERIFY(m_prefix->isValid());
    // The drive map must already know the temporary prefix, since host() turns each Windows path
    // into a real one through it.
    QVERIFY(!win::Drives::prefix().isEmpty());
    // The folders are made in lower case while the tests name them in capitals, as in
    // C:\DADOS\CRIPTO; on a disk that tells case apart, the drive map has to bridge the
    // difference.
    for (const char *folder :
         {"drive_c/tavelin/trab", "drive_c/dados/cripto", "drive_c/dados/parceiro", "drive_c/chaves"})
        QVERIFY(QDir().mkpath(m_prefix->root() + "/" + folder));
    QVERIFY(m_home.make("tg") && m_partner.make("tp"));
    // A sibling of our home, outside each folder the tests write to. It must be set here because
    // hostileStoredNames_data() reads it when it builds its rows.
    m_hostileProbe = m_home.path() + "-alvo";
}

void TestPgpEndToEnd::cleanupTestCase()
{
    // The homes are released while the prefix still exists. The check of the probe comes last
    // because a failed QVERIFY leaves the function at once and would skip the releases.
    m_home.release();
    m_partner.release();
    m_prefix.reset();
    QVERIFY(!QFileInfo::exists(m_hostileProbe));
}

// Makes the two keys of our own that later tests rely on, kAna with the kind given as an argument
// and kCaio through the menu.
void TestPgpEndToEnd::generateKeys()
{
    // Our home does not exist yet as far as GnuPG goes: pgp sets it up.
    QVERIFY(!QFileInfo::exists(m_home.path() + "/gpg.conf"));
    // The answers in order: name, e-mail, passphrase and its repetition. The "1" on the command
    // line picks the kind of key, so no menu answer comes first.
    Result r = pgp({"-kg", "1"}, "Ana Souza\nana@x.com.br\n" + kAnaPass + kAnaPass);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(!r.err.contains("Pressione Enter")); // no terminal, nothing to hold
    // Compared byte for byte: the first line turns off GnuPG's default keyring and the second
    // names pubring.pgp in the old keyring format. That is why no pubring.kbx may appear below.
    QCOMPARE(tavtest::readFile(m_home.path() + "/gpg.conf"),
             QByteArray("no-default-keyring\nkeyring gnupg-ring:pubring.pgp\n"));
    QVERIFY(QFileInfo(m_home.path() + "/pubring.pgp").size() > 0);
    QVERIFY(!QFileInfo::exists(m_home.path() + "/pubring.kbx"));
    // The first keyring is hidden at once, as start-up hides the keyrings: the program's file
    // lists must not wait for the next start to leave it out. (Where the disk keeps no
    // attributes, there is nothing to see.)
    const QString probe = m_home.path() + "/atributos";
    QVERIFY(tavtest::writeFile(probe, "x"));
    // A file of our own shows whether this disk can hold the attribute, so a disk that cannot does
    // not make the test fail. The -1 used below when attributes cannot be read never equals
    // Hidden.
    const bool attributesKept = win::fs::setHostAttributes(probe, win::fs::Hidden).ok;
    QFile::remove(probe);
    if (attributesKept)
        QCOMPARE(win::fs::hostAttributes(m_home.path() + "/pubring.pgp").value_or(-1), int(win::fs::Hidden));
    // Current GnuPG keeps secret keys with its agent, not in a secret keyring file.
    QVERIFY(!QFileInfo::exists(m_home.path() + "/secring.pgp"));

    // The recommended pair: ed25519 to sign and certify, cv25519 to encrypt, no expiry.
    const Result colons = gpg(m_home.path(), {"--with-colons", "--list-secret-keys", "=" + kAna});
    QCOMPARE(colons.code, 0);
    QStringList usages;
    for (const QByteArray &line : colons.out.split('\n')) {
        // Fields count from zero here: 16 is the curve, 11 the usages and 6 the expiry date. In
        // "scESC" the small letters are what the primary key itself does, sign and certify, and
        // the capitals what the whole key can do, which includes the subkey's encryption. value()
        // gives an empty field for shorter lines.
        const QList<QByteArray> f = line.split(':');
        if (line.startsWith("sec:") || line.startsWith("ssb:")) {
            usages << QString::fromLatin1(f.value(16) + "/" + f.value(11));
            QVERIFY(f.value(6).isEmpty()); // no expiry date
        }
    }
    QCOMPARE(usages, (QStringList{"ed25519/scESC", "cv25519/e"}));

    // The menu without "1": an empty answer takes the recommended kind.
    r = pgp({"-kg"}, "\nCaio Prado\ncaio@x.com.br\nsenha do Caio\nsenha do Caio\n");
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(!fingerprint(m_home.path(), kCaio, true).isEmpty());
}

// Each row must fail for its own reason, so the other answers in it are valid. "no answers" shows
// that the end of the input ends the command, and the "9" reaches the menu only because that row
// leaves out the "1". The last row needs the key made by generateKeys().
void TestPgpEndToEnd::generationRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("passphrases differ")
        << QStringList{"-kg", "1"} << QByteArray("Zé\nze@x.com\numa\noutra\n");
    QTest::newRow("empty passphrase") << QStringList{"-kg", "1"} << QByteArray("Zé\nze@x.com\n\n\n");
    QTest::newRow("e-mail without @") << QStringList{"-kg", "1"} << QByteArray("Zé\nze.x.com\nabc\nabc\n");
    QTest::newRow("no answers") << QStringList{"-kg", "1"} << QByteArray();
    QTest::newRow("menu choice out of range")
        << QStringList{"-kg"} << QByteArray("9\nZé\nze@x.com\nabc\nabc\n");
    QTest::newRow("user ID already there")
        << QStringList{"-kg", "1"} << QByteArray("Ana Souza\nana@x.com.br\nabc\nabc\n");
}

void TestPgpEndToEnd::generationRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    // The whole machine-readable listing is kept and compared afterwards, so a key added in spite
    // of the error, or a change to an existing one, shows up.
    const QByteArray before = gpg(m_home.path(), {"--with-colons", "--list-keys"}).out;
    const Result r = pgp(args, input);
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains("Erro:"), r.err.constData());
    QCOMPARE(gpg(m_home.path(), {"--with-colons", "--list-keys"}).out, before);
}

void TestPgpEndToEnd::listingLayout()
{
    // A second user ID with an accent, added by stock gpg, shows on a continuation line.
    const QString fpr = fingerprint(m_home.path(), kAna);
    QVERIFY(!fpr.isEmpty());
    const QString second = "Ana Souza (Escritório) <ana@y.com.br>";
    // The passphrase is needed because the new user ID is signed by the key itself. The user ID
    // stays for the rest of the run, and later tests therefore cannot count on which of the two is
    // listed first.
    QCOMPARE(gpg(m_home.path(), {"--quick-add-uid", fpr, second}, kAnaPass).code, 0);

    const Result r = pgp({"-kv"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("Escrit\xf3rio")); // CP1252, not UTF-8
    QVERIFY(!r.out.contains("Escrit\xc3\xb3rio"));
    // Equal counts mean that each line feed has a carriage return before it.
    QCOMPARE(r.out.count('\n'), r.out.count("\r\n"));
    const QStringList lines = listingLines(r.out);
    // Six is the least possible: the keyring name, the headings, two lines for kAna, one for kCaio
    // and the summary.
    QVERIFY(lines.size() >= 6);
    QVERIFY(lines[0].startsWith("Key ring: '") && lines[0].endsWith("pubring.pgp'"));
    QCOMPARE(lines[1], QString("Type Bits/KeyID    Date       User ID"));
    QCOMPARE(lines.last(), QString("2 matching keys found."));

    const qsizetype at = lines.indexOf(QRegularExpression("pub .*/" + fpr.right(8) + " .*"));
    // The first two lines are the keyring name and the headings, so a key line has index 2 or
    // more. This also rejects the -1 of a failed search before it is used as an index. The summary
    // line guarantees that at + 1 exists.
    QVERIFY(at > 1);
    const QString keyLine = lines[at];
    // An ed25519 key counts as 255 bits, padded to the width of the column.
    QCOMPARE(keyLine.left(10), QString("pub   255/"));
    QCOMPARE(keyLine.mid(10, 8), fpr.right(8));
    // Index 18 is the space after the key ID, 19 to 28 the date and 29 the space before the user
    // ID, so 11 characters from 19 end in a space.
    QVERIFY(QRegularExpression("^\\d{4}/\\d{2}/\\d{2} $").match(keyLine.mid(19, 11)).hasMatch());
    // Both user IDs: one on the key line from character 31, the other indented by 30 spaces.
    const QString next = lines[at + 1];
    QCOMPARE(next.left(30), QString(30, ' '));
    // Compared as sets because GnuPG decides which user ID comes first.
    QCOMPARE(QSet<QString>({keyLine.mid(30), next.mid(30)}), QSet<QString>({kAna, second}));

    // The creation date is GnuPG's, as a date in UTC.
    const Result colons = gpg(m_home.path(), {"--with-colons", "--list-keys", fpr});
    QList<QByteArray> pubFields;
    for (const QByteArray &line : colons.out.split('\n')) {
        // The listing is limited to one fingerprint, so there is a single "pub:" line. Its field
        // 5, counted from zero, is the creation time in seconds since 1970.
        if (line.startsWith("pub:"))
            pubFields = line.split(':');
    }
    const QString date =
        QDateTime::fromSecsSinceEpoch(pubFields.value(5).toLongLong(), Qt::UTC).toString("yyyy/MM/dd");
    QCOMPARE(keyLine.mid(19, 10), date);

    // The secret listing: "sec" lines for the two keys made here, nothing else.
    const Result s = pgp({"-kvs"});
    QCOMPARE(s.code, 0);
    const QStringList secretLines = listingLines(s.out);
    QCOMPARE(keyUserIds(secretLines, "pub"), QStringList());
    const QStringList secretIds = keyUserIds(secretLines, "sec");
    // The user ID taken from the key line is used for the first key, since either of its two may
    // be the one shown there.
    QCOMPARE(QSet<QString>(secretIds.cbegin(), secretIds.cend()), (QSet<QString>{kCaio, keyLine.mid(30)}));
}

// The second column tells whether the message should hold a compressed packet: repetitive text
// gains from compression, random bytes do not.
void TestPgpEndToEnd::roundTrip_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("text stays compressed") << textBytes(300000) << true;
    QTest::newRow("random bytes are stored") << randomBytes(300000, 11) << false;
    QTest::newRow("empty file: nothing to judge, compressed as usual") << QByteArray() << true;
}

void TestPgpEndToEnd::roundTrip()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, compressed);
    QVERIFY(tavtest::writeFile(host("C:\\DADOS\\carta.doc"), content));
    // Without this the message of the previous row would still be there, and the command would ask
    // before replacing it.
    QFile::remove(host("C:\\DADOS\\CRIPTO\\CARTA.PGP"));

    Result r = pgp({"-es", "C:\\DADOS\\carta.doc", kAna, "-u", kAna, "-o", "C:\\DADOS\\CRIPTO\\CARTA.PGP"},
                   kAnaPass);
    QVERIFY2(r.code == 0, r.err.constData());
    const QString message = host("C:\\DADOS\\CRIPTO\\CARTA.PGP");
    QVERIFY(QFileInfo(message).size() > 0);
    // The target alone: no temporary file may be left beside it.
    QCOMPARE(entries(host("C:\\DADOS\\CRIPTO")), QStringList{"CARTA.PGP"});

    // A standard message: stock gpg sees the stored name and whether it was compressed.
    const Result packets = gpg(m_home.path(), {"--list-packets", message}, kAnaPass);
    QVERIFY(packets.out.contains("name=\"carta.doc\""));
    QCOMPARE(packets.out.contains(":compressed packet:"), compressed);

    // The decryption the program runs: a copy in the work folder, which is the current folder.
    const QString trab = host("c:\\tavelin\\trab");
    // Cleared for each row, or the carta.doc of the row before would already stand where the
    // decrypted file goes.
    QDir(trab).removeRecursively();
    QDir().mkpath(trab);
    QVERIFY(QFile::copy(message, trab + "/CARTA.PGP"));
    r = pgp({"-p", "c:\\tavelin\\trab\\CARTA.PGP"}, kAnaPass, trab);
    QVERIFY2(r.code == 0, r.err.constData());
    // Either of Ana's user IDs: GnuPG makes the newest one primary.
    QVERIFY2(r.err.contains("Assinatura correta de \"Ana Souza "), r.err.constData());
    QCOMPARE(entries(trab), (QStringList{"CARTA.PGP", "carta.doc"}));
    QCOMPARE(tavtest::readFile(trab + "/carta.doc"), content);
}

// Exchanges public keys in both directions. Later tests need the result: the partner can encrypt
// to kAna and check its signatures, and we hold kBruno. kOther is created only on the partner's
// side.
void TestPgpEndToEnd::exportAndAdd()
{
    // -kxa runs hidden: nothing on standard input, and it must not wait for anything.
    Result r = pgp({"-kxa", kAna, "C:\\CHAVES\\ana"});
    QVERIFY2(r.code == 0, r.err.constData());
    // The command was given "ana" without an extension; the file it writes ends in .asc.
    const QByteArray armored = tavtest::readFile(host("C:\\CHAVES\\ana.asc"));
    QVERIFY(armored.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));
    QVERIFY(!armored.contains("PRIVATE"));

    // The partner, on stock gpg, takes our key in...
    QCOMPARE(
        gpg(m_partner.path(), {"--quick-gen-key", kBruno, "future-default", "default", "never"}, kBrunoPass)
            .code,
        0);
    QCOMPARE(
        gpg(m_partner.path(), {"--quick-gen-key", kOther, "future-default", "default", "never"}, "outra\n")
            .code,
        0);
    QCOMPARE(gpg(m_partner.path(), {"--import", host("C:\\CHAVES\\ana.asc")}).code, 0);
    // Equal fingerprints show that the very same key arrived, not just one with the same user ID.
    QCOMPARE(fingerprint(m_partner.path(), kAna), fingerprint(m_home.path(), kAna));

    // ...and we take theirs with -ka.
    const Result exported = gpg(m_partner.path(), {"--armor", "--export", "=" + kBruno});
    QCOMPARE(exported.code, 0);
    QVERIFY(tavtest::writeFile(host("C:\\CHAVES\\bruno.asc"), exported.out));
    r = pgp({"-ka", "C:\\CHAVES\\bruno.asc"});
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.err.contains("Chave nova:"), r.err.constData());
    QVERIFY2(r.err.contains(kBruno.toUtf8()), r.err.constData());
    QVERIFY(keyUserIds(listingLines(pgp({"-kv"}).out), "pub").contains(kBruno));
    QCOMPARE(fingerprint(m_home.path(), kBruno), fingerprint(m_partner.path(), kBruno));

    // The same file again changes nothing; a file without keys is refused.
    r = pgp({"-ka", "C:\\CHAVES\\bruno.asc"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains("sem mudanças"), r.err.constData());
    QVERIFY(tavtest::writeFile(host("C:\\CHAVES\\nada.asc"), "nenhuma chave aqui\n"));
    QVERIFY(pgp({"-ka", "C:\\CHAVES\\nada.asc"}).code != 0);
}

void TestPgpEndToEnd::keyringKeepsItsAttributes()
{
    // The program hides the keyrings; GnuPG writes a new pubring.pgp at each change of keys.
    const QString ring = m_home.path() + "/pubring.pgp";
    const win::Status hidden = win::fs::setHostAttributes(ring, win::fs::Hidden);
    if (!hidden)
        QSKIP(qPrintable("attributes not kept here: " + hidden.error));
    // Tells whether the keyring is still the same file on disk. If it cannot be read the result is
    // 0.
    const auto inode = [&ring] {
        struct stat st;
        return ::stat(QFile::encodeName(ring).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const Result exported = gpg(m_partner.path(), {"--armor", "--export", "=" + kOther});
    QCOMPARE(exported.code, 0);
    QVERIFY(tavtest::writeFile(host("C:\\CHAVES\\outro.asc"), exported.out));

    // A key added, then removed again (a signature by it must stay unknown to us later on).
    const QList<std::pair<QStringList, QByteArray>> changes = {{{"-ka", "C:\\CHAVES\\outro.asc"}, {}},
                                                               {{"-kr", kOther}, "s\n"}};
    for (const auto &[args, answers] : changes) {
        const ino_t before = inode();
        const Result r = pgp(args, answers);
        QVERIFY2(r.code == 0, r.err.constData());
        // A new inode proves that the file was replaced and not rewritten in place, so the
        // attribute checked next had to be put on the new file.
        QVERIFY(inode() != before); // a new file took the old one's place...
        QCOMPARE(win::fs::hostAttributes(ring).value_or(-1), int(win::fs::Hidden)); // ...hidden still
    }
    // stockGpgToPgp() depends on this: its row with an unknown signer works only while kOther is
    // absent from our keyring.
    QVERIFY(!keyUserIds(listingLines(pgp({"-kv"}).out), "pub").contains(kOther));
}

// Our keyring holds kBruno without any certification, so the command asks before encrypting to it.
// An empty answer counts as No.
void TestPgpEndToEnd::pgpToStockGpg_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("uncertified key accepted") << QByteArray("s\n") << true;
    QTest::newRow("uncertified key refused by default") << QByteArray("\n") << false;
}

void TestPgpEndToEnd::pgpToStockGpg()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, written);
    const QByteArray content = textBytes(5000) + randomBytes(5000, 3);
    QVERIFY(tavtest::writeFile(host("C:\\DADOS\\relatorio.doc"), content));
    const QString target = host("C:\\DADOS\\PARCEIRO\\relatorio.pgp");
    // Removed first so that a file from the accepted row cannot be taken for one written in the
    // refused row.
    QFile::remove(target);

    // The question about the key comes before the passphrase, so the answer goes first in the
    // input.
    const Result r = pgp(
        {"-es", "C:\\DADOS\\relatorio.doc", kBruno, "-u", kAna, "-o", "C:\\DADOS\\PARCEIRO\\relatorio.pgp"},
        answer + kAnaPass);
    QVERIFY2(r.err.contains("não está certificada"), r.err.constData());
    QCOMPARE(QFileInfo::exists(target), written);
    QCOMPARE(entries(host("C:\\DADOS\\PARCEIRO")), written ? QStringList{"relatorio.pgp"} : QStringList());
    if (!written) {
        QVERIFY(r.code != 0);
        return;
    }
    QVERIFY2(r.code == 0, r.err.constData());

    const QString out = m_prefix->root() + "/work/bruno-recebeu";
    QDir().mkpath(QFileInfo(out).absolutePath());
    // The status lines go to standard output while -o sends the text to a file, so the two never
    // mix and d.out can be searched.
    const Result d = gpg(m_partner.path(), {"--status-fd", "1", "-o", out, "-d", target}, kBrunoPass);
    QVERIFY2(d.code == 0, d.err.constData());
    QCOMPARE(tavtest::readFile(out), content);
    // The partner can judge this signature because exportAndAdd() imported our public key there.
    QVERIFY(d.out.contains("[GNUPG:] GOODSIG"));
    // The status line for the plaintext ends with the stored file name, which is the name of our
    // source file and not that of the message.
    QVERIFY(d.out.contains(" relatorio.doc\n"));
}

// The signing column holds the options that differ between rows, and the "=" makes gpg match the
// whole user ID exactly. An unknown signer or no signature is only reported: in all three rows the
// file is still written.
void TestPgpEndToEnd::stockGpgToPgp_data()
{
    QTest::addColumn<QStringList>("signing");
    QTest::addColumn<QByteArray>("passphrase");
    QTest::addColumn<QByteArray>("report");
    QTest::newRow("signed by the partner") << QStringList{"-u", "=" + kBruno, "-es"} << kBrunoPass
                                           << ("Assinatura correta de \"" + kBruno + "\"").toUtf8();
    QTest::newRow("signed by an unknown key") << QStringList{"-u", "=" + kOther, "-es"}
                                              << QByteArray("outra\n") << QByteArray("chave desconhecida");
    QTest::newRow("not signed") << QStringList{"-e"} << QByteArray() << QByteArray("não estava assinado");
}

void TestPgpEndToEnd::stockGpgToPgp()
{
    QFETCH(QStringList, signing);
    QFETCH(QByteArray, passphrase);
    QFETCH(QByteArray, report);
    const QByteArray content = randomBytes(40000, 5);
    const QString source = m_prefix->root() + "/work/origem.bin";
    QVERIFY(tavtest::writeFile(source, content));
    const QString message = m_prefix->root() + "/work/do-bruno.pgp";
    // The partner never certified our key, so the trust model is set to always. The stored name
    // differs from both the source and the message, so the name of the decrypted file can only
    // have come from inside the message.
    const Result e = gpg(m_partner.path(),
                         QStringList{"--trust-model", "always", "-r", "=" + kAna, "--set-filename",
                                     "Relatório final.xls", "-o", message} +
                             signing + QStringList{source},
                         passphrase);
    QVERIFY2(e.code == 0, e.err.constData());

    const QString work = freshFolder("recebidos");
    const Result r = pgp({"-p", message}, kAnaPass, work);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.err.contains(report), r.err.constData());
    QCOMPARE(entries(work), QStringList{"Relatório final.xls"});
    QCOMPARE(tavtest::readFile(work + "/Relatório final.xls"), content);
}

// A message whose signature does not verify (its text changed after signing, then encrypted
// to us) is reported, and nothing of it is written.
void TestPgpEndToEnd::badSignatureNotWritten()
{
    const QString dir = m_prefix->root() + "/work";
    QVERIFY(tavtest::writeFile(dir + "/aviso.txt", "Pague ao portador: ORIGINAL\n"));
    // With -z 0 the signed text is not compressed and stands readable in the file, where it can be
    // altered directly.
    const Result s = gpg(
        m_partner.path(),
        {"-u", "=" + kBruno, "-z", "0", "-o", dir + "/assinado.gpg", "-s", dir + "/aviso.txt"}, kBrunoPass);
    QVERIFY2(s.code == 0, s.err.constData());
    QByteArray signedBytes = tavtest::readFile(dir + "/assinado.gpg");
    // Exactly one occurrence, so the replacement touches only the text. ORIGINAL and ALTERADO both
    // have 8 letters, so the packet lengths still hold and the signature is the only thing that
    // fails.
    QCOMPARE(signedBytes.count("ORIGINAL"), 1);
    QVERIFY(tavtest::writeFile(dir + "/alterado.gpg", signedBytes.replace("ORIGINAL", "ALTERADO")));
    // --no-literal: the signed packets themselves are what decrypts, as in any signed message.
    const Result e = gpg(m_partner.path(), {"--trust-model", "always", "-r", "=" + kAna, "--no-literal", "-z",
                                            "0", "-o", dir + "/alterado.pgp", "-e", dir + "/alterado.gpg"});
    QVERIFY2(e.code == 0, e.err.constData());

    const QString work = freshFolder("alterado");
    const Result r = pgp({"-p", dir + "/alterado.pgp"}, kAnaPass, work);
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains("NÃO confere"), r.err.constData());
    QVERIFY2(r.err.contains("não foi gravado"), r.err.constData());
    QCOMPARE(entries(work), QStringList());
}

// The first column is the name stored in the message and the second the file expected in the work
// folder. Only the last component may survive, with both kinds of slash as separators:
// "sub/dir/z.txt" gives z.txt. Where no usable name is left, the message's own is taken without
// its extension, so hostil.pgp gives hostil.
void TestPgpEndToEnd::hostileStoredNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");
    QTest::newRow("up and out") << "../../x"
                                << "x";
    QTest::newRow("absolute") << m_hostileProbe << QFileInfo(m_hostileProbe).fileName();
    QTest::newRow("windows up") << "..\\..\\autoexec.bat"
                                << "autoexec.bat";
    QTest::newRow("folders") << "sub/dir/z.txt"
                             << "z.txt";
    QTest::newRow("dot dot: the message's name") << ".."
                                                 << "hostil";
    QTest::newRow("escape sequence: the message's name") << "a\x1b[2Jb"
                                                         << "hostil";
}

void TestPgpEndToEnd::hostileStoredNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    const QString source = m_prefix->root() + "/work/hostil.txt";
    QVERIFY(tavtest::writeFile(source, "conteúdo\n"));
    const QString message = m_prefix->root() + "/work/hostil.pgp";
    const Result e = gpg(m_partner.path(), {"--trust-model", "always", "-r", "=" + kAna, "--set-filename",
                                            stored, "-o", message, "-e", source});
    QVERIFY2(e.code == 0, e.err.constData());

    // The work folder lies two levels down, a/b/trab, so that a stored name climbing out lands
    // where it can be seen: "../../x" would become a/x. The listings of a and a/b below would show
    // it.
    const QString base = freshFolder("a");
    const QString work = base + "/b/trab";
    QDir().mkpath(work);
    const Result r = pgp({"-p", message}, kAnaPass, work);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(entries(work), QStringList{written});
    QCOMPARE(tavtest::readFile(work + "/" + written), QByteArray("conteúdo\n"));
    QCOMPARE(entries(base), QStringList{"b"});
    QCOMPARE(entries(base + "/b"), QStringList{"trab"});
    QVERIFY(!QFileInfo::exists(m_hostileProbe));
}

// The user ID and passphrase hold quotes and commands that a shell would act on. Each touch would
// leave a file in the current folder, which is the work folder, so the listing at the end shows
// whether any of them ran.
void TestPgpEndToEnd::userIdWithShellCharacters()
{
    const QString name = "O'Neil \"Aspas\"; $(touch PWNED) `touch PWNED2` && echo";
    const QString userId = name + " <q@x.com.br>";
    const QByteArray pass = "p'a\"s $(touch PWNED3); x\n";
    const QString work = freshFolder("aspas");
    Result r = pgp({"-kg", "1"}, name.toUtf8() + "\nq@x.com.br\n" + pass + pass, work);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(keyUserIds(listingLines(pgp({"-kv"}).out), "pub").contains(userId));

    QVERIFY(tavtest::writeFile(work + "/nota.txt", "nota\n"));
    r = pgp({"-es", "nota.txt", userId, "-u", userId, "-o", "nota.pgp"}, pass, work);
    QVERIFY2(r.code == 0, r.err.constData());
    // Removed so that the file read back later can only come from the message, and so that -p does
    // not find its target already there.
    QVERIFY(QFile::remove(work + "/nota.txt"));
    // Without this the agent could still hold the passphrase and the odd characters in it would
    // not be tried again for decryption.
    QVERIFY(m_home.forgetPassphrases());
    r = pgp({"-p", "nota.pgp"}, pass, work);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.err.contains(("Assinatura correta de \"" + userId + "\"").toUtf8()), r.err.constData());
    QCOMPARE(tavtest::readFile(work + "/nota.txt"), QByteArray("nota\n"));
    QCOMPARE(entries(work), (QStringList{"nota.pgp", "nota.txt"}));
}

// Only a clear Yes or +force may replace the file. The last row shows that +force does not destroy
// the older file before the new message is complete: its three empty lines are refused
// passphrases.
void TestPgpEndToEnd::existingTarget_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("kept on No") << QByteArray("n\n") << false << false;
    QTest::newRow("kept on an empty answer") << QByteArray("\n") << false << false;
    QTest::newRow("replaced on Yes") << QByteArray("s\n") << false << true;
    // The program has the user's word already: nothing asked, the file replaced.
    QTest::newRow("replaced with +force") << QByteArray() << true << true;
    // +force and the passphrase given up: the older file stays as it was.
    QTest::newRow("kept with +force, no passphrase") << QByteArray("\n\n\n") << true << false;
}

void TestPgpEndToEnd::existingTarget()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, force);
    QFETCH(bool, replaced);
    QVERIFY(tavtest::writeFile(host("C:\\DADOS\\carta.doc"), "nova versão\n"));
    const QString target = host("C:\\DADOS\\CRIPTO\\CARTA.PGP");
    QVERIFY(tavtest::writeFile(target, "versão antiga"));
    QStringList args{"-es", "C:\\DADOS\\carta.doc", kAna, "-u", kAna, "-o", "C:\\DADOS\\CRIPTO\\CARTA.PGP"};
    if (force)
        args << "+force";
    // The passphrase may still be held by the agent from an earlier test: it is not asked then.
    const bool givingUp = force && !replaced;
    // In this row the passphrase has to be asked for. If the agent still held it, the command
    // would succeed and replace the file.
    if (givingUp)
        QVERIFY(QProcess::execute("gpgconf", {"--homedir", m_home.path(), "--kill", "gpg-agent"}) == 0);
    // When giving up, the right passphrase is left out of the input, so nothing after the empty
    // lines can make the command succeed.
    const Result r = pgp(args, givingUp ? answer : answer + kAnaPass);
    // The question appears exactly when +force is absent, also in the row where the answer is No.
    QCOMPARE(r.err.contains("já existe"), !force);
    QCOMPARE(r.code == 0, replaced);
    QCOMPARE(tavtest::readFile(target) != QByteArray("versão antiga"), replaced);
    QCOMPARE(entries(host("C:\\DADOS\\CRIPTO")), QStringList{"CARTA.PGP"});
}

// In the rows with three wrong answers the right passphrase comes fourth. A command that allowed
// another try would read it and succeed, so the failure proves that it stops after three.
void TestPgpEndToEnd::wrongPassphrase_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("-p, three wrong") << "-p" << QByteArray("errada1\nerrada2\nerrada3\n" + kAnaPass) << false;
    QTest::newRow("-p, right at the third") << "-p" << QByteArray("errada1\nerrada2\n" + kAnaPass) << true;
    QTest::newRow("-p, input ends") << "-p" << QByteArray("errada1\n") << false;
    QTest::newRow("-es, three wrong")
        << "-es" << QByteArray("errada1\nerrada2\nerrada3\n" + kAnaPass) << false;
    QTest::newRow("-es, right at the second") << "-es" << QByteArray("errada1\n" + kAnaPass) << true;
}

void TestPgpEndToEnd::wrongPassphrase()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, input);
    QFETCH(bool, succeeds);
    const QString work = freshFolder("senha");
    const QString source = m_prefix->root() + "/work/segredo.txt";
    QVERIFY(tavtest::writeFile(source, textBytes(100000)));
    const QString message = m_prefix->root() + "/work/segredo.pgp";
    if (option == "-p") {
        // Made without our passphrase: stock gpg encrypting to our key.
        QCOMPARE(
            gpg(m_home.path(), {"--trust-model", "always", "-r", "=" + kAna, "-o", message, "-e", source})
                .code,
            0);
    }
    // Must come right before the command, for a passphrase held by the agent would let it succeed
    // without asking and the wrong answers would never be read.
    QVERIFY(m_home.forgetPassphrases());
    const Result r = option == "-p"
                         ? pgp({"-p", message}, input, work)
                         : pgp({"-es", source, kAna, "-u", kAna, "-o", work + "/saida.pgp"}, input, work);
    QCOMPARE(r.code == 0, succeeds);
    // This holds for the successful rows too, since each row begins with at least one wrong
    // passphrase.
    QVERIFY2(r.err.contains("Senha incorreta"), r.err.constData());
    if (succeeds) {
        // One file in either case: the decrypted text for -p, saida.pgp for -es.
        QCOMPARE(entries(work).size(), 1);
    } else {
        // Nothing written, not even a temporary file.
        QCOMPARE(entries(work), QStringList());
    }
}

// "x.com.br" is part of the user IDs of several of our keys, so it does not say which one to
// export. An unclear choice must be refused rather than settled by taking the first match.
void TestPgpEndToEnd::exportRefused_data()
{
    QTest::addColumn<QString>("userId");
    QTest::newRow("unknown") << "Ninguém <n@x>";
    QTest::newRow("ambiguous") << "x.com.br";
    QTest::newRow("empty user ID") << "";
}

void TestPgpEndToEnd::exportRefused()
{
    QFETCH(QString, userId);
    QFile::remove(host("C:\\CHAVES\\recusada.asc"));
    // The folder still holds files from earlier tests, so it is compared with its own earlier
    // state and not with an empty list.
    const QStringList before = entries(host("C:\\CHAVES"));
    const Result r = pgp({"-kxa", userId, "C:\\CHAVES\\recusada"});
    QVERIFY(r.code != 0);
    QCOMPARE(entries(host("C:\\CHAVES")), before);
}

// Runs last because it leaves our keyring empty.
void TestPgpEndToEnd::removeKeys()
{
    // Both helpers run the command anew at each call, so they show the keyring as it is at that
    // moment.
    auto publicIds = [this] { return keyUserIds(listingLines(pgp({"-kv"}).out), "pub"); };
    auto secretIds = [this] { return keyUserIds(listingLines(pgp({"-kvs"}).out), "sec"); };

    // A public key: asked once, No by default.
    Result r = pgp({"-kr", kBruno}, "\n");
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(kBruno.toUtf8()), r.err.constData());
    QVERIFY(publicIds().contains(kBruno));
    r = pgp({"-kr", kBruno}, "s\n");
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(!publicIds().contains(kBruno));

    // A key with a secret part: asked once more for that part.
    r = pgp({"-kr", kCaio}, "s\nn\n");
    QVERIFY2(r.code != 0, r.err.constData());
    // Refusing the second question keeps the whole key: the Yes already given for the first must
    // not have removed the public part.
    QVERIFY(secretIds().contains(kCaio));
    QVERIFY(publicIds().contains(kCaio));
    r = pgp({"-kr", kCaio}, "s\ns\n");
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(!secretIds().contains(kCaio));
    QVERIFY(!publicIds().contains(kCaio));
    QVERIFY(fingerprint(m_home.path(), kCaio, true).isEmpty());

    // The others stay.
    QVERIFY(!fingerprint(m_home.path(), kAna, true).isEmpty());

    // Every key removed: gpg leaves its ring-trust packets alone in the keyring, which is an
    // empty keyring, not a damaged one, and the next commands work on it.
    for (const QString &id : publicIds()) {
        // The list of user IDs is taken once, before the loop, so removing keys does not disturb
        // it. The keys left here all have a secret part, kAna's and the one from
        // userIdWithShellCharacters(), so both questions are answered.
        r = pgp({"-kr", id}, "s\ns\n");
        QVERIFY2(r.code == 0, r.err.constData());
    }
    r = pgp({"-kv"});
    QVERIFY2(r.code == 0, r.err.constData());
    // No keys must still be a normal listing with exit code 0, as the two checks around this one
    // require.
    QCOMPARE(publicIds(), QStringList());
    QCOMPARE(pgp({"-kvs"}).code, 0);
}

// Runs without a GUI application object, so no display is needed. The moc file is included because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPgpEndToEnd)
#include "tst_pgp_e2e.moc"
