// The calls the program makes to pgp, each fed to the command's own option parser: what the
// program says must be what the command understands, action and values alike, and each call
// runs in its window and is waited for (or bounded) as the windows expect.
#include "pgp/rules/options.h"
#include "state/fixedpaths.h"
#include "tool/toolcalls.h"

#include <QFile>
#include <QTest>

// Checks the program's pgp calls from the receiving end: values go into the builders in
// tav::toolcall, the resulting arguments go through pgpcmd::parseOptions, and the parsed fields
// must equal what was put in. Each test function runs once for every row of the function with the
// same name plus _data. One pair covers calls that start ToolProgram directly; the other covers
// the key listings, which run through a batch script, so the script's own text is compared as
// well. The meta-type declarations let these types be stored as columns of the test tables.
Q_DECLARE_METATYPE(tav::ToolCall)
Q_DECLARE_METATYPE(pgpcmd::Action)
Q_DECLARE_METATYPE(win::WindowMode)

using pgpcmd::Action;
using win::WindowMode;
namespace call = tav::toolcall;

namespace {
// Values a user can give: spaces, quotes, shell characters, a leading dash, accents.
const QString Hostile = QStringLiteral("Bruno \"B\" Lima; $(touch X) <bruno@y.com>");
// Looks like an option followed by a second word. It has to come back as a single value, so both
// reading the dash as an option and splitting at the space would make a row fail.
const QString Dashed = QStringLiteral("-kv Ana");
// Ç and à lie outside ASCII, so a lossy conversion of the arguments would show up as a changed
// source.
const QString Accented = QStringLiteral("C:\\DOCUMENTOS\\AÇÃO.TXT");
} // namespace

class TestToolCalls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsedByTheCommand_data();
    void parsedByTheCommand();
    void listings_data();
    void listings();
};

// Rows stream their values in the order of the columns. Four QString columns stand side by side,
// so two swapped values would still pass Qt Test's type check: keep the order source, userId,
// signUserId, target. An empty QString means that the parsed option must be empty too.
void TestToolCalls::parsedByTheCommand_data()
{
    QTest::addColumn<tav::ToolCall>("toolCall");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("signUserId");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("recommended");
    QTest::addColumn<bool>("force");
    QTest::addColumn<WindowMode>("mode");
    QTest::addColumn<bool>("wait");
    QTest::addColumn<int>("timeoutMs");

    const QString doc = QStringLiteral("C:\\tavelin\\decrip\\CARTA.TXT");
    const QString out = QStringLiteral("C:\\tavelin\\cripto\\CARTA.pgp");
    QTest::newRow("encrypt and sign")
        << call::encryptAndSign(doc, QStringLiteral("Ana <ana@x>"), QStringLiteral("Escritório <e@x>"), out)
        << Action::EncryptSign << doc << QStringLiteral("Ana <ana@x>") << QStringLiteral("Escritório <e@x>")
        << out << false << false << WindowMode::Maximized << false << -1;
    // The user has agreed to replace the older output: the tool replaces it without asking.
    QTest::newRow("encrypt and sign, replacing")
        << call::encryptAndSign(doc, QStringLiteral("Ana <ana@x>"), QStringLiteral("Escritório <e@x>"), out,
                                true)
        << Action::EncryptSign << doc << QStringLiteral("Ana <ana@x>") << QStringLiteral("Escritório <e@x>")
        << out << false << true << WindowMode::Maximized << false << -1;
    // Recipient and output are both the text +force, in a call that also asks for replacement. The
    // two must stay plain values while force comes back true.
    QTest::newRow("encrypt and sign, replacing, hostile names")
        << call::encryptAndSign(Accented, QStringLiteral("+force"), Dashed, QStringLiteral("+force"), true)
        << Action::EncryptSign << Accented << QStringLiteral("+force") << Dashed << QStringLiteral("+force")
        << false << true << WindowMode::Maximized << false << -1;
    // Here the output name itself is a dash and a letter. It must arrive as the target and not
    // open another option. Leaving out the last argument must give force false.
    QTest::newRow("encrypt and sign, hostile names")
        << call::encryptAndSign(Accented, Hostile, Dashed, QStringLiteral("-o")) << Action::EncryptSign
        << Accented << Hostile << Dashed << QStringLiteral("-o") << false << false << WindowMode::Maximized
        << false << -1;
    QTest::newRow("decrypt") << call::decrypt(QStringLiteral("C:\\tavelin\\trab\\CARTA.pgp"))
                             << Action::Decrypt << QStringLiteral("C:\\tavelin\\trab\\CARTA.pgp") << QString()
                             << QString() << QString() << false << false << WindowMode::Normal << true << -1;
    QTest::newRow("decrypt, accented")
        << call::decrypt(Accented) << Action::Decrypt << Accented << QString() << QString() << QString()
        << false << false << WindowMode::Normal << true << -1;
    // The key goes to userId and the file to target, so source stays empty. The 60000 passed in
    // must reach timeoutMs unchanged; the other rows expect -1 there.
    QTest::newRow("export") << call::exportKey(Hostile, QStringLiteral("C:\\tavelin\\chaasc\\ANA"), 60000)
                            << Action::ExportArmor << QString() << Hostile << QString()
                            << QStringLiteral("C:\\tavelin\\chaasc\\ANA") << false << false
                            << WindowMode::Hidden << true << 60000;
    // The space after the backslash would turn the path into two arguments if the call were built
    // as one line and split again.
    QTest::newRow("add keys") << call::addKeys(QStringLiteral("A:\\ parceiro.asc")) << Action::AddKeys
                              << QStringLiteral("A:\\ parceiro.asc") << QString() << QString() << QString()
                              << false << false << WindowMode::Normal << false << -1;
    QTest::newRow("remove key") << call::removeKey(Dashed) << Action::RemoveKey << QString() << Dashed
                                << QString() << QString() << false << false << WindowMode::Maximized << false
                                << -1;
    // This row alone expects recommended to be true; the call takes no values, so the four text
    // columns are empty.
    QTest::newRow("make a key pair") << call::makeKeyPair() << Action::KeyGen << QString() << QString()
                                     << QString() << QString() << true << false << WindowMode::Maximized
                                     << false << -1;
}

void TestToolCalls::parsedByTheCommand()
{
    QFETCH(tav::ToolCall, toolCall);
    QFETCH(Action, action);
    QFETCH(QString, source);
    QFETCH(QString, userId);
    QFETCH(QString, signUserId);
    QFETCH(QString, target);
    QFETCH(bool, recommended);
    QFETCH(bool, force);
    QFETCH(WindowMode, mode);
    QFETCH(bool, wait);
    QFETCH(int, timeoutMs);

    QCOMPARE(toolCall.program, tav::ToolProgram);
    // The argument list is handed over as it stands, without passing through a shell, so the
    // quotes, the semicolon and the $( ) in Hostile count as ordinary characters.
    const pgpcmd::Options parsed = pgpcmd::parseOptions(toolCall.arguments);
    // A failed check ends the test function, so the fields below are compared after a successful
    // parse, and the parser's own error text appears in the report.
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(parsed.action, action);
    QCOMPARE(parsed.source, source);
    QCOMPARE(parsed.userId, userId);
    QCOMPARE(parsed.signUserId, signUserId);
    QCOMPARE(parsed.target, target);
    QCOMPARE(parsed.recommended, recommended);
    QCOMPARE(parsed.force, force);
    QCOMPARE(toolCall.mode, mode);
    QCOMPARE(toolCall.wait, wait);
    QCOMPARE(toolCall.timeoutMs, timeoutMs);
}

void TestToolCalls::listings_data()
{
    QTest::addColumn<tav::KeyKind>("kind");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<Action>("action");
    // script is the path the program runs; installed is the same script's place in the source
    // tree, where the test can read it.
    QTest::newRow("public") << tav::KeyKind::Public << tav::paths::PublicScript
                            << QStringLiteral("install/drive_c/tavelin/atualiza.bat") << Action::ListPublic;
    QTest::newRow("secret") << tav::KeyKind::Secret << tav::paths::SecretScript
                            << QStringLiteral("install/drive_c/tavelin/atualsec.bat") << Action::ListSecret;
}

void TestToolCalls::listings()
{
    QFETCH(tav::KeyKind, kind);
    QFETCH(QString, script);
    QFETCH(QString, installed);
    QFETCH(Action, action);

    // The program runs the script, hidden, and waits for the listing it writes.
    const tav::ToolCall listing = call::listKeys(kind);
    QCOMPARE(listing.program, script);
    QVERIFY(listing.arguments.isEmpty());
    QCOMPARE(listing.mode, WindowMode::Hidden);
    QVERIFY(listing.wait);

    // The script gives pgp the listing's arguments, which the command takes for the listing.
    const QStringList args = call::listingArguments(kind);
    const pgpcmd::Options parsed = pgpcmd::parseOptions(args);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(parsed.action, action);
    QCOMPARE(parsed.userId, QString());
    // The folder comes from the environment. When the variable is not set the path starts at
    // /install, the opening fails and the message shows that file name.
    QFile file(qEnvironmentVariable("TAVELIN_SOURCE_DIR") + u'/' + installed);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray text = file.readAll();
    // The script must hold the same arguments in the same order, joined by single spaces:
    // arguments a and b need a line starting "pgp a b >". The leading line break keeps a match
    // from starting in the middle of a line, and " >" rules out extra arguments before the
    // redirection.
    QVERIFY(text.contains("\npgp " + args.join(u' ').toUtf8() + " >"));
}

QTEST_MAIN(TestToolCalls)
#include "tst_toolcalls.moc"
