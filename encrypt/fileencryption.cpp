#include "encrypt/fileencryption.h"

#include "encrypt/mainkey.h"
#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/mainkeyfiles.h"
#include "tool/keylisting.h"
#include "tool/startprocess.h"

namespace tav {
namespace {

const QString ConfirmTitle = QStringLiteral("Arquivo - chave origem ---> chave destino");
const QString FixPlainDefault =
    QStringLiteral("\nPara escolher outra: \"Ver/Deleta arquivos\", \"Não cripto.\", vá até a pasta e clique "
                   "no \"DIR default\" logo abaixo.");

// A main-key file that is there but cannot be read (too big, not a regular file) is said to
// be so, rather than taken for a key not chosen yet.
bool reportUnreadableKeyFile(const QString &winPath, const win::Status &read)
{
    if (read || !win::fs::exists(winPath))
        return false;
    win::msgBox(QStringLiteral("Não foi possível ler a chave principal em %1 (%2).").arg(winPath, read.error),
                OkStyle);
    return true;
}

// The classic program deleted the older output at the user's Yes, and a file it could not
// delete (read-only, in a folder closed to the user) stopped the work there. The tool's rename
// replaces it now, later; what the delete would have refused is still refused, and said so.
bool refuseUnreplaceable(const QString &winPath)
{
    const win::Status replaceable = win::fs::replaceable(winPath);
    if (replaceable)
        return false;
    win::tell(win::withReason(QStringLiteral("Não foi possível apagar o arquivo ") + winPath, replaceable));
    return true;
}

// The name ahead of its first dot, spaces trimmed: rel.ano.doc gives rel.
QString baseOf(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    return trimSpaces(dot < 0 ? QStringView(name) : QStringView(name).left(dot));
}

// The encrypted file of a document's base in the folder of encrypted files.
QString outputOf(const QString &cryptFolder, const QString &base)
{
    return cryptFolder + base + QStringLiteral(".pgp");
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
    const int changesBefore = m_dirChanges;
    if (folder.isEmpty() || !c.Dir1->setPath(folder)) {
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
    // Dir1 raises Change only when it moves. Already standing on PlainFolder (the program
    // started there, say), File1 would keep the layout's pattern and list nothing.
    if (m_dirChanges == changesBefore)
        Dir1Change();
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

void FileEncryption::Dir1Change()
{
    const MainMenuControls &c = m_controls.all();
    ++m_dirChanges;
    const QString path = c.Dir1->path();
    c.File1->setPath(path);
    c.File1->setPattern(PlainFilePattern);
    c.File1->refresh();
    c.Drive1->setDrive(win::driveOf(path));
}

void FileEncryption::Dir1Click()
{
    const MainMenuControls &c = m_controls.all();
    c.File1->refresh();
}

void FileEncryption::Drive1Change()
{
    const MainMenuControls &c = m_controls.all();
    const QChar drive = c.Drive1->drive();
    if (drive.isNull() || !c.Dir1->setPath(QString(drive) + u':')) {
        // A drive without a medium: back to where the folder list stands, silently.
        c.Drive1->setDrive(win::driveOf(c.Dir1->path()));
    }
}

void FileEncryption::File1DblClick()
{
    const MainMenuControls &c = m_controls.all();
    const QString name = c.File1->fileName();
    if (name.isEmpty())
        return;
    if (name.size() >= 13) {
        win::msgBox(
            name + QStringLiteral(" -->  O arquivo selecionado tem mais de 8 caracters antes da extensão."),
            OkStyle);
        return;
    }
    SelectedFile = name;
    SelectedBase = baseOf(name);
    SelectedFolder = c.Dir1->path();
    SetPathSeparator(SelectedFolder);
    m_replaceAgreed.clear();

    const QString crypt = app().CryptFolder;
    const QString stale = outputOf(crypt, SelectedBase);
    if (win::fs::exists(stale, win::fs::Kind::File)) {
        if (win::msgBox(QStringLiteral("Já existe um arquivo criptografado: ") + crypt + SelectedBase +
                            QStringLiteral(".PGP ele será removido. CONTINUA?"),
                        ConfirmStyle, AlertTitle) != win::IdYes)
            return;
        if (refuseUnreplaceable(stale))
            return;
        // Not deleted here: the tool replaces it, in one rename, once the new file is whole.
        m_replaceAgreed = stale;
    }
    closePanel();
}

void FileEncryption::Command3Click()
{
    // Keys first. The key files are read afresh, once: another run of the program may have
    // picked, and the keys checked here are the ones the tool gets, as the pick stored them.
    win::Status signRead, destRead;
    const QString signStored = firstLine(paths::SignKeyFile, &signRead).value_or(QString());
    const QString destStored = firstLine(paths::DestKeyFile, &destRead).value_or(QString());
    if (reportUnreadableKeyFile(paths::SignKeyFile, signRead) ||
        reportUnreadableKeyFile(paths::DestKeyFile, destRead))
        return;
    const QString sign = trimSpaces(signStored);
    const QString dest = trimSpaces(destStored);
    if (sign.isEmpty() || dest.isEmpty()) {
        win::msgBox(keysNotChosenMessage(sign.isEmpty(), dest.isEmpty()), OkStyle);
        return;
    }
    int found = 0;
    for (const QString &id : ReadKeyListing(KeyKind::Public)) {
        if (id == sign || id == dest)
            ++found;
    }
    if (found != 2) {
        win::msgBox(QStringLiteral("Uma das chaves (") + sign + QStringLiteral(" ou ") + dest +
                        QStringLiteral(") foi deletada. Verifique."),
                    OkStyle);
        return;
    }

    // The document's folder is the one it was accepted in; before any file was accepted,
    // where Dir1 stands.
    const QString folder = SelectedFolder.isEmpty() ? m_controls.all().Dir1->path() : SelectedFolder;
    SetPathSeparator(folder);
    const QString separator = app().PathSep;

    if (SelectedFile.isEmpty()) {
        win::msgBox(QStringLiteral("Arquivo não selecionado"), OkStyle);
        return;
    }

    const QString crypt = app().CryptFolder;
    const QString target = outputOf(crypt, trimSpaces(SelectedBase));
    const QString existing = crypt + SelectedBase + QStringLiteral(".PGP");
    const bool replacing = win::fs::exists(existing, win::fs::Kind::File);
    // A Yes to the stale-file question stands for this very file: the classic program had
    // deleted it then, and asked nothing more here.
    if (replacing && m_replaceAgreed != target) {
        if (win::msgBox(QStringLiteral("Já existe um arquivo: ") + crypt + SelectedBase +
                            QStringLiteral(".PGP ele será sobreposto. CONTINUA?"),
                        ConfirmStyle, AlertTitle) != win::IdYes) {
            win::msgBox(QStringLiteral("Criptografia não realizada."), OkStyle);
            return;
        }
    }

    const QString file = trimSpaces(SelectedFile);
    const QString question =
        file + QStringLiteral(" - \"") + signStored + QStringLiteral("\" ---> \"") + destStored + u'"';
    if (win::msgBox(question, PlainYesNoStyle, ConfirmTitle) != win::IdYes)
        return;
    if (replacing && refuseUnreplaceable(existing))
        return;

    // The older output is never deleted ahead of the tool: a tool given up, killed or failing
    // must leave it whole. With the user's Yes the tool replaces it without asking again, and
    // only by renaming its complete new file over it.
    const QString source = folder + separator + file;
    m_replaceAgreed.clear();
    runTool(toolcall::encryptAndSign(source, destStored, signStored, target, replacing));
}

} // namespace tav
