// Hostile names through the real windows, against the fake tool: file names, folder names and
// user IDs with shell characters, quotes, a leading '-', line breaks, names differing only in
// case, CP1252 and other characters. Each name must reach the tool as exactly one argument,
// unchanged; nothing it spells may run; no file may land outside its folder; and a name the
// program cannot take is refused with a box that says why.
#include "decrypt/form2.h"
#include "encrypt/fileencryption.h"
#include "keys/form3.h"
#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "state/folderdefaults.h"
#include "tests/support/controls.h"
#include "tests/support/fakepgplog.h"
#include "tests/support/keylisting.h"
#include "tests/support/menufixture.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"
#include "tests/support/windowtest.h"
#include "viewer/form4.h"

#include <QApplication>

#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using tavtest::TempPrefix;

namespace {

// Commands a shell would run if it ever saw the name: each makes a file called M (in the
// current folder of whoever ran it) or /tmp/tavelin-hostile-M.
const QString kProbe = u"/tmp/tavelin-hostile-M"_s;

// Every file under a folder, relative to it.
QSet<QString> filesUnder(const QString &root)
{
    // Hidden and system entries are listed too, so a stray dot file cannot escape a
    // before-and-after comparison. The root must carry no trailing slash: size() + 1 cuts the root
    // and the one separator, so "/tmp/x/drive_c/a" under "/tmp/x" becomes "drive_c/a".
    QSet<QString> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(it.next().mid(root.size() + 1));
    return out;
}

// Looks in three places: the whole tree under root, the fixed path in /tmp, and the current
// folder, where a relative "touch M" would land. The match is on the full name, so a test's own
// file called "$(>M).pgp" does not count as a marker.
bool anyMarker(const QString &root)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // fileName() describes the entry that next() last stepped onto, so the step has to come
        // first.
        it.next();
        if (it.fileName() == u"M"_s)
            return true;
    }
    // The answer depends on the process's current folder at the time of the call, so ask before
    // that folder is changed.
    return QFileInfo::exists(kProbe) || QFileInfo::exists(QDir::currentPath() + u"/M"_s);
}

// A host file whose name no Windows path can hold (<>:"|?*, a control character) is not
// offered by the file lists: the program could only fail on it. Such a row checks just that.
bool windowsCannotHold(const QString &name)
{
    // One forbidden character is enough: "a|b.pgp" is held back because of the bar, while
    // "a;b.pgp" and "-kv.pgp" go through the full test.
    return std::any_of(name.cbegin(), name.cend(), win::forbiddenInName);
}

// A failed QVERIFY in here returns from this helper, not from the test that called it, so the
// caller's later lines still run. The refresh comes first so that the absence is judged on the
// folder's present content.
void checkNotOffered(win::FileList *list, const QString &name)
{
    list->refresh();
    QVERIFY2(!list->files().contains(name), qPrintable(list->files().join(u'|')));
    QVERIFY(!list->activateFile(name));
}

// Short file names (the windows take at most twelve characters) that a shell would read.
void shortNames()
{
    // Each base has at most eight characters, which with a four-character extension stays within
    // twelve. The rows holding a double quote, '|', '>', '*', '?' or a line break take the
    // not-offered branch of the tests; the others go all the way to the tool.
    QTest::addColumn<QString>("base"); // the name before ".pgp" / ".doc"
    QTest::newRow("space") << u"a b"_s;
    QTest::newRow("quotes") << u"a'b\"c"_s;
    QTest::newRow("semicolon") << u"a;b"_s;
    QTest::newRow("ampersand") << u"a&b"_s;
    QTest::newRow("pipe") << u"a|b"_s;
    // A bare redirection creates M just as "touch M" would, but in five characters; "$(touch M)"
    // has ten and would break the limit of eight.
    QTest::newRow("command substitution") << u"$(>M)"_s;
    QTest::newRow("backticks") << u"`>M`"_s;
    QTest::newRow("percent variable") << u"%path%"_s;
    QTest::newRow("leading dash") << u"-kv"_s;
    QTest::newRow("newline") << u"a\nb"_s;
    QTest::newRow("brackets and stars") << u"[a]*?"_s;
    QTest::newRow("CP1252") << u"ação"_s;
    // These characters have no CP1252 code, so a conversion to that code page anywhere on the way
    // to the tool would change the argument and fail the comparison.
    QTest::newRow("beyond CP1252") << u"中文ł"_s;
}

// User IDs as partners choose them (the listing holds CP1252).
void hostileUserIds()
{
    // User IDs are passed as arguments and stored as text, never used as file names here, so these
    // rows need no check for characters Windows forbids. All of them can be written in CP1252,
    // which the byte comparisons rely on.
    QTest::addColumn<QString>("userId");
    QTest::newRow("quotes") << u"O'Neil \"Aspas\" <q@x.com>"_s;
    QTest::newRow("separators") << u"a;b & c | d <s@x.com>"_s;
    QTest::newRow("command substitution") << u"$(touch /tmp/tavelin-hostile-M) <m@x.com>"_s;
    QTest::newRow("backticks") << u"`touch M` <b@x.com>"_s;
    QTest::newRow("percent variable") << u"%path% <p@x.com>"_s;
    QTest::newRow("leading dash") << u"-kr <k@x.com>"_s;
    QTest::newRow("CP1252") << u"José Ávila Çá <j@x.com>"_s;
    QTest::newRow("sixty characters") << QString(u"L"_s.repeated(47) + u" <l@x.com.br>"_s);
}

// Form1's stand-in with the encryption controls, as the main-menu tests build it.
using Menu = tavtest::MenuHarness;

} // namespace

class TestHostileNames : public tavtest::WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void decryption_data() { shortNames(); }
    void decryption();
    void decryptionRefusesLongNames_data();
    void decryptionRefusesLongNames();
    void decryptionCaseTwins();
    void encryption_data() { shortNames(); }
    void encryption();
    void encryptionUserIds_data() { hostileUserIds(); }
    void encryptionUserIds();
    void keyPick_data() { hostileUserIds(); }
    void keyPick();
    void keyExport_data();
    void keyExport();
    void keyAdd_data() { shortNames(); }
    void keyAdd();
    void keyRemoval_data() { hostileUserIds(); }
    void keyRemoval();
    void viewerDelete_data();
    void viewerDelete();
    void viewerDefault_data();
    void viewerDefault();

private:
    void prepare() override;
    void closeWindows() override;
    QList<tavtest::ToolCall> calls() const { return tavtest::readToolCalls(prefix->logPath()); }
    void setListing(const QByteArray &pub, const QByteArray &sec = {});

    std::unique_ptr<QTemporaryDir> m_cwd;
    QSet<QString> m_before;
};

// The tests run in a folder of their own, where a name run as a command would leave its mark.
void TestHostileNames::prepare()
{
    m_cwd = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_cwd->path());
    QFile::remove(kProbe);
    for (const char *folder : {"C:\\CRIPTO", "C:\\PLANO", "C:\\CHAVES"})
        prefix->makeFolder(QString::fromLatin1(folder));
    tav::app().CryptFolder = u"C:\\CRIPTO\\"_s;
    tav::app().PlainFolder = u"C:\\PLANO\\"_s;
    tav::app().KeyCopyFolder = u"C:\\CHAVES\\"_s;
}

void TestHostileNames::closeWindows()
{
    const bool marker = anyMarker(prefix->root());
    QDir::setCurrent(QDir::tempPath());
    m_cwd.reset();
    QVERIFY2(!marker, "a name was run as a command");
}

void TestHostileNames::setListing(const QByteArray &pub, const QByteArray &sec)
{
    const QByteArray head = "Key ring: 'c:/tavelin/pubring.pgp'\r\nType Bits/KeyID    Date       User ID\r\n";
    prefix->serveListing(TempPrefix::Listing::Public, head + pub);
    prefix->serveListing(TempPrefix::Listing::Secret, head + sec);
}

// ---- Form2, the decryption

void TestHostileNames::decryption()
{
    QFETCH(QString, base);
    const QString name = base + u".pgp"_s;
    const QString plainName = base + u".doc"_s;
    prefix->write(u"C:\\CRIPTO\\"_s + name, "cifrado");
    qputenv("FAKEPGP_PLAIN_NAME", plainName.toUtf8());
    qputenv("FAKEPGP_PLAIN_CONTENT", "claro");
    const QSet<QString> before = filesUnder(prefix->root());
    if (windowsCannotHold(name)) {
        tav::Form2 form;
        checkNotOffered(tavtest::control<win::FileList>(&form, u"File1"_s), name);
        QVERIFY(calls().isEmpty());
        return;
    }

    boxes->expectOk();
    {
        tav::Form2 form;
        auto *file1 = tavtest::control<win::FileList>(&form, u"File1"_s);
        file1->refresh();
        QVERIFY2(file1->files().contains(name), qPrintable(file1->files().join(u'|')));
        QVERIFY(file1->activateFile(name));
        QCOMPARE(form.DecryptedName, plainName);
    }
    QCOMPARE(boxes->texts(), QStringList{u"Vou verificar se o arquivo já existe decriptografado"_s});
    const auto c = calls();
    QCOMPARE(c.size(), 1);
    QCOMPARE(c[0].args, QStringList({u"-p"_s, u"c:\\tavelin\\trab\\"_s + name}));
    QCOMPARE(c[0].cwd, prefix->host(u"c:\\tavelin\\trab"_s));
    QCOMPARE(prefix->read(u"C:\\PLANO\\"_s + plainName), QByteArray("claro"));
    // New files: the plain one in the work folder and its copy in the plain-files folder.
    const QSet<QString> added = filesUnder(prefix->root()) - before;
    QCOMPARE(added, QSet<QString>({u"drive_c/PLANO/"_s + plainName, u"drive_c/tavelin/trab/"_s + plainName,
                                   u"fakepgp.log"_s}));
}

void TestHostileNames::decryptionRefusesLongNames_data()
{
    // These names contain nothing Windows forbids, so the list offers them; they are refused for
    // having more than eight characters before the extension.
    QTest::addColumn<QString>("name");
    QTest::newRow("command substitution") << u"$(touch M).pgp"_s;
    QTest::newRow("255 bytes") << QString(u"x"_s.repeated(251) + u".pgp"_s);
    // 125 letters of two bytes, one "a" and ".pgp" give 250 + 1 + 4 = 255 bytes but only 130
    // characters, so counting bytes and counting characters give different results here.
    QTest::newRow("255 bytes of two-byte letters") << QString(u"é"_s.repeated(125) + u"a.pgp"_s);
}

void TestHostileNames::decryptionRefusesLongNames()
{
    QFETCH(QString, name);
    QCOMPARE(QFile::encodeName(name).size() <= 255, true);
    prefix->write(u"C:\\CRIPTO\\"_s + name, "cifrado");
    boxes->expectOk();
    {
        tav::Form2 form;
        auto *file1 = tavtest::control<win::FileList>(&form, u"File1"_s);
        file1->refresh();
        QVERIFY(file1->activateFile(name));
    }
    QCOMPARE(boxes->texts(),
             QStringList{name + u" --> O arquivo selecionado tem mais de 8 caracters antes da extensão."_s});
    QVERIFY(calls().isEmpty());
}

// Two files whose names differ only in case (Windows never holds them, this host may): both
// are listed, and the one chosen reaches the tool by its own name; neither is touched.
void TestHostileNames::decryptionCaseTwins()
{
    // Written by host path: through the drive map the second name would reach the first file.
    for (const auto &[name, bytes] : {std::pair{u"carta.pgp"_s, QByteArray("minuscula")},
                                      std::pair{u"CARTA.PGP"_s, QByteArray("MAIUSCULA")}}) {
        QFile f(prefix->root() + u"/drive_c/CRIPTO/"_s + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    qputenv("FAKEPGP_PLAIN_NAME", "carta.doc");
    boxes->expectOk();
    QString listed;
    {
        tav::Form2 form;
        auto *file1 = tavtest::control<win::FileList>(&form, u"File1"_s);
        file1->refresh();
        QCOMPARE(file1->files().size(), 2);
        // The row of exactly that name, double-clicked.
        const QList<QListWidgetItem *> rows =
            file1->findItems(u"CARTA.PGP"_s, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QCOMPARE(rows.size(), 1);
        file1->setCurrentItem(rows.first());
        listed = file1->fileName();
        form.File1DblClick();
    }
    QCOMPARE(listed, u"CARTA.PGP"_s);
    QCOMPARE(calls().value(0).args, QStringList({u"-p"_s, u"c:\\tavelin\\trab\\"_s + listed}));
    for (const auto &[name, bytes] : {std::pair{u"carta.pgp"_s, QByteArray("minuscula")},
                                      std::pair{u"CARTA.PGP"_s, QByteArray("MAIUSCULA")}}) {
        QFile f(prefix->root() + u"/drive_c/CRIPTO/"_s + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }
    QCOMPARE(boxes->texts(), QStringList{u"Vou verificar se o arquivo já existe decriptografado"_s});
}

// ---- Form1, the encryption

void TestHostileNames::encryption()
{
    QFETCH(QString, base);
    const QString id = u"Ana Souza <ana@x.com.br>"_s;
    const QString partner = u"Parceiro <p@y.com>"_s;
    setListing(tavtest::keyLine("pub", id) + tavtest::keyLine("pub", partner));
    prefix->write(u"c:\\tavelin\\chaveorv"_s, win::toCp1252(id) + "\r\n");
    prefix->write(u"c:\\tavelin\\chavedet"_s, win::toCp1252(partner) + "\r\n");
    const QString name = base + u".doc"_s;
    prefix->write(u"C:\\PLANO\\"_s + name, "documento");
    if (windowsCannotHold(name)) {
        Menu menu;
        menu.enc.Command1Click();
        checkNotOffered(menu.c.File1, name);
        QVERIFY(menu.enc.SelectedFile.isEmpty());
        return;
    }

    boxes->expectYes();
    {
        Menu menu;
        menu.enc.Command1Click();
        QVERIFY2(menu.c.File1->files().contains(name), qPrintable(menu.c.File1->files().join(u'|')));
        QVERIFY(menu.c.File1->activateFile(name));
        QCOMPARE(menu.enc.SelectedFile, name);
        menu.enc.Command3Click();
    }
    QTRY_COMPARE(calls().size(), 2); // the listing, then the encryption
    QCOMPARE(calls()[1].args, QStringList({u"-es"_s, u"C:\\PLANO\\"_s + name, partner, u"-u"_s, id, u"-o"_s,
                                           u"C:\\CRIPTO\\"_s + base + u".pgp"_s}));
    QCOMPARE(calls()[1].mode, u"maximized"_s);
}

void TestHostileNames::encryptionUserIds()
{
    QFETCH(QString, userId);
    const QString partner = u"Parceiro <p@y.com>"_s;
    setListing(tavtest::keyLine("pub", userId) + tavtest::keyLine("pub", partner));
    prefix->write(u"c:\\tavelin\\chaveorv"_s, win::toCp1252(userId) + "\r\n");
    prefix->write(u"c:\\tavelin\\chavedet"_s, win::toCp1252(partner) + "\r\n");
    prefix->write(u"C:\\PLANO\\carta.doc"_s, "documento");
    boxes->expectYes();
    {
        Menu menu;
        menu.enc.Command1Click();
        QVERIFY(menu.c.File1->activateFile(u"carta.doc"_s));
        menu.enc.Command3Click();
    }
    QCOMPARE(boxes->texts().value(0), u"carta.doc - \""_s + userId + u"\" ---> \""_s + partner + u'"');
    QTRY_COMPARE(calls().size(), 2);
    QCOMPARE(calls()[1].args, QStringList({u"-es"_s, u"C:\\PLANO\\carta.doc"_s, partner, u"-u"_s, userId,
                                           u"-o"_s, u"C:\\CRIPTO\\carta.pgp"_s}));
}

// A pick stores the user ID exactly as listed, for the next encryption to hand back.
void TestHostileNames::keyPick()
{
    QFETCH(QString, userId);
    setListing(tavtest::keyLine("pub", userId), tavtest::keyLine("sec", userId));
    boxes->expectOk();
    {
        Menu menu;
        menu.keys.Command5Click();
        QCOMPARE(menu.c.List1->entries(), QStringList{userId});
        menu.c.List1->activateRow(0);
    }
    QCOMPARE(prefix->read(u"c:\\tavelin\\chaveorv"_s), win::toCp1252(userId) + "\r\n");
    QCOMPARE(calls().value(0).args, QStringList{u"-kvs"_s});
}

// ---- Form3, the keys

void TestHostileNames::keyExport_data()
{
    // The name is typed, not picked from a list, so names with '>' or a double quote run the whole
    // export here instead of taking a not-offered branch.
    QTest::addColumn<QString>("name"); // typed in Text1, at most eight characters
    QTest::newRow("semicolon") << u"a;b"_s;
    QTest::newRow("command substitution") << u"$(>M)"_s;
    QTest::newRow("backticks") << u"`>M`"_s;
    QTest::newRow("leading dash") << u"-kv"_s;
    QTest::newRow("space and quotes") << u"a 'b\"c"_s;
    QTest::newRow("percent variable") << u"%path%"_s;
    QTest::newRow("CP1252") << u"ação"_s;
}

void TestHostileNames::keyExport()
{
    QFETCH(QString, name);
    const QString id = u"O'Neil \"Aspas\"; $(touch M) <q@x.com>"_s;
    prefix->write(u"c:\\tavelin\\chaveorv"_s, win::toCp1252(id) + "\r\n");
    const QSet<QString> before = filesUnder(prefix->root());
    boxes->expectOk(2);
    {
        tav::Form3 form;
        tavtest::control<QLineEdit>(&form, u"Text1"_s)->setText(name);
        form.Command8Click();
        form.Command3Click();
        QVERIFY(tavtest::control<win::DirList>(&form, u"Dir1"_s)->setPath(u"C:\\CHAVES"_s));
        form.Command2Click();
    }
    const QString base = u"C:\\CHAVES\\"_s + name;
    QCOMPARE(calls().value(0).args, QStringList({u"-kxa"_s, id, base}));
    QCOMPARE(boxes->texts().value(1), u"Copia  "_s + base + u".asc  foi gerada"_s);
    QCOMPARE(filesUnder(prefix->root()) - before,
             QSet<QString>({u"drive_c/CHAVES/"_s + name + u".asc"_s, u"fakepgp.log"_s}));
}

void TestHostileNames::keyAdd()
{
    QFETCH(QString, base);
    const QString name = base + u".asc"_s;
    prefix->write(u"C:\\CHAVES\\"_s + name, "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n");
    {
        tav::Form3 form;
        form.Command9Click();
        auto *file1 = tavtest::control<win::FileList>(&form, u"File1"_s);
        QVERIFY(tavtest::control<win::DirList>(&form, u"Dir1"_s)->setPath(u"C:\\CHAVES"_s));
        if (windowsCannotHold(name)) {
            checkNotOffered(file1, name);
            QVERIFY(calls().isEmpty());
            return;
        }
        file1->refresh();
        QVERIFY2(file1->activateFile(name), qPrintable(file1->files().join(u'|')));
    }
    QTRY_COMPARE(calls().size(), 1);
    QCOMPARE(calls()[0].args, QStringList({u"-ka"_s, u"C:\\CHAVES\\"_s + name}));
}

void TestHostileNames::keyRemoval()
{
    QFETCH(QString, userId);
    setListing(tavtest::keyLine("pub", userId));
    {
        tav::Form3 form;
        form.Command11Click();
        auto *list2 = tavtest::control<win::ListBox>(&form, u"List2"_s);
        QCOMPARE(list2->entries(), QStringList{userId});
        list2->activateRow(0);
    }
    QTRY_COMPARE(calls().size(), 2);
    QCOMPARE(calls()[1].args, QStringList({u"-kr"_s, userId}));
}

// ---- Form4, the file viewer

void TestHostileNames::viewerDelete_data()
{
    // Expanded as a pattern, "*.pgp" would match all three neighbours that viewerDelete() creates,
    // and "?.pgp" would match a.pgp and b.pgp.
    QTest::addColumn<QString>("name");
    QTest::newRow("star") << u"*.pgp"_s;
    QTest::newRow("question mark") << u"?.pgp"_s;
    QTest::newRow("command substitution") << u"$(touch M).pgp"_s;
    QTest::newRow("leading dash") << u"-rf .pgp"_s;
    QTest::newRow("newline") << u"a\nb.pgp"_s;
    // The eight-character limit of the decryption does not apply to deleting, so this name has to
    // be accepted.
    QTest::newRow("255 bytes") << QString(u"x"_s.repeated(251) + u".pgp"_s);
    QTest::newRow("beyond CP1252") << u"中文ł.pgp"_s;
}

// Deleting a file with wildcards or shell characters in its name deletes that file alone.
void TestHostileNames::viewerDelete()
{
    QFETCH(QString, name);
    for (const QString &other : {u"carta.pgp"_s, u"a.pgp"_s, u"b.pgp"_s})
        prefix->write(u"C:\\CRIPTO\\"_s + other, "outro");
    prefix->write(u"C:\\CRIPTO\\"_s + name, "este");
    if (windowsCannotHold(name)) {
        tav::Form4 form;
        form.openFromMenu();
        checkNotOffered(tavtest::control<win::FileList>(&form, u"File1"_s), name);
        form.hide();
        QVERIFY(QFileInfo::exists(prefix->host(u"C:\\CRIPTO\\"_s + name)));
        return;
    }
    boxes->expectYes();
    {
        tav::Form4 form;
        form.openFromMenu();
        auto *file1 = tavtest::control<win::FileList>(&form, u"File1"_s);
        file1->refresh();
        file1->setFileName(name);
        QCOMPARE(file1->fileName(), name);
        form.Command4Click();
        form.hide();
    }
    QCOMPARE(boxes->texts(), QStringList{u"Voce quer DELETAR o arquivo: C:\\CRIPTO\\"_s + name});
    QCOMPARE(QDir(prefix->host(u"C:\\CRIPTO"_s)).entryList(QDir::Files, QDir::Name),
             QStringList({u"a.pgp"_s, u"b.pgp"_s, u"carta.pgp"_s}));
}

void TestHostileNames::viewerDefault_data()
{
    // The quotes row matters most for the settings file, whose lines are themselves wrapped in
    // double quotes: inner quotes must not end the path early when it is read back.
    QTest::addColumn<QString>("folder"); // a folder of drive C
    QTest::newRow("quotes") << u"a \"b\" 'c'"_s;
    QTest::newRow("semicolon and ampersand") << u"a;b&c"_s;
    QTest::newRow("command substitution") << u"$(touch M)"_s;
    QTest::newRow("percent variable") << u"%path%"_s;
    QTest::newRow("leading dash") << u"-x"_s;
    QTest::newRow("CP1252") << u"relatórios"_s;
}

// The folder shown made the default: diretori holds it, and reading it back gives it again.
void TestHostileNames::viewerDefault()
{
    QFETCH(QString, folder);
    prefix->write(u"c:\\tavelin\\diretori"_s, "\"cripto  C:\\CRIPTO\"\r\n\"decrip  C:\\PLANO\"\r\n");
    prefix->makeFolder(u"C:\\"_s + folder);
    const QString winFolder = u"C:\\"_s + folder;
    boxes->expectOk();
    {
        tav::Form4 form;
        form.openFromMenu();
        QVERIFY(tavtest::control<win::DirList>(&form, u"Dir1"_s)->setPath(winFolder));
        form.Command6Click();
        form.hide();
    }
    QCOMPARE(boxes->texts(), QStringList{u"Quando reiniciar o TAVELIN o default será: "_s + winFolder});
    QCOMPARE(tav::app().CryptFolder, winFolder + u'\\');
    tav::app().CryptFolder.clear();
    QVERIFY(tav::LoadFolderDefaults());
    QCOMPARE(tav::app().CryptFolder, winFolder + u'\\');
    QCOMPARE(tav::app().PlainFolder, u"C:\\PLANO\\"_s);
}

// The generated main() creates the QApplication that the windows need. The .moc include after it
// is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestHostileNames)
#include "tst_hostile.moc"
