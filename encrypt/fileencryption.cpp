#include "encrypt/fileencryption.h"

#include "encrypt/mainkey.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/browsepanel.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "tool/startprocess.h"

namespace tav {
namespace {

const QString ConfirmTitle = QStringLiteral("Arquivo - chave origem ---> chave destino");
const QString FixPlainDefault =
    QStringLiteral("\nPara escolher outra: \"Ver/Deleta arquivos\", \"Não cripto.\", vá até a pasta e clique "
                   "no \"DIR default\" logo abaixo.");

// The older encrypted file could not be replaced: the classic delete would have refused it.
void tellNotReplaceable(const QString &winPath, const EncryptionOutcome &outcome)
{
    win::tell(win::withReason(QStringLiteral("Não foi possível apagar o arquivo ") + winPath,
                              win::Status::failure(outcome.error)));
}

void showAll(std::initializer_list<QWidget *> widgets, bool visible)
{
    for (QWidget *w : widgets)
        w->setVisible(visible);
}

} // namespace

FileEncryption::FileEncryption(EncryptionControls &controls) : m_controls(controls) {}

void FileEncryption::Command1Click()
{
    const MainMenuControls &c = m_controls.all();
    const QString folder = app().PlainFolder;
    // Already standing on PlainFolder (the program started there, say), Dir1 raises no
    // Change, and File1 would keep the layout's pattern and list nothing: the panel points it
    // there all the same.
    if (folder.isEmpty() || !m_panel->openFolder(folder)) {
        // The clerk must learn where the default is set, not only that it is wrong.
        win::msgBox(
            (folder.isEmpty()
                 ? QStringLiteral("A pasta dos arquivos a criptografar não está definida.")
                 : QStringLiteral("A pasta dos arquivos a criptografar não existe ou não pode ser lida: ") +
                       folder) +
                FixPlainDefault,
            OkStyle);
        return;
    }
    showAll({c.Dir1, c.Label2, c.Command2, c.Drive1, c.File1}, true);
    // On the documents, to choose one with the arrows and Enter.
    c.File1->setFocus();
    showAll({c.Command3, c.List1, c.Command1}, false);
}

void FileEncryption::Command2Click()
{
    closePanel();
}

void FileEncryption::closePanel()
{
    const MainMenuControls &c = m_controls.all();
    showAll({c.Command1, c.Command3}, true);
    // Back on the button that opened the panel: a focus left to wander would land on the next
    // control in the keyboard order, whatever it starts.
    c.Command1->setFocus();
    showAll({c.Dir1, c.Label2, c.Drive1, c.File1, c.Command2}, false);
}

void FileEncryption::wirePanel(const MainMenuControls &c)
{
    // The plain documents of the folder shown, re-read at each move and click; a drive
    // without a medium sets Drive1 back to where the folder list stands, silently.
    m_panel = new win::BrowsePanel(c.Drive1, c.Dir1, c.File1,
                                   {.pattern = [] { return PlainFilePattern; },
                                    .rereadOnChange = true,
                                    .rereadOnClick = true,
                                    .fileChosen = [this] { File1DblClick(); }});
}

void FileEncryption::File1DblClick()
{
    const MainMenuControls &c = m_controls.all();
    const QString name = c.File1->fileName();
    if (name.isEmpty())
        return;
    const EncryptionOutcome chosen = chooseDocument(*this, name, c.Dir1->path());
    if (chosen.step == EncryptionStep::NameTooLong) {
        win::msgBox(
            name + QStringLiteral(" -->  O arquivo selecionado tem mais de 8 caracters antes da extensão."),
            OkStyle);
        return;
    }
    if (chosen.step == EncryptionStep::OlderOutput) {
        if (win::msgBox(QStringLiteral("Já existe um arquivo criptografado: ") + app().CryptFolder +
                            SelectedBase + QStringLiteral(".PGP ele será removido. CONTINUA?"),
                        ConfirmStyle, AlertTitle) != win::IdYes)
            return;
        if (const EncryptionOutcome agreed = agreeToReplaceOlder(*this);
            agreed.step == EncryptionStep::NotReplaceable) {
            tellNotReplaceable(encryptedFileOf(SelectedBase), agreed);
            return;
        }
    }
    closePanel();
}

void FileEncryption::Command3Click()
{
    // Keys first, then the document, then the encrypted file already there, then the
    // confirmation; each test that fails ends the click with its message.
    Encryption e;
    const EncryptionOutcome keys = checkMainKeys(e);
    switch (keys.step) {
    case EncryptionStep::KeyFileUnreadable:
        win::msgBox(
            QStringLiteral("Não foi possível ler a chave principal em %1 (%2).").arg(e.keyFile, keys.error),
            OkStyle);
        return;
    case EncryptionStep::KeysNotChosen:
        win::msgBox(keysNotChosenMessage(e.sign.isEmpty(), e.dest.isEmpty()), OkStyle);
        return;
    case EncryptionStep::KeyDeleted:
        win::msgBox(QStringLiteral("Uma das chaves (") + e.sign + QStringLiteral(" ou ") + e.dest +
                        QStringLiteral(") foi deletada. Verifique."),
                    OkStyle);
        return;
    default:
        break;
    }

    // The document's folder is the one it was accepted in; before any file was accepted,
    // where Dir1 stands.
    const QString folder = SelectedFolder.isEmpty() ? m_controls.all().Dir1->path() : SelectedFolder;
    const EncryptionOutcome document = checkDocument(e, *this, folder);
    if (document.step == EncryptionStep::NoDocument) {
        win::msgBox(QStringLiteral("Arquivo não selecionado"), OkStyle);
        return;
    }
    if (document.step == EncryptionStep::OutputExists &&
        win::msgBox(QStringLiteral("Já existe um arquivo: ") + e.existing +
                        QStringLiteral(" ele será sobreposto. CONTINUA?"),
                    ConfirmStyle, AlertTitle) != win::IdYes) {
        win::msgBox(QStringLiteral("Criptografia não realizada."), OkStyle);
        return;
    }

    const QString question =
        e.file + QStringLiteral(" - \"") + e.signStored + QStringLiteral("\" ---> \"") + e.destStored + u'"';
    if (win::msgBox(question, PlainYesNoStyle, ConfirmTitle) != win::IdYes)
        return;
    const EncryptionOutcome started = startEncryption(e, *this, [](const ToolCall &call) { runTool(call); });
    if (started.step == EncryptionStep::NotReplaceable)
        tellNotReplaceable(e.existing, started);
}

} // namespace tav
