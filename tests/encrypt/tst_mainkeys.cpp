// The two main keys on the main menu: the pickers, the pick and its one-line file, the
// main-keys view and its decorated entries.
#include "tests/support/menufixture.h"

#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/mainkeyfiles.h"
#include "tests/support/fakepgplog.h"

using namespace tavtest;

namespace {

// Drives the real main menu form against a fake key tool, a private folder tree and scripted
// message boxes, then checks what the user sees and which bytes land in the two key files. A
// picker button runs the tool, fills List1 and sets KeyPickMode; activating a row then writes the
// chosen name to the file for that mode. The view button fills the same List1 with decorated
// entries instead and leaves mode and files alone. Because both paths share List1 and KeyPickMode,
// several tests click the buttons in a set order to see what one leaves behind for the other.
const QString Ana = QStringLiteral("Ana Souza <ana@x.com.br>");
// The accented letter matters: it is one byte in code page 1252 but two in UTF-8, so a key file
// written in the wrong encoding fails the byte comparison.
const QString Beto = QStringLiteral("Beto Araújo <beto@y.com.br>");
const QString Caio = QStringLiteral("Caio Prado <caio@z.com.br>");
// Never put in a listing, so a key file that holds this name points at a key the tool does not
// report.
const QString Nobody = QStringLiteral("Nobody <ninguem@w.com.br>");

// The quoted button name repeats the caption of Command5 exactly, with its double spaces and the
// space before the closing quote.
const QString SignNotChosen = QStringLiteral(
    "A chave principal de ASSINAR ainda não foi escolhida. Escolha-a com \"Troca  chave  ASSINAR \".");
const QString DestNotChosen = QStringLiteral(
    "A chave principal de DESTINO ainda não foi escolhida. Escolha-a com \"Troca chave DESTINO\".");
const QString BothNotChosen =
    QStringLiteral("As chaves principais de ASSINAR e de DESTINO ainda não foram escolhidas. "
                   "Escolha-as com \"Troca  chave  ASSINAR \" e \"Troca chave DESTINO\".");

// Builds the exact List1 entry for a signing key, so "Ana" gives "Assinar com --> (Ana) ". The
// space after the bracket is part of the entry, and comparisons fail without it.
QString sign(const QString &id)
{
    return QStringLiteral("Assinar com --> (") + id + QStringLiteral(") ");
}

QString dest(const QString &id)
{
    return QStringLiteral("DESTINO --> (") + id + QStringLiteral(") ");
}

} // namespace

using OptString = std::optional<QString>;
// Test data columns carry their values through Qt's meta-type system, which has to know the type.
// An optional is used because a missing key file (no value) and an empty one (empty string) are
// separate cases.
Q_DECLARE_METATYPE(OptString)

class TestMainKeys : public MenuTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void pickWritesOneLine_data();
    void pickWritesOneLine();
    void pickInDefaultModeSetsDestination();
    void pickThatCannotBeWrittenChangesNothing();
    void emptyListingKeepsMode();
    void pickerReplacesOtherList();
    void view_data();
    void view();
    void viewEntriesAreNoPicks();
};

// Positions and sizes are in twips and are converted before the comparison. Controls without a
// caption carry an empty string, which layout() does not look at.
void TestMainKeys::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twipsRect");
    QTest::addColumn<bool>("visible");

    QTest::newRow("Command1") << "Command1"
                              << "  Seleciona  Arquivo para                     Criptografar"
                              << QRect(3000, 4320, 2052, 492) << true;
    QTest::newRow("Command2") << "Command2"
                              << "FECHA" << QRect(3000, 3840, 2052, 372) << false;
    QTest::newRow("Command3") << "Command3"
                              << "Criptografar" << QRect(3000, 4920, 2052, 492) << true;
    QTest::newRow("Command4") << "Command4"
                              << "Ver chaves PRINCIPAIS " << QRect(480, 840, 2055, 375) << true;
    QTest::newRow("Command5") << "Command5"
                              << "Troca  chave  ASSINAR " << QRect(480, 1440, 2052, 372) << true;
    QTest::newRow("Command6") << "Command6"
                              << "Troca chave DESTINO" << QRect(480, 2040, 2052, 372) << true;
    QTest::newRow("List1") << "List1" << QString() << QRect(2880, 840, 4452, 1200) << false;
    QTest::newRow("File1") << "File1" << QString() << QRect(3000, 1200, 2052, 2544) << false;
    QTest::newRow("Dir1") << "Dir1" << QString() << QRect(5280, 1200, 2052, 2184) << false;
    QTest::newRow("Drive1") << "Drive1" << QString() << QRect(5280, 3480, 2052, 288) << false;
    QTest::newRow("Label2") << "Label2"
                            << "Selecione para Criptografar" << QRect(4080, 840, 2292, 252) << false;
}

void TestMainKeys::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twipsRect);
    QFETCH(bool, visible);

    // The namespace is spelled out because the new variable has the same name and already hides
    // the function inside its own initializer.
    auto *control = tavtest::control(&menu->form, name);
    QCOMPARE(control->parentWidget(), &menu->form);
    QCOMPARE(control->geometry(), tavtest::pixels(twipsRect));
    // A child widget reports itself visible only while its parent is shown too, so the rows that
    // expect true also need the form to be on screen.
    QCOMPARE(control->isVisible(), visible);
    if (auto *button = qobject_cast<win::CommandButton *>(control))
        QCOMPARE(button->caption(), caption);
    if (auto *label = qobject_cast<win::Label *>(control)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(label->frameShape(), QFrame::Box);
        // Tests one flag only, since the alignment may also hold a vertical part.
        QVERIFY(label->alignment() & Qt::AlignHCenter);
    }
    // The double quotes are part of the pattern's value, not just of the literal.
    if (auto *files = qobject_cast<win::FileList *>(control))
        QCOMPARE(files->pattern(), QStringLiteral("\"cnh*.*\""));
    if (auto *list = qobject_cast<win::ListBox *>(control))
        QVERIFY(list->isSortingEnabled());
}

void TestMainKeys::pickWritesOneLine_data()
{
    QTest::addColumn<bool>("signing");
    QTest::addColumn<QString>("pickedFile");
    QTest::addColumn<QString>("otherFile");
    QTest::addColumn<QString>("message");

    QTest::newRow("signing key") << true << tav::paths::SignKeyFile << tav::paths::DestKeyFile
                                 << "Chave principal da ORV é : ";
    QTest::newRow("destination key") << false << tav::paths::DestKeyFile << tav::paths::SignKeyFile
                                     << "Chave principal de DESTINO é : ";
}

void TestMainKeys::pickWritesOneLine()
{
    QFETCH(bool, signing);
    QFETCH(QString, pickedFile);
    QFETCH(QString, otherFile);
    QFETCH(QString, message);

    // The first list answers the listing of all keys (-kv), the second that of secret keys (-kvs).
    // Both are given in reverse order, so the sorted entries below can only come from List1's own
    // sorting.
    setListings({Caio, Beto, Ana}, {Caio, Beto, Ana});
    // Whatever the file held before goes: several lines, a longer name.
    prefix->write(pickedFile, "Old key with a much longer name than the new one\r\nsecond line\r\n");
    prefix->write(otherFile, "Other\r\n");

    if (signing)
        menu->c.Command5->click();
    else
        menu->c.Command6->click();
    QVERIFY(menu->c.List1->isVisible());
    QCOMPARE(menu->c.List1->entries(), (QStringList{Ana, Beto, Caio}));
    QCOMPARE(menu->keys.KeyPickMode, signing ? tav::KeyPick::Signing : tav::KeyPick::Destination);
    const auto calls = readToolCalls(prefix->logPath());
    // A failed comparison leaves the test at once, so calls[0] below is never read from an empty
    // list.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].args, QStringList{signing ? QStringLiteral("-kvs") : QStringLiteral("-kv")});

    // The answer has to be queued before the row is activated, because the message comes up during
    // the pick itself.
    boxes->expectOk();
    // The row is looked up by text, since sorting moves the entries: Beto is second here, whatever
    // place the tool gave him.
    menu->c.List1->activateRow(menu->c.List1->entries().indexOf(Beto));

    // The whole file is compared, so leftovers of the longer old text would show. Beto's name is
    // 27 characters, hence 27 bytes in this code page, and the line end makes 29.
    QCOMPARE(prefix->read(pickedFile), win::toCp1252(Beto) + "\r\n");
    QCOMPARE(prefix->read(otherFile), QByteArray("Other\r\n"));
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes()[0].text, message + Beto);
    QCOMPARE(boxes->boxes()[0].style, tav::OkStyle);
    QVERIFY(boxes->boxes()[0].title.isEmpty());
    QVERIFY(!menu->c.List1->isVisible());
    QCOMPARE(menu->keys.KeyPickMode, tav::KeyPick::None);
    // Reading the key back gives the bare name, without the line end that the file holds.
    QCOMPARE(signing ? tav::SignKeyId() : tav::DestKeyId(), Beto);
}

void TestMainKeys::pickInDefaultModeSetsDestination()
{
    // An entry's spaces stay in the message but not in the file.
    boxes->expectOk();
    // No picker is opened first, so this covers the mode the menu starts in, where a pick goes to
    // the destination file. The message shows three spaces before the name: one from its own text
    // and two from the entry.
    menu->keys.List1DblClick(QStringLiteral("  Beto  "));
    QCOMPARE(prefix->read(tav::paths::DestKeyFile), QByteArray("Beto\r\n"));
    QVERIFY(!prefix->exists(tav::paths::SignKeyFile));
    QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Chave principal de DESTINO é :   Beto  ")});
}

void TestMainKeys::pickThatCannotBeWrittenChangesNothing()
{
    setListings({}, {Ana});
    // A folder in the file's place cannot be replaced by a file.
    prefix->makeFolder(tav::paths::SignKeyFile + QStringLiteral("\\sub"));
    menu->c.Command5->click();
    boxes->expectOk();
    menu->c.List1->activateRow(0);

    QCOMPARE(boxes->boxes().size(), 1);
    QVERIFY2(boxes->boxes()[0].text.startsWith(
                 QStringLiteral("Não foi possível gravar a chave principal em c:\\tavelin\\chaveorv")),
             qPrintable(boxes->boxes()[0].text));
    // After a failed write the list stays open in signing mode, so picking again still aims at the
    // signing key. A successful pick hides the list and resets the mode.
    QVERIFY(menu->c.List1->isVisible());
    QCOMPARE(menu->keys.KeyPickMode, tav::KeyPick::Signing);
    QVERIFY(!prefix->exists(tav::paths::DestKeyFile));
}

void TestMainKeys::emptyListingKeepsMode()
{
    // There is one public key and no secret key, so the first click sets destination mode and the
    // second gets an empty listing. The list is cleared and shown, but the mode of the earlier
    // picker stays.
    setListings({Ana}, {});
    menu->c.Command6->click();
    QCOMPARE(menu->keys.KeyPickMode, tav::KeyPick::Destination);
    menu->c.Command5->click(); // no "sec" line at all
    QVERIFY(menu->c.List1->isVisible());
    QCOMPARE(menu->c.List1->count(), 0);
    QCOMPARE(menu->keys.KeyPickMode, tav::KeyPick::Destination);
}

void TestMainKeys::pickerReplacesOtherList()
{
    // Ana is only in the secret listing, so she would still be there after the second click if the
    // new entries were added to the old ones.
    setListings({Caio, Beto}, {Ana});
    menu->c.Command5->click();
    QCOMPARE(menu->c.List1->entries(), QStringList{Ana});
    menu->c.Command6->click();
    QCOMPARE(menu->c.List1->entries(), (QStringList{Beto, Caio}));
    QCOMPARE(menu->keys.KeyPickMode, tav::KeyPick::Destination);
}

// Each row gives the -kv listing, the line in each key file, the entries expected in List1 and the
// message. An empty message means that no box may appear.
void TestMainKeys::view_data()
{
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<OptString>("signLine");
    QTest::addColumn<OptString>("destLine");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("message");

    QTest::newRow("both keys, in sorted order")
        << QStringList{Caio, Beto, Ana} << OptString(Ana) << OptString(Beto)
        << QStringList{sign(Ana), dest(Beto)} << QString();
    // Every listing line that matches gives an entry of its own, so repeated names are not merged.
    QTest::newRow("destination on two key lines")
        << QStringList{Beto, Ana, Beto} << OptString(Ana) << OptString(Beto)
        << QStringList{sign(Ana), dest(Beto), dest(Beto)} << QString();
    QTest::newRow("signing on two key lines")
        << QStringList{Ana, Beto, Ana} << OptString(Ana) << OptString(Beto)
        << QStringList{sign(Ana), sign(Ana), dest(Beto)} << QString();
    // When one key has both roles the signing entry wins and no destination entry is added. Caio
    // matches neither file and is left out.
    QTest::newRow("same key as both, listed once")
        << QStringList{Ana, Caio} << OptString(Ana) << OptString(Ana) << QStringList{sign(Ana)} << QString();
    QTest::newRow("same key as both, listed twice")
        << QStringList{Ana, Ana} << OptString(Ana) << OptString(Ana) << QStringList{sign(Ana), sign(Ana)}
        << QString();
    // A key that was chosen but is not listed is dropped without a message; the messages are only
    // for keys not chosen.
    QTest::newRow("destination missing from the listing")
        << QStringList{Ana, Caio} << OptString(Ana) << OptString(Nobody) << QStringList{sign(Ana)}
        << QString();
    // The destination line is Beto's name plus one letter, so a match on the beginning of the name
    // is not enough.
    QTest::newRow("neither key in the listing")
        << QStringList{Caio} << OptString(Nobody) << OptString(Beto + u'x') << QStringList{} << QString();
    QTest::newRow("key file with spaces around the name")
        << QStringList{Ana, Beto} << OptString(QStringLiteral("  ") + Ana + u' ') << OptString(Beto)
        << QStringList{sign(Ana), dest(Beto)} << QString();
    QTest::newRow("case counts") << QStringList{Ana.toUpper(), Beto} << OptString(Ana) << OptString(Beto)
                                 << QStringList{dest(Beto)} << QString();
    // An empty user ID (a short key line) must not pass for a key not chosen.
    QTest::newRow("signing file missing") << QStringList{QString(), Ana, Beto} << OptString()
                                          << OptString(Beto) << QStringList{dest(Beto)} << SignNotChosen;
    QTest::newRow("destination file empty")
        << QStringList{QString(), Ana, Beto} << OptString(Ana) << OptString(QString())
        << QStringList{sign(Ana)} << DestNotChosen;
    // The line is trimmed before it is judged, so spaces alone count as no choice, just like an
    // empty file.
    QTest::newRow("destination file of spaces")
        << QStringList{Ana, Beto} << OptString(Ana) << OptString(QStringLiteral("   "))
        << QStringList{sign(Ana)} << DestNotChosen;
    // With both keys absent, one joint message appears rather than two in a row.
    QTest::newRow("no key chosen") << QStringList{QString(), Ana} << OptString() << OptString()
                                   << QStringList{} << BothNotChosen;
}

void TestMainKeys::view()
{
    QFETCH(QStringList, listing);
    QFETCH(OptString, signLine);
    QFETCH(OptString, destLine);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);

    // Caio is the only secret key, so entries built from the secret listing instead of the full
    // one would not match.
    setListings(listing, {Caio});
    writeKeyFile(*prefix, tav::paths::SignKeyFile, signLine);
    writeKeyFile(*prefix, tav::paths::DestKeyFile, destLine);
    // Both files are read before and after, to show that viewing the keys does not rewrite them,
    // not even to tidy spaces.
    const QByteArray signBefore = prefix->read(tav::paths::SignKeyFile);
    const QByteArray destBefore = prefix->read(tav::paths::DestKeyFile);
    // A signing list left unpicked: the view keeps its mode.
    menu->c.Command5->click();
    QCOMPARE(menu->keys.KeyPickMode, tav::KeyPick::Signing);

    if (!message.isEmpty())
        boxes->expectOk();
    menu->c.Command4->click();

    QVERIFY(menu->c.List1->isVisible());
    QCOMPARE(menu->c.List1->entries(), entries);
    QCOMPARE(boxes->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(menu->keys.KeyPickMode, tav::KeyPick::Signing);
    QCOMPARE(prefix->read(tav::paths::SignKeyFile), signBefore);
    QCOMPARE(prefix->read(tav::paths::DestKeyFile), destBefore);
}

// Activating a decorated entry must do nothing. Signing mode is still set from the first click, so
// the mode alone cannot tell a view from a picker; handled as a pick, the text "Assinar com -->
// (...) " would end up in the signing key file.
void TestMainKeys::viewEntriesAreNoPicks()
{
    setListings({Ana, Beto}, {Ana});
    writeKeyFile(*prefix, tav::paths::SignKeyFile, Ana);
    writeKeyFile(*prefix, tav::paths::DestKeyFile, Beto);
    menu->c.Command5->click();
    menu->c.Command4->click();
    QCOMPARE(menu->c.List1->entries(), (QStringList{sign(Ana), dest(Beto)}));

    menu->c.List1->activateRow(0);
    menu->c.List1->activateRow(1);

    QVERIFY(boxes->boxes().isEmpty());
    QCOMPARE(prefix->read(tav::paths::SignKeyFile), win::toCp1252(Ana) + "\r\n");
    QCOMPARE(prefix->read(tav::paths::DestKeyFile), win::toCp1252(Beto) + "\r\n");
    QVERIFY(menu->c.List1->isVisible());
    QCOMPARE(menu->keys.KeyPickMode, tav::KeyPick::Signing);

    // A picker afterwards offers picks again.
    menu->c.Command6->click();
    boxes->expectOk();
    menu->c.List1->activateRow(menu->c.List1->entries().indexOf(Ana));
    QCOMPARE(prefix->read(tav::paths::DestKeyFile), win::toCp1252(Ana) + "\r\n");
}

// Starts a full widget application, which the form needs. The moc include after it is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMainKeys)
#include "tst_mainkeys.moc"
