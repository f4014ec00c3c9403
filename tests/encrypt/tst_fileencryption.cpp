// The selection panel and "Criptografar": which file is accepted, the questions before
// anything is deleted, the fixed order of the tests and the tool's start.
#include "tests/support/menufixture.h"

#include "platform/paths/drives.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/decryptfirst.h"
#include "tests/support/fakepgplog.h"

#include <QDir>
#include <QFileDevice>
#include <QScopeGuard>

using namespace tavtest;

namespace {

// standardSetup makes Ana the signing key and Beto the destination. Caio is only a further listed
// key, so a row can list two keys while one of the main ones is missing.
const QString Ana = QStringLiteral("Ana Souza <ana@x.com.br>");
const QString Beto = QStringLiteral("Beto Araújo <beto@y.com.br>");
const QString Caio = QStringLiteral("Caio Prado <caio@z.com.br>");

// Both folders end in a backslash because file names are appended to them directly. Dir1 reports
// its path without it, so the checks on Dir1 spell out C:\DADOS instead of using this constant.
const QString Plain = QStringLiteral("C:\\DADOS\\");
const QString Crypt = QStringLiteral("C:\\CRIPTO\\");
// Title of the last question before the start. encryptStopsInOrder also uses it to tell that
// question from the other boxes.
const QString KeyTitle = QStringLiteral("Arquivo - chave origem ---> chave destino");

// The text names both main keys, the signing one first, and does not say which of the two is
// missing. A row that lacks Ana and a row that lacks Beto therefore expect the same message.
QString keyMessage(const QString &sign, const QString &dest)
{
    return QStringLiteral("Uma das chaves (") + sign + QStringLiteral(" ou ") + dest +
           QStringLiteral(") foi deletada. Verifique.");
}

// Asked while a document is being chosen; it says the older file will be removed. The extension is
// in capitals here whatever the case of the name on disk.
QString staleQuestion(const QString &base)
{
    return QStringLiteral("Já existe um arquivo criptografado: ") + Crypt + base +
           QStringLiteral(".PGP ele será removido. CONTINUA?");
}

// Asked by "Criptografar" when no earlier Yes covers the older file. Only the verb differs from
// the question at the choice, so comparing whole texts shows which of the two was raised.
QString overwriteQuestion(const QString &base)
{
    return QStringLiteral("Já existe um arquivo: ") + Crypt + base +
           QStringLiteral(".PGP ele será sobreposto. CONTINUA?");
}

QString confirmation(const QString &file, const QString &sign, const QString &dest)
{
    return file + QStringLiteral(" - \"") + sign + QStringLiteral("\" ---> \"") + dest + u'"';
}

// The log also holds the key listing calls (-kv), so only calls whose first argument is -es are
// kept. Each is joined with | into one string, which lets a whole call be compared at once or
// split again by position: 1 is the source and 6 the target.
QStringList encryptCalls(const QList<ToolCall> &calls)
{
    QStringList out;
    for (const ToolCall &c : calls) {
        // value(0) yields an empty string for a call without arguments, where indexing would be
        // out of range.
        if (c.args.value(0) == QStringLiteral("-es"))
            out.append(c.args.join(u'|'));
    }
    return out;
}

} // namespace

// The tests work the menu's own controls, then look at three things: the boxes raised, the choice
// kept in menu->enc and the calls the fake tool logged. Answers must be queued before the click
// that raises the boxes, in the order the boxes will come.
class TestFileEncryption : public MenuTestBase
{
    Q_OBJECT

    // The plain-files folder with documents of every case the name test knows, and the two
    // main keys chosen and listed.
    void standardSetup()
    {
        prefix->write(Plain + QStringLiteral("carta.doc"), "carta");
        prefix->write(Plain + QStringLiteral("abcdefgh.txt"), "twelve");
        prefix->write(Plain + QStringLiteral("abcdefgh.html"), "thirteen");
        prefix->write(Plain + QStringLiteral("rel.ano.doc"), "dots");
        // Outside the panel's pattern: of the five files written here the panel must list four.
        prefix->write(Plain + QStringLiteral("foto.jpg"), "not a document");
        // The folder starts empty, so choosing a document asks nothing until a test puts an older
        // .pgp file there.
        prefix->makeFolder(Crypt);
        tav::app().PlainFolder = Plain;
        tav::app().CryptFolder = Crypt;
        // All three keys are listed, so both main keys are found. Tests that need a missing or
        // doubled key call setListings again afterwards.
        setListings({Caio, Beto, Ana}, {Ana});
        writeKeyFile(*prefix, tav::paths::SignKeyFile, Ana);
        writeKeyFile(*prefix, tav::paths::DestKeyFile, Beto);
    }

    // Checks both halves of the switch: the five panel controls show exactly when the panel is
    // open, and the two menu buttons exactly when it is not. A failed check returns from this
    // helper only, so the calling test runs on, already marked as failed.
    void expectPanel(bool open)
    {
        const auto &c = menu->c;
        for (QWidget *w : {static_cast<QWidget *>(c.Dir1), static_cast<QWidget *>(c.Label2),
                           static_cast<QWidget *>(c.Command2), static_cast<QWidget *>(c.Drive1),
                           static_cast<QWidget *>(c.File1)})
            QVERIFY2(w->isVisible() == open, qPrintable(w->objectName()));
        for (QWidget *w : {static_cast<QWidget *>(c.Command1), static_cast<QWidget *>(c.Command3)})
            QVERIFY2(w->isVisible() != open, qPrintable(w->objectName()));
    }

    // Opens the panel and double-clicks a file, answering the boxes as given beforehand.
    void choose(const QString &name)
    {
        menu->c.Command1->click();
        // True here does not mean that the name was accepted: nameTest sends a refused name
        // through this same line. Whether it was accepted shows in menu->enc and in the panel.
        QVERIFY(menu->c.File1->activateFile(name));
    }

private Q_SLOTS:
    void openingListsPlainFiles_data();
    void openingListsPlainFiles();
    void openingOnMissingFolder_data();
    void openingOnMissingFolder();
    void closeKeepsChoice();
    void dirChangeAndClick();
    void unreadableDriveReturnsSilently();
    void unreadableDriveAfterDecryption();
    void nameTest_data();
    void nameTest();
    void staleFile_data();
    void staleFile();
    void staleFileThatCannotBeDeleted();
    void encryptStopsInOrder_data();
    void encryptStopsInOrder();
    void encryptStartsTool_data();
    void encryptStartsTool();
    void unreadableKeyFile_data();
    void unreadableKeyFile();
    void encryptTakesAcceptedFolder_data();
    void encryptTakesAcceptedFolder();
};

void TestFileEncryption::openingListsPlainFiles_data()
{
    QTest::addColumn<bool>("startOnPlainFolder");
    QTest::newRow("Dir1 moves to the folder") << false;
    // No Change is raised then: the panel must list the documents all the same.
    QTest::newRow("Dir1 already on the folder") << true;
}

void TestFileEncryption::openingListsPlainFiles()
{
    QFETCH(bool, startOnPlainFolder);
    standardSetup();
    if (startOnPlainFolder) {
        // The old menu goes first and the new one is built after the folder change, so that its
        // Dir1 starts on C:\DADOS. The comparison below makes sure of that start, without which
        // the row would only repeat the other one.
        menu.reset();
        QVERIFY(win::Drives::changeFolder(Plain));
        menu = std::make_unique<MenuHarness>();
        QCOMPARE(menu->c.Dir1->path(), QStringLiteral("C:\\DADOS"));
    }
    QCOMPARE(menu->c.File1->files(), QStringList()); // the layout's pattern shows nothing
    // Shown on purpose: otherwise the later check that opening hides it could pass without the
    // click having done anything.
    menu->c.List1->show();

    menu->c.Command1->click();

    expectPanel(true);
    QVERIFY(!menu->c.List1->isVisible());
    QCOMPARE(menu->c.Dir1->path(), QStringLiteral("C:\\DADOS"));
    QCOMPARE(menu->c.File1->pattern(), tav::PlainFilePattern);
    // abcdefgh.html is listed although choosing it is refused: the pattern decides what is shown,
    // and the length of the name is tested only when a file is activated.
    QCOMPARE(menu->c.File1->files(),
             (QStringList{QStringLiteral("abcdefgh.html"), QStringLiteral("abcdefgh.txt"),
                          QStringLiteral("carta.doc"), QStringLiteral("rel.ano.doc")}));
    QCOMPARE(menu->c.Drive1->drive(), QChar(u'c'));
}

void TestFileEncryption::openingOnMissingFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    // Each says where the default is set again: the file viewer's "DIR default" of its kind.
    const QString fix =
        QStringLiteral("\nPara escolher outra: \"Ver/Deleta arquivos\", \"Não cripto.\", vá até a "
                       "pasta e clique no \"DIR default\" logo abaixo.");
    // standardSetup does not create this folder, so the path is well formed but leads nowhere.
    QTest::newRow("missing")
        << "C:\\NAOHA\\"
        << QStringLiteral(
               "A pasta dos arquivos a criptografar não existe ou não pode ser lida: C:\\NAOHA\\") +
               fix;
    QTest::newRow("not loaded") << ""
                                << QStringLiteral("A pasta dos arquivos a criptografar não está definida.") +
                                       fix;
}

void TestFileEncryption::openingOnMissingFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    standardSetup();
    // Must follow standardSetup, which sets the folder to C:\DADOS\.
    tav::app().PlainFolder = folder;
    // Kept from before the click, to show that a failed opening does not move Dir1 either.
    const QString before = menu->c.Dir1->path();

    boxes->expectOk();
    menu->c.Command1->click();

    QCOMPARE(boxes->texts(), QStringList{message});
    expectPanel(false);
    QCOMPARE(menu->c.Dir1->path(), before);
}

// Accepting carta.doc closes the panel by itself. The second opening ends with Command2 and no
// file activated, and that must leave both the full name and its base as they were.
void TestFileEncryption::closeKeepsChoice()
{
    standardSetup();
    choose(QStringLiteral("carta.doc"));
    expectPanel(false);
    menu->c.Command1->click();
    expectPanel(true);
    menu->c.Command2->click();
    expectPanel(false);
    QCOMPARE(menu->enc.SelectedFile, QStringLiteral("carta.doc"));
    QCOMPARE(menu->enc.SelectedBase, QStringLiteral("carta"));
}

void TestFileEncryption::dirChangeAndClick()
{
    standardSetup();
    // The letter has to be mapped before the write below can resolve a D: path.
    prefix->addDrive(u'd', prefix->root() + QStringLiteral("/drive_d"));
    prefix->write(QStringLiteral("D:\\TEXTOS\\nota.txt"), "n");
    menu->c.Command1->click();

    // Moving the folder list alone must carry the file list and the drive list along with it.
    QVERIFY(menu->c.Dir1->setPath(QStringLiteral("D:\\TEXTOS")));
    QCOMPARE(menu->c.File1->path(), QStringLiteral("D:\\TEXTOS"));
    QCOMPARE(menu->c.File1->files(), QStringList{QStringLiteral("nota.txt")});
    QCOMPARE(menu->c.Drive1->drive(), QChar(u'd'));

    // A file that arrives later shows after a click on the folder list.
    prefix->write(QStringLiteral("D:\\TEXTOS\\outra.doc"), "o");
    Q_EMIT menu->c.Dir1->click();
    QCOMPARE(menu->c.File1->files(), (QStringList{QStringLiteral("nota.txt"), QStringLiteral("outra.doc")}));

    // Back to drive C by the drive list: Dir1 returns to where it stood on C.
    menu->c.Drive1->setDrive(u'c');
    QCOMPARE(menu->c.Dir1->path(), QStringLiteral("C:\\DADOS"));
    // The four documents of C:\DADOS that match the pattern, so the file list has come back along
    // with the folder.
    QCOMPARE(menu->c.File1->files().size(), 4);
}

void TestFileEncryption::unreadableDriveReturnsSilently()
{
    standardSetup();
    // The test maps the letter to a host folder it does not create, which makes the drive one that
    // exists but cannot be read.
    prefix->addDrive(u'e', prefix->root() + QStringLiteral("/no-medium"));
    menu->c.Command1->click();
    // Drive E: was mapped after the menu had been built, so the drive list is read again before E:
    // is selected.
    menu->c.Drive1->refreshDrives();

    menu->c.Drive1->setDrive(u'e');

    QCOMPARE(menu->c.Drive1->drive(), QChar(u'c'));
    QCOMPARE(menu->c.Dir1->path(), QStringLiteral("C:\\DADOS"));
    // The return to C: is the whole reaction: no box tells the user about it.
    QVERIFY(boxes->boxes().isEmpty());
}

// A decryption leaves drive C's own folder on the plain-files folder: a drive that cannot be
// read afterwards leaves the panel on the folder it showed, not there.
void TestFileEncryption::unreadableDriveAfterDecryption()
{
    standardSetup();
    prefix->addDrive(u'e', prefix->root() + QStringLiteral("/no-medium"));
    // A subfolder with a file of its own keeps the folder on show distinct from the plain-files
    // folder, so the checks at the end can tell the two apart.
    prefix->write(Plain + QStringLiteral("ANTIGOS\\velha.txt"), "old");
    prefix->write(Crypt + QStringLiteral("recebida.pgp"), "encrypted");
    menu->c.Command1->click();
    QVERIFY(menu->c.Dir1->openEntry(QStringLiteral("ANTIGOS")));
    // Must come after the panel has moved to ANTIGOS: it is the decryption that puts drive C's own
    // folder back on C:\DADOS behind the panel.
    QVERIFY(decryptOnce(Crypt, QStringLiteral("recebida.pgp"), QStringLiteral("recebida.doc")));
    // Shows that the decryption really wrote its document; without it the rest of the test would
    // prove nothing new.
    QVERIFY(prefix->exists(Plain + QStringLiteral("recebida.doc")));
    menu->c.Drive1->refreshDrives();

    menu->c.Drive1->setDrive(u'e');

    QCOMPARE(menu->c.Drive1->drive(), QChar(u'c'));
    QCOMPARE(menu->c.Dir1->path(), QStringLiteral("C:\\DADOS\\ANTIGOS"));
    // Had the panel gone to C:\DADOS, recebida.doc and the usual documents would be listed here
    // instead.
    QCOMPARE(menu->c.File1->files(), QStringList{QStringLiteral("velha.txt")});
    QVERIFY(boxes->boxes().isEmpty());
}

void TestFileEncryption::nameTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("base");

    // The edge of the length test: 8 + 1 + 3 = 12 characters pass, while 8 + 1 + 4 = 13 in the
    // next row are refused, though both names have 8 characters before the dot.
    QTest::newRow("12 characters") << "abcdefgh.txt" << true << "abcdefgh";
    QTest::newRow("13 characters") << "abcdefgh.html" << false << QString();
    // The base ends at the first dot, not the last: rel.ano.doc gives rel, and its output is
    // therefore rel.pgp.
    QTest::newRow("several dots") << "rel.ano.doc" << true << "rel";
}

void TestFileEncryption::nameTest()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(QString, base);
    standardSetup();
    choose(QStringLiteral("carta.doc")); // an earlier choice

    // Queued only for a name that will be refused. An accepted one must raise no box at all, as
    // there is no older output here.
    if (!accepted)
        boxes->expectOk();
    choose(name);

    if (accepted) {
        QVERIFY(boxes->boxes().isEmpty());
        QCOMPARE(menu->enc.SelectedFile, name);
        QCOMPARE(menu->enc.SelectedBase, base);
        expectPanel(false);
    } else {
        QCOMPARE(boxes->texts(),
                 QStringList{name +
                             QStringLiteral(
                                 " -->  O arquivo selecionado tem mais de 8 caracters antes da extensão.")});
        QCOMPARE(boxes->boxes()[0].style, tav::OkStyle);
        // The refused name must not touch the earlier choice, in neither of its two fields, and
        // the panel stays open for another pick.
        QCOMPARE(menu->enc.SelectedFile, QStringLiteral("carta.doc"));
        QCOMPARE(menu->enc.SelectedBase, QStringLiteral("carta"));
        expectPanel(true);
    }
}

void TestFileEncryption::staleFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(win::IdYes);
    QTest::newRow("No") << int(win::IdNo);
}

void TestFileEncryption::staleFile()
{
    QFETCH(int, answer);
    standardSetup();
    prefix->write(Crypt + QStringLiteral("carta.PGP"), "old"); // names compare without case

    boxes->expect(answer);
    choose(QStringLiteral("carta.doc"));

    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes()[0].text, staleQuestion(QStringLiteral("carta")));
    QCOMPARE(boxes->boxes()[0].style, tav::ConfirmStyle);
    QCOMPARE(boxes->boxes()[0].title, tav::AlertTitle);
    // The choice is stored whichever answer was given. The answer decides only whether the panel
    // closes and whether a later "Criptografar" has to ask about the older file.
    QCOMPARE(menu->enc.SelectedFile, QStringLiteral("carta.doc"));
    QCOMPARE(menu->enc.SelectedBase, QStringLiteral("carta"));
    const bool yes = answer == win::IdYes;
    // Kept either way: on Yes the tool replaces it once its new file is whole, and a tool
    // given up (as the fake is) leaves it as it was.
    QCOMPARE(prefix->read(Crypt + QStringLiteral("carta.PGP")), QByteArray("old"));
    expectPanel(!yes);

    if (yes) {
        // The Yes stands for this very file: "Criptografar" asks only the confirmation, and
        // tells the tool to replace it without asking again.
        QFile::remove(prefix->logPath());
        boxes->expectYes();
        menu->c.Command3->click();
        QCOMPARE(boxes->texts().mid(1), QStringList{confirmation(QStringLiteral("carta.doc"), Ana, Beto)});
        // The tool is started without waiting for it and logs from its own process, so the check
        // polls until the call appears.
        QTRY_COMPARE(encryptCalls(readToolCalls(prefix->logPath())).size(), 1);
        // Fields 0 to 5 are -es, the source, Beto, -u, Ana and -o, so mid(6) leaves the target and
        // what follows it. The target is written with a small .pgp although the file on disk is
        // carta.PGP.
        QCOMPARE(encryptCalls(readToolCalls(prefix->logPath()))[0].split(u'|').mid(6),
                 (QStringList{QStringLiteral("C:\\CRIPTO\\carta.pgp"), QStringLiteral("+force")}));
        QCOMPARE(prefix->read(Crypt + QStringLiteral("carta.PGP")), QByteArray("old"));

        // Once the tool has been started, a further "Criptografar" asks about the file again.
        boxes->expectNo();
        boxes->expectOk();
        menu->c.Command3->click();
        // Skips the two earlier boxes: the question at the choice and the confirmation.
        QCOMPARE(boxes->texts().mid(2), (QStringList{overwriteQuestion(QStringLiteral("carta")),
                                                     QStringLiteral("Criptografia não realizada.")}));
        QCOMPARE(prefix->read(Crypt + QStringLiteral("carta.PGP")), QByteArray("old"));
    } else {
        // Closed with "FECHA", the choice stands and "Criptografar" asks about the old file.
        menu->c.Command2->click();
        boxes->expectNo();
        boxes->expectOk();
        menu->c.Command3->click();
        QCOMPARE(boxes->texts().mid(1), (QStringList{overwriteQuestion(QStringLiteral("carta")),
                                                     QStringLiteral("Criptografia não realizada.")}));
        QCOMPARE(prefix->read(Crypt + QStringLiteral("carta.PGP")), QByteArray("old"));
    }
}

void TestFileEncryption::staleFileThatCannotBeDeleted()
{
    standardSetup();
    prefix->write(Crypt + QStringLiteral("carta.pgp"), "old");
    // On a Unix file system, removing a name needs write permission on its folder, not on the
    // file. That is why the folder is made read-only.
    QFile folder(prefix->host(Crypt));
    QVERIFY(folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Permission bits do not hold root back, so the test asks whether the folder is still writable
    // and skips if it is, after restoring the permissions.
    const bool canStillWrite = QFileInfo(prefix->host(Crypt)).isWritable();
    if (canStillWrite) {
        folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("this user may delete in a read-only folder (root): no file can be made undeletable");
    }

    boxes->expectYes();
    boxes->expectOk();
    choose(QStringLiteral("carta.doc"));
    // Restored before the first check: a failed QCOMPARE returns at once and would leave a
    // read-only folder behind for the clean-up.
    folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(boxes->boxes().size(), 2);
    // Only the start of the text is compared; the rest of the message is left open.
    QVERIFY(boxes->boxes()[1].text.startsWith(QStringLiteral("Não foi possível apagar o arquivo ")));
    QVERIFY(prefix->exists(Crypt + QStringLiteral("carta.pgp")));
    // The Yes could not be carried out, so the panel stays open as it does after a No.
    expectPanel(true);
}

// Several rows set up more than one reason to stop; the text expected then shows which test comes
// first. The order they fix is: main keys chosen, keys listed, file chosen, older output,
// confirmation.
void TestFileEncryption::encryptStopsInOrder_data()
{
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<QString>("signLine");
    QTest::addColumn<QString>("destLine");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("oldOutput");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("listingRead");
    QTest::addColumn<bool>("oldOutputRemains");

    const QList<int> ok{win::IdOk};
    // Both the key and the file are missing, and only the key is reported: the keys are tested
    // before the file.
    QTest::newRow("key missing, no file chosen")
        << QStringList{Ana, Caio} << Ana << Beto << QString() << false << ok
        << QStringList{keyMessage(Ana, Beto)} << true << false;
    // With an older output in place as well, the missing key still stops everything before the
    // overwrite question.
    QTest::newRow("key missing, file and old output there")
        << QStringList{Beto} << Ana << Beto << "carta.doc" << true << ok << QStringList{keyMessage(Ana, Beto)}
        << true << true;
    // One line of the listing carries a main key here, and three do in the next row (Ana once,
    // Beto twice). Both are refused like a missing key; the rows that get past this test have
    // exactly two such lines.
    QTest::newRow("same key as both, listed once")
        << QStringList{Ana, Caio} << Ana << Ana << "carta.doc" << false << ok
        << QStringList{keyMessage(Ana, Ana)} << true << false;
    QTest::newRow("a main key on two key lines")
        << QStringList{Ana, Beto, Beto} << Ana << Beto << "carta.doc" << false << ok
        << QStringList{keyMessage(Ana, Beto)} << true << false;
    // The only row in which the tool is not called at all: a key that was not chosen is found
    // before the listing is asked for.
    QTest::newRow("signing key not chosen")
        << QStringList{Ana, Beto} << QString() << Beto << "carta.doc" << true << ok
        << QStringList{QStringLiteral("A chave principal de ASSINAR ainda não foi escolhida. "
                                      "Escolha-a com \"Troca  chave  ASSINAR \".")}
        << false << true;
    QTest::newRow("no file chosen") << QStringList{Ana, Beto} << Ana << Beto << QString() << true << ok
                                    << QStringList{QStringLiteral("Arquivo não selecionado")} << true << true;
    QTest::newRow("overwrite answered No")
        << QStringList{Ana, Beto} << Ana << Beto << "carta.doc" << true << QList<int>{win::IdNo, win::IdOk}
        << QStringList{overwriteQuestion(QStringLiteral("carta")),
                       QStringLiteral("Criptografia não realizada.")}
        << true << true;
    // A Yes to the overwrite question deletes nothing by itself. After the No to the confirmation
    // the older file is still there, and no further message follows.
    QTest::newRow("overwrite Yes, confirmation No")
        << QStringList{Ana, Beto} << Ana << Beto << "carta.doc" << true << QList<int>{win::IdYes, win::IdNo}
        << QStringList{overwriteQuestion(QStringLiteral("carta")),
                       confirmation(QStringLiteral("carta.doc"), Ana, Beto)}
        << true << true;
    QTest::newRow("no old output, confirmation No")
        << QStringList{Ana, Beto} << Ana << Beto << "rel.ano.doc" << false << QList<int>{win::IdNo}
        << QStringList{confirmation(QStringLiteral("rel.ano.doc"), Ana, Beto)} << true << false;
}

void TestFileEncryption::encryptStopsInOrder()
{
    QFETCH(QStringList, listing);
    QFETCH(QString, signLine);
    QFETCH(QString, destLine);
    QFETCH(QString, chosen);
    QFETCH(bool, oldOutput);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, texts);
    QFETCH(bool, listingRead);
    QFETCH(bool, oldOutputRemains);

    // The document is chosen while the standard keys and an empty output folder are still in
    // place. The row's own listing, key files and older output come after, so they affect only
    // "Criptografar".
    standardSetup();
    if (!chosen.isEmpty())
        choose(chosen);
    QCOMPARE(menu->enc.SelectedFile, chosen);
    setListings(listing, {Ana});
    writeKeyFile(*prefix, tav::paths::SignKeyFile, signLine);
    writeKeyFile(*prefix, tav::paths::DestKeyFile, destLine);
    // The output takes the base up to the first dot. Rows without a chosen file use carta.pgp.
    const QString output = Crypt + (chosen == QStringLiteral("rel.ano.doc") ? QStringLiteral("rel.pgp")
                                                                            : QStringLiteral("carta.pgp"));
    // Written after the choice, so choosing asks nothing and no Yes is remembered. "Criptografar"
    // has to raise the question itself.
    if (oldOutput)
        prefix->write(output, "older");
    QFile::remove(prefix->logPath());

    for (int a : answers)
        boxes->expect(a);
    menu->c.Command3->click();

    QCOMPARE(boxes->texts(), texts);
    // Three kinds of box are told apart: the overwrite question by its first words, the
    // confirmation by its title, and the rest, which must be plain OK messages without a title.
    for (const Box &b : boxes->boxes()) {
        if (b.text.startsWith(QStringLiteral("Já existe"))) {
            QCOMPARE(b.style, tav::ConfirmStyle);
            QCOMPARE(b.title, tav::AlertTitle);
        } else if (b.title == KeyTitle) {
            QCOMPARE(b.style, tav::PlainYesNoStyle);
        } else {
            QCOMPARE(b.style, tav::OkStyle);
            QVERIFY(b.title.isEmpty());
        }
    }
    const auto calls = readToolCalls(prefix->logPath());
    // At most one call in every row, and it must be the key listing: none of these stops may reach
    // the encryption itself.
    QCOMPARE(calls.size(), listingRead ? 1 : 0);
    if (listingRead)
        QCOMPARE(calls[0].args, QStringList{QStringLiteral("-kv")});
    QCOMPARE(prefix->exists(output), oldOutput && oldOutputRemains);
    expectPanel(false);
    QCOMPARE(menu->enc.SelectedFile, chosen);
}

void TestFileEncryption::encryptStartsTool_data()
{
    QTest::addColumn<QString>("plainFolder");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("oldOutput");

    QTest::newRow("document in a folder") << Plain << "carta.doc"
                                          << "C:\\DADOS\\carta.doc"
                                          << "C:\\CRIPTO\\carta.pgp" << false;
    QTest::newRow("several dots, old output replaced") << Plain << "rel.ano.doc"
                                                       << "C:\\DADOS\\rel.ano.doc"
                                                       << "C:\\CRIPTO\\rel.pgp" << true;
    QTest::newRow("accents in the name") << Plain << "ação.txt"
                                         << "C:\\DADOS\\ação.txt"
                                         << "C:\\CRIPTO\\ação.pgp" << false;
    // The folder already ends in the only backslash the path needs; the source must not come out
    // as D:\\nota.txt with two.
    QTest::newRow("document at a drive root") << "D:\\"
                                              << "nota.txt"
                                              << "D:\\nota.txt"
                                              << "C:\\CRIPTO\\nota.pgp" << false;
}

void TestFileEncryption::encryptStartsTool()
{
    QFETCH(QString, plainFolder);
    QFETCH(QString, document);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, oldOutput);

    standardSetup();
    prefix->addDrive(u'd', prefix->root() + QStringLiteral("/drive_d"));
    prefix->write(QStringLiteral("D:\\nota.txt"), "nota");
    // Not among the files of standardSetup, so it has to be written before the panel is opened.
    prefix->write(Plain + QStringLiteral("ação.txt"), "acentos");
    tav::app().PlainFolder = plainFolder;
    choose(document);
    QCOMPARE(menu->enc.SelectedFile, document);
    // Placed after the choice so that the overwrite question comes from "Criptografar", not from
    // the selection.
    if (oldOutput)
        prefix->write(target, "older");
    QFile::remove(prefix->logPath());

    // The tool's window opens only once the gate file exists; had "Criptografar" waited
    // for the tool, the gate's ten-second time-out would have let it record before the click returned.
    const QString gate = prefix->root() + QStringLiteral("/gate");
    const QString terminal = prefix->root() + QStringLiteral("/gated_terminal");
    // The script polls 200 times at 0.05 seconds, which makes the ten seconds. A gate file that
    // holds abort ends it with nothing recorded; any other content, or the time-out, hands over to
    // the real fake terminal with the same arguments.
    QVERIFY(writeFile(terminal,
                      "#!/bin/sh\n"
                      "i=0\n"
                      "while [ ! -e \"$GATE_FILE\" ] && [ $i -lt 200 ]; do i=$((i+1)); sleep 0.05; done\n"
                      "[ \"$(cat \"$GATE_FILE\" 2>/dev/null)\" = abort ] && exit 0\n"
                      "exec \"$REAL_TERMINAL\" \"$@\"\n"));
    QFile(terminal).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The script receives nothing but the tool's arguments, so it learns the gate and the next
    // terminal from the environment it inherits. The variables must be set before the click.
    qputenv("GATE_FILE", QFile::encodeName(gate));
    qputenv("REAL_TERMINAL", TAVELIN_FAKE_TERMINAL);
    qputenv("TAVELIN_TERMINAL", QFile::encodeName(terminal));
    // A failed check must not leave the gated window waiting behind the test.
    const auto abortGate = qScopeGuard([gate] {
        QFile f(gate);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("abort");
        qunsetenv("GATE_FILE");
        qunsetenv("REAL_TERMINAL");
    });

    if (oldOutput)
        boxes->expectYes();
    boxes->expectYes();
    menu->c.Command3->click();

    QCOMPARE(boxes->boxes().size(), oldOutput ? 2 : 1);
    // The confirmation is always the last box; with an older output the overwrite question comes
    // before it.
    const Box &confirm = boxes->boxes().last();
    QCOMPARE(confirm.text, confirmation(document, Ana, Beto));
    QCOMPARE(confirm.style, tav::PlainYesNoStyle);
    QCOMPARE(confirm.title, KeyTitle);
    QCOMPARE(tav::app().PathSep,
             plainFolder.endsWith(u'\\') && plainFolder.size() == 3 ? QString() : QStringLiteral("\\"));
    // An older output stays until the tool's new file takes its place; the fake writes none.
    QCOMPARE(prefix->exists(target), oldOutput);
    if (oldOutput)
        QCOMPARE(prefix->read(target), QByteArray("older"));
    // The click has returned and the gate is still shut: an empty list here shows that
    // "Criptografar" did not wait for the tool.
    QVERIFY(encryptCalls(readToolCalls(prefix->logPath())).isEmpty());

    QVERIFY(writeFile(gate, "open"));
    // The order matters to the comparison: source, destination key, then the signing key after -u
    // and the target after -o.
    QStringList expected{QStringLiteral("-es"), source, Beto, QStringLiteral("-u"), Ana,
                         QStringLiteral("-o"),  target};
    // The user's Yes to the overwrite question: the tool replaces the file without asking.
    if (oldOutput)
        expected << QStringLiteral("+force");
    QTRY_COMPARE(encryptCalls(readToolCalls(prefix->logPath())), QStringList{expected.join(u'|')});
    // The joined strings compared above lose the limits between arguments and leave out the window
    // mode, so the raw call is looked at once more.
    for (const ToolCall &c : readToolCalls(prefix->logPath())) {
        if (c.args.value(0) == QStringLiteral("-es")) {
            QCOMPARE(c.args, expected);
            QCOMPARE(c.mode, QStringLiteral("maximized"));
        }
    }
}

// A main-key file that is there but cannot be read is no key "not chosen yet": the message
// says which file and why, and nothing else happens.
void TestFileEncryption::unreadableKeyFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("device"); // a link to /dev/zero rather than a file over the bound
    QTest::addColumn<QString>("reason");

    // The bound is put into the expected reason from the constant itself, so the text follows if
    // the constant changes. The file is made one byte larger than that.
    const QString over =
        QStringLiteral("arquivo grande demais: mais de %1 bytes").arg(win::fs::DataFileBound);
    QTest::newRow("signing key file linked to /dev/zero")
        << tav::paths::SignKeyFile << true << QStringLiteral("não é um arquivo comum");
    QTest::newRow("destination key file over the bound") << tav::paths::DestKeyFile << false << over;
}

void TestFileEncryption::unreadableKeyFile()
{
    QFETCH(QString, file);
    QFETCH(bool, device);
    QFETCH(QString, reason);

    standardSetup();
    // A valid choice and a full listing are in place, so the key file is the only thing that can
    // stop the operation.
    choose(QStringLiteral("carta.doc"));
    prefix->makeUnreadable(file, device, win::fs::DataFileBound + 1);
    QFile::remove(prefix->logPath());

    boxes->expectOk();
    menu->c.Command3->click();

    QCOMPARE(
        boxes->texts(),
        QStringList{QStringLiteral("Não foi possível ler a chave principal em %1 (%2).").arg(file, reason)});
    // Not even the key listing was asked for: the key files are read before the tool is first
    // called.
    QVERIFY(readToolCalls(prefix->logPath()).isEmpty());
}

// Reopened (on PlainFolder again) and closed with "FECHA": the file encrypted is the one
// accepted, in the folder it was accepted in, not a file of that name where Dir1 stands now.
void TestFileEncryption::encryptTakesAcceptedFolder_data()
{
    QTest::addColumn<QString>("plainAtAccept");
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("source");

    // C:\DADOS\carta.doc exists too, from standardSetup. Taking the folder on show would therefore
    // encrypt the wrong document without any error.
    QTest::newRow("another plain folder, same name in the new one")
        << "C:\\OUTRA\\" << QString() << "carta.doc"
        << "C:\\OUTRA\\carta.doc";
    // Here the wrong folder would give C:\DADOS\memo.txt, which does not exist.
    QTest::newRow("a subfolder, no such name above") << Plain << "C:\\DADOS\\SUB"
                                                     << "memo.txt"
                                                     << "C:\\DADOS\\SUB\\memo.txt";
}

void TestFileEncryption::encryptTakesAcceptedFolder()
{
    QFETCH(QString, plainAtAccept);
    QFETCH(QString, subfolder);
    QFETCH(QString, document);
    QFETCH(QString, source);

    standardSetup();
    prefix->write(QStringLiteral("C:\\OUTRA\\carta.doc"), "elsewhere");
    prefix->write(QStringLiteral("C:\\DADOS\\SUB\\memo.txt"), "below");
    tav::app().PlainFolder = plainAtAccept;
    menu->c.Command1->click();
    if (!subfolder.isEmpty())
        QVERIFY(menu->c.Dir1->setPath(subfolder));
    QVERIFY(menu->c.File1->activateFile(document));
    expectPanel(false);
    // Changed only after the file was accepted. The reopening below then moves Dir1 to C:\DADOS,
    // away from the folder of the accepted file.
    tav::app().PlainFolder = Plain;
    menu->c.Command1->click();
    QCOMPARE(menu->c.Dir1->path(), QStringLiteral("C:\\DADOS"));
    menu->c.Command2->click();

    // One Yes is enough: the output folder is empty, so only the confirmation is asked, and it
    // shows the name without its folder. The folder can be checked only in the call itself.
    boxes->expectYes();
    menu->c.Command3->click();

    QCOMPARE(boxes->texts(), QStringList{confirmation(document, Ana, Beto)});
    QTRY_COMPARE(encryptCalls(readToolCalls(prefix->logPath())).size(), 1);
    QCOMPARE(encryptCalls(readToolCalls(prefix->logPath()))[0].split(u'|').value(1), source);
}

// The test class is declared in this source file, so the code moc generates for it has to be
// included here as well; without it the class would not link.
QTEST_MAIN(TestFileEncryption)
#include "tst_fileencryption.moc"
