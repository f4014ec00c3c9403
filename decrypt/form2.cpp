/*
 * Runs a two-mode window that decrypts a chosen .pgp file and puts the plain result in the user's
 * folder. A double click goes through the copy into the work folder, the tool's run and the search
 * for what it left; a step that stops the work is turned into a message. If the target name is
 * taken and may not be replaced, the window changes from its lists to a name box, and "Confirma"
 * finishes the same decryption without running the tool again. TargetFolder and DecryptedName
 * carry the result from one click to the other, so they must be set before rename mode is entered.
 */
#include "decrypt/form2.h"

#include "decrypt/decryption.h"
#include "platform/paths/names.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/browsepanel.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/workfolder.h"
#include "tool/startprocess.h"

namespace tav {
namespace {

const QString kPattern = QStringLiteral("*.pgp");

// Follows the file name in the message. With kPattern listing .pgp files, the limit of 12
// characters in all leaves 8 ahead of the extension: 8 + 4 = 12.
const QString kTooLong =
    QStringLiteral(" --> O arquivo selecionado tem mais de 8 caracters antes da extensão.");
const QString kWillCheck = QStringLiteral("Vou verificar se o arquivo já existe decriptografado");
const QString kKeyProblem = QStringLiteral(
    "Houve um problema de chaves. É possível que você não tenha a chave privada necessária para "
    "abrir este arquivo ou você desistiu da operação. Verifique e repita a operação.");
const QString kExistsStart = QStringLiteral("Já existe um arquivo decriptografado: ");
const QString kExistsEnd = QStringLiteral(" ele será sobreposto. CONTINUA?");

using win::tell;

} // namespace

Form2::Form2(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("ORV & VALTERA - TELA02"));
    setAttribute(Qt::WA_DeleteOnClose);
    win::setTwipsGeometry(this, 3636, 1740, 4596, 4116);

    Label1 = new win::Label(QStringLiteral("Label1"), QStringLiteral("     DECRIPTOGRAFA"), this,
                            win::Border::Single, Qt::AlignLeft);
    win::setTwipsGeometry(Label1, 1320, 240, 1935, 255);
    win::setForeColor(Label1, win::Blue);

    Label2 = new win::Label(QStringLiteral("Label2"), QStringLiteral("    Informe outro NOME "), this,
                            win::Border::None, Qt::AlignLeft);
    win::setTwipsGeometry(Label2, 1320, 720, 1692, 252);
    win::setForeColor(Label2, win::DarkBlue);

    // Text1 shares its place with the lists: it spans 1440 to 2892 across, over Dir1, which ends
    // at 2052, and File1, which starts at 2520. The two modes must therefore never show both sets
    // at once.
    Text1 = new win::TextBox(QStringLiteral("Text1"), this);
    win::setTwipsGeometry(Text1, 1440, 1200, 1452, 288);
    win::labelFor(Label2, Text1);

    Command2 = new win::CommandButton(QStringLiteral("Command2"), QStringLiteral("Confirma"), this);
    win::setTwipsGeometry(Command2, 1440, 1680, 1452, 252);

    Dir1 = new win::DirList(QStringLiteral("Dir1"), this);
    win::setTwipsGeometry(Dir1, 120, 960, 1932, 2184);

    File1 = new win::FileList(QStringLiteral("File1"), this);
    win::setTwipsGeometry(File1, 2520, 960, 1692, 2352);
    File1->setPath(Dir1->path());
    File1->setPattern(kPattern);

    Drive1 = new win::DriveList(QStringLiteral("Drive1"), this);
    win::setTwipsGeometry(Drive1, 120, 3600, 1935, 315);

    Command1 = new win::CommandButton(QStringLiteral("Command1"), QStringLiteral("Fecha"), this);
    win::setTwipsGeometry(Command1, 2520, 3600, 1695, 375);

    // One chain serves both modes, since Qt passes over hidden controls: in rename mode the Tab
    // key goes through Command1, Text1 and Command2. The calls must stay in this order, each
    // starting from the control the one before it ended on.
    QWidget::setTabOrder(Dir1, File1);
    QWidget::setTabOrder(File1, Drive1);
    QWidget::setTabOrder(Drive1, Command1);
    QWidget::setTabOrder(Command1, Text1);
    QWidget::setTabOrder(Text1, Command2);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2Click);
    // The panel ties the three lists together and reports the chosen file through fileChosen, so
    // no double click is connected here by hand.
    new win::BrowsePanel(
        Drive1, Dir1, File1,
        {.pattern = [] { return kPattern; },
         .rereadOnClick = true,
         .unreadableDrive = [](const QString &drive) { tell(QStringLiteral("Erro lendo  ") + drive); },
         .fileChosen = [this] { File1DblClick(); }});

    // Comes last: it uses controls that are null until created above, and the panel must be wired
    // before Dir1 moves for File1 to follow.
    Load();
}

void Form2::Load()
{
    enterListingMode();
    Dir1->setPath(app().CryptFolder);
}

void Form2::openFromMenu()
{
    // Setting the pattern re-reads the folder: a message that arrived while the window was
    // hidden is listed even when Dir1 does not move and raises no Change.
    File1->setPattern(kPattern);
    // Read again at each opening, so a CryptFolder changed since the last one takes effect.
    Dir1->setPath(app().CryptFolder);
    // Already open behind another window, it comes to the front.
    win::bringToFront(this);
    // Hiding the window does not reset its mode; one hidden while asking for a name must come back
    // with its lists.
    enterListingMode();
}

void Form2::Command1Click()
{
    // Hidden, not closed: WA_DeleteOnClose would destroy the window on a close, and openFromMenu
    // could not use it again.
    hide();
}

void Form2::File1DblClick()
{
    Decryption d;
    const DecryptionOutcome ran = decryptIntoWorkFolder(d, File1->fileName(), Dir1->path(),
                                                        [](const ToolCall &call) { runTool(call); });
    // Recorded even when a later check stopped the work. An outcome that came before the folder
    // was known leaves the earlier TargetFolder in place.
    if (!d.targetFolder.isEmpty())
        TargetFolder = d.targetFolder;
    if (ran.step != DecryptionStep::ToolRan) {
        report(ran, d);
        return;
    }

    tell(kWillCheck);
    // Only after ToolRan: this step removes the encrypted copy and looks for the tool's output in
    // the work folder.
    const DecryptionOutcome found = findPlainFile(d);
    if (found.step == DecryptionStep::CopyNotRemoved || found.step == DecryptionStep::WorkFolderNotRead) {
        report(found, d);
        return;
    }
    // Stored before the test below, so a run that found nothing also clears the name of an earlier
    // plain file, and "Confirma" cannot take it for a current one.
    DecryptedName = d.plainName;
    if (found.step == DecryptionStep::NothingDecrypted) {
        tell(kKeyProblem);
        return;
    }

    const QString target = targetPath(DecryptedName);
    // A read-only target ends here too, even after a Yes: mayReplace has then asked for another
    // name, and rename mode is where it is typed.
    if (win::fs::exists(target) && !mayReplace(target)) {
        enterRenameMode();
        return;
    }
    copyOut(target);
}

void Form2::report(const DecryptionOutcome &outcome, const Decryption &d)
{
    // Lists each step without a default, so a compiler that checks enum switches can point out a
    // new step left without a message.
    switch (outcome.step) {
    // No file chosen is passed over silently; the other two are not failures.
    case DecryptionStep::NoFile:
    case DecryptionStep::ToolRan:
    case DecryptionStep::Decrypted:
        return;
    case DecryptionStep::NameTooLong:
        tell(d.name + kTooLong);
        return;
    case DecryptionStep::NoPlainFolder:
        tell(
            QStringLiteral("A pasta dos arquivos decriptografados não está definida (c:\\tavelin\\diretori). "
                           "Nada foi decriptografado."));
        return;
    case DecryptionStep::SourceInWorkFolder:
        tell(QStringLiteral("A pasta %1 é a pasta de trabalho do programa, esvaziada a cada decriptografia. "
                            "Mova a mensagem para outra pasta. Nada foi decriptografado.")
                 .arg(d.sourceFolder));
        return;
    case DecryptionStep::PlainInWorkFolder:
        tell(QStringLiteral("A pasta dos arquivos decriptografados (%1) é a pasta de trabalho do programa, "
                            "esvaziada a cada decriptografia. Escolha outra pasta default. Nada foi "
                            "decriptografado.")
                 .arg(app().PlainFolder));
        return;
    case DecryptionStep::SourceUnreadable:
    case DecryptionStep::NotCopiedIn:
        // The values go in through one arg call on purpose: a path containing "%2" stays as it is,
        // whereas chained calls would replace it with the next value.
        tell(QStringLiteral("Não foi possível copiar %1 para %2: %3")
                 .arg(d.source, d.workCopy, outcome.error));
        return;
    case DecryptionStep::WorkFolderNotMade:
        tell(QStringLiteral("Não foi possível criar a pasta de trabalho %1: %2")
                 .arg(paths::WorkFolder, outcome.error));
        return;
    case DecryptionStep::WorkFolderNotEmptied:
        tell(
            QStringLiteral("Não foi possível esvaziar a pasta de trabalho %1 (%2). Nada foi decriptografado.")
                .arg(paths::WorkFolder, outcome.error));
        return;
    case DecryptionStep::WorkFolderNotEntered:
        tell(QStringLiteral("Não foi possível entrar na pasta de trabalho %1.").arg(paths::WorkFolder));
        return;
    case DecryptionStep::CopyNotRemoved:
        tell(QStringLiteral("Não foi possível apagar a cópia %1 (%2). Nada foi copiado.")
                 .arg(d.workCopy, outcome.error));
        return;
    case DecryptionStep::WorkFolderNotRead:
        tell(QStringLiteral("Não foi possível ler a pasta de trabalho %1 (%2). Nada foi copiado.")
                 .arg(paths::WorkFolder, outcome.error));
        return;
    case DecryptionStep::NothingDecrypted:
        tell(kKeyProblem);
        return;
    }
}

// Each refusal but the missing plain file leaves rename mode and the typed text as they are, so
// the user can correct the name and confirm again.
void Form2::Command2Click()
{
    const QString name = trimSpaces(Text1->text());
    if (name.isEmpty()) {
        tell(QStringLiteral("Informe o novo nome do arquivo."));
        return;
    }
    if (!win::isValidFileName(name)) {
        tell(QStringLiteral("\"%1\" não serve como nome de arquivo. Informe só o nome, sem pasta, sem os "
                            "caracteres \\ / : * ? \" < > | e sem ponto no fim.")
                 .arg(name));
        return;
    }
    // Tested before any path is built: without a plain file name there is nothing in the work
    // folder to copy.
    if (DecryptedName.isEmpty()) {
        enterListingMode();
        tell(QStringLiteral("Não há arquivo decriptografado para copiar."));
        return;
    }
    const QString target = targetPath(name);
    // The classic window replaced such a file without a word; we ask first, as the
    // decryption itself does.
    if (win::fs::exists(target) && !mayReplace(target))
        return;
    // The lists return before the copy, whatever its result. After a failed copy the user chooses
    // the file again, and that decryption empties the work folder.
    enterListingMode();
    copyOut(target);
}

bool Form2::inRenameMode() const
{
    // isHidden tells whether the button itself was hidden. isVisible would also be false while the
    // whole window is hidden, and so give the wrong mode.
    return !Command2->isHidden();
}

void Form2::enterListingMode()
{
    File1->show();
    Dir1->show();
    Drive1->show();
    Text1->hide();
    Command2->hide();
    Label2->hide();
    File1->setFocus();
}

void Form2::enterRenameMode()
{
    File1->hide();
    Dir1->hide();
    Drive1->hide();
    Command2->show();
    Label2->show();
    Text1->show();
    Text1->setFocus();
}

// Const only as regards the window: the call changes the PathSep shared by the whole program, and
// must come before PathSep is read.
QString Form2::targetPath(const QString &name) const
{
    // PathSep belongs to whoever called SetPathSeparator last; recompute it for our folder.
    SetPathSeparator(TargetFolder);
    return TargetFolder + app().PathSep + name;
}

// Asks nothing about an existing target; both callers settle that first. Success is silent.
bool Form2::copyOut(const QString &target)
{
    const win::Status copied = copyPlainFileOut(DecryptedName, target);
    if (!copied) {
        tell(QStringLiteral(
                 "Não foi possível copiar %1 para %2 (%3). O arquivo decriptografado continua em %4.")
                 .arg(paths::WorkTakeOut + DecryptedName, target, copied.error, paths::WorkFolder));
        return false;
    }
    return true;
}

bool Form2::mayReplace(const QString &target)
{
    if (win::msgBox(kExistsStart + target + kExistsEnd, ConfirmStyle, AlertTitle) != win::IdYes)
        return false;
    // The classic delete refused a read-only file; the copy must not slip past that.
    const std::optional<int> attributes = win::fs::attributes(target);
    // Attributes that cannot be read, as when the file has gone since the question, do not block:
    // the Yes stands and the copy reports its own failure.
    if (attributes && (*attributes & win::fs::ReadOnly)) {
        tell(QStringLiteral("O arquivo %1 é somente leitura e não foi sobreposto. Informe outro nome.")
                 .arg(target));
        return false;
    }
    return true;
}

} // namespace tav
