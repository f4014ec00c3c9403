#include "encrypt/mainmenu.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/mainkeyfiles.h"
#include "tool/keylisting.h"
#include "tool/startprocess.h"

namespace tav {
namespace {

const QString OrvMode = QStringLiteral("orv");
const QString SignViewPrefix = QStringLiteral("Assinar com --> (");
const QString DestViewPrefix = QStringLiteral("DESTINO --> (");
const QString ViewSuffix = QStringLiteral(") ");
const QString ConfirmTitle = QStringLiteral("Arquivo - chave origem ---> chave destino");

// Neither key file can be trusted to exist: a fresh installation has none until the first
// pick. Say which pick is still owed instead of a key message with an empty name in it.
QString keysNotChosenMessage(bool signMissing, bool destMissing)
{
    if (signMissing && destMissing)
        return QStringLiteral("As chaves principais de ASSINAR e de DESTINO ainda não foram escolhidas. "
                              "Escolha-as com \"Troca  chave  ASSINAR \" e \"Troca chave DESTINO\".");
    if (signMissing)
        return QStringLiteral("A chave principal de ASSINAR ainda não foi escolhida. "
                              "Escolha-a com \"Troca  chave  ASSINAR \".");
    return QStringLiteral("A chave principal de DESTINO ainda não foi escolhida. "
                          "Escolha-a com \"Troca chave DESTINO\".");
}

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

void reportNotRemoved(const QString &winPath, const win::Status &status)
{
    win::tell(win::withReason(QStringLiteral("Não foi possível apagar o arquivo ") + winPath, status));
}

// The name ahead of its first dot, spaces trimmed: rel.ano.doc gives rel.
QString baseOf(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    return trimSpaces(dot < 0 ? QStringView(name) : QStringView(name).left(dot));
}

void showAll(std::initializer_list<QWidget *> widgets, bool visible)
{
    for (QWidget *w : widgets)
        w->setVisible(visible);
}

} // namespace

MainMenuControls createEncryptionControls(QWidget *form1)
{
    MainMenuControls c;
    // The layout in the window's own order; hidden controls are hidden explicitly, so that
    // showing Form1 leaves them so.
    c.Command6 =
        new win::CommandButton(QStringLiteral("Command6"), QStringLiteral("Troca chave DESTINO"), form1);
    win::setTwipsGeometry(c.Command6, 480, 2040, 2052, 372);
    c.Command5 =
        new win::CommandButton(QStringLiteral("Command5"), QStringLiteral("Troca  chave  ASSINAR "), form1);
    win::setTwipsGeometry(c.Command5, 480, 1440, 2052, 372);
    c.Command4 =
        new win::CommandButton(QStringLiteral("Command4"), QStringLiteral("Ver chaves PRINCIPAIS "), form1);
    win::setTwipsGeometry(c.Command4, 480, 840, 2055, 375);
    c.Command3 = new win::CommandButton(QStringLiteral("Command3"), QStringLiteral("Criptografar"), form1);
    win::setTwipsGeometry(c.Command3, 3000, 4920, 2052, 492);
    c.Command2 = new win::CommandButton(QStringLiteral("Command2"), QStringLiteral("FECHA"), form1);
    win::setTwipsGeometry(c.Command2, 3000, 3840, 2052, 372);
    c.Command2->hide();
    c.Command1 = new win::CommandButton(
        QStringLiteral("Command1"),
        QStringLiteral("  Seleciona  Arquivo para                     Criptografar"), form1);
    win::setTwipsGeometry(c.Command1, 3000, 4320, 2052, 492);

    c.File1 = new win::FileList(QStringLiteral("File1"), form1);
    win::setTwipsGeometry(c.File1, 3000, 1200, 2052, 2544);
    // The layout's pattern matches no plain document: the list stays empty until Dir1 first
    // changes folder.
    c.File1->setPattern(QStringLiteral("\"cnh*.*\""));
    c.File1->hide();
    c.Dir1 = new win::DirList(QStringLiteral("Dir1"), form1);
    win::setTwipsGeometry(c.Dir1, 5280, 1200, 2052, 2184);
    c.Dir1->hide();
    c.Drive1 = new win::DriveList(QStringLiteral("Drive1"), form1);
    win::setTwipsGeometry(c.Drive1, 5280, 3480, 2052, 288);
    c.Drive1->hide();
    c.Label2 = new win::Label(QStringLiteral("Label2"), QStringLiteral("Selecione para Criptografar"), form1,
                              win::Border::Single, Qt::AlignHCenter);
    win::setTwipsGeometry(c.Label2, 4080, 840, 2292, 252);
    win::setForeColor(c.Label2, QColor(0, 0, 255));
    c.Label2->hide();

    // Made last so that it lies over the panel's lists: the main-keys view may be asked for
    // while the panel is open.
    c.List1 = new win::ListBox(QStringLiteral("List1"), form1, true);
    win::setTwipsGeometry(c.List1, 2880, 840, 4452, 1200);
    c.List1->hide();
    return c;
}

// ---- Main keys

MainKeySelection::MainKeySelection(const MainMenuControls &controls) : m_controls(controls) {}

void MainKeySelection::Command4Click()
{
    m_controls.List1->clear();
    m_controls.List1->show();
    m_showingView = true;
    const QString sign = SignKeyId();
    const QString dest = DestKeyId();
    if (!sign.isEmpty() || !dest.isEmpty()) {
        // A key not chosen yet is left out of the comparison: an empty name would match the
        // empty user IDs of short key lines.
        for (const QString &id : ReadKeyListing(KeyKind::Public)) {
            QString entry = id;
            if (!sign.isEmpty() && id == sign) {
                entry = SignViewPrefix + id + ViewSuffix;
                m_controls.List1->addEntry(entry);
            }
            // Compared after decoration: the signing key listed as destination too shows once.
            if (!dest.isEmpty() && entry == dest)
                m_controls.List1->addEntry(DestViewPrefix + entry + ViewSuffix);
        }
    }
    if (sign.isEmpty() || dest.isEmpty())
        win::msgBox(keysNotChosenMessage(sign.isEmpty(), dest.isEmpty()), OkStyle);
}

void MainKeySelection::Command5Click()
{
    m_controls.List1->clear();
    m_controls.List1->show();
    m_showingView = false;
    for (const QString &id : ReadKeyListing(KeyKind::Secret)) {
        m_controls.List1->addEntry(id);
        KeyPickMode = OrvMode;
    }
}

void MainKeySelection::Command6Click()
{
    m_controls.List1->clear();
    m_controls.List1->show();
    m_showingView = false;
    for (const QString &id : ReadKeyListing(KeyKind::Public)) {
        m_controls.List1->addEntry(id);
        KeyPickMode = QStringLiteral("   ");
    }
}

void MainKeySelection::List1DblClick(const QString &entryText)
{
    // The view's entries are decorated names: stored, they would name no key at all.
    if (m_showingView)
        return;
    const bool signing = KeyPickMode == OrvMode;
    const QString &file = signing ? paths::SignKeyFile : paths::DestKeyFile;
    if (const win::Status written = writeMainKey(file, trimSpaces(entryText)); !written) {
        win::tell(
            win::withReason(QStringLiteral("Não foi possível gravar a chave principal em ") + file, written));
        return;
    }
    win::msgBox((signing ? QStringLiteral("Chave principal da ORV é : ")
                         : QStringLiteral("Chave principal de DESTINO é : ")) +
                    entryText,
                OkStyle);
    m_controls.List1->hide();
    KeyPickMode = QStringLiteral(" ");
}

// ---- Encryption

FileEncryption::FileEncryption(const MainMenuControls &controls) : m_controls(controls) {}

void FileEncryption::Command1Click()
{
    const QString folder = app().PlainFolder;
    const int changesBefore = m_dirChanges;
    if (folder.isEmpty() || !m_controls.Dir1->setPath(folder)) {
        win::msgBox(
            folder.isEmpty()
                ? QStringLiteral("A pasta dos arquivos a criptografar não está definida.")
                : QStringLiteral("A pasta dos arquivos a criptografar não existe ou não pode ser lida: ") +
                      folder,
            OkStyle);
        return;
    }
    // Dir1 raises Change only when it moves. Already standing on PlainFolder (the program
    // started there, say), File1 would keep the layout's pattern and list nothing.
    if (m_dirChanges == changesBefore)
        Dir1Change();
    showAll({m_controls.Dir1, m_controls.Label2, m_controls.Command2, m_controls.Drive1, m_controls.File1},
            true);
    showAll({m_controls.Command3, m_controls.List1, m_controls.Command1}, false);
}

void FileEncryption::Command2Click()
{
    closePanel();
}

void FileEncryption::closePanel()
{
    showAll({m_controls.Dir1, m_controls.Label2, m_controls.Drive1, m_controls.File1, m_controls.Command2},
            false);
    showAll({m_controls.Command1, m_controls.Command3}, true);
}

void FileEncryption::Dir1Change()
{
    ++m_dirChanges;
    const QString path = m_controls.Dir1->path();
    m_controls.File1->setPath(path);
    m_controls.File1->setPattern(PlainFilePattern);
    m_controls.File1->refresh();
    m_controls.Drive1->setDrive(win::driveOf(path));
}

void FileEncryption::Dir1Click()
{
    m_controls.File1->refresh();
}

void FileEncryption::Drive1Change()
{
    const QChar drive = m_controls.Drive1->drive();
    if (drive.isNull() || !m_controls.Dir1->setPath(QString(drive) + u':')) {
        // A drive without a medium: back to where the folder list stands, silently.
        m_controls.Drive1->setDrive(win::driveOf(m_controls.Dir1->path()));
    }
}

void FileEncryption::File1DblClick()
{
    const QString name = m_controls.File1->fileName();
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
    SelectedFolder = m_controls.Dir1->path();
    SetPathSeparator(SelectedFolder);

    const QString crypt = app().CryptFolder;
    const QString stale = crypt + SelectedBase + QStringLiteral(".pgp");
    if (win::fs::exists(stale, win::fs::Kind::File)) {
        if (win::msgBox(QStringLiteral("Já existe um arquivo criptografado: ") + crypt + SelectedBase +
                            QStringLiteral(".PGP ele será removido. CONTINUA?"),
                        ConfirmStyle, AlertTitle) != win::IdYes)
            return;
        if (const win::Status removed = win::fs::remove(stale); !removed) {
            reportNotRemoved(stale, removed);
            return;
        }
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
    const QString folder = SelectedFolder.isEmpty() ? m_controls.Dir1->path() : SelectedFolder;
    SetPathSeparator(folder);
    const QString separator = app().PathSep;

    if (SelectedFile.isEmpty()) {
        win::msgBox(QStringLiteral("Arquivo não selecionado"), OkStyle);
        return;
    }

    const QString crypt = app().CryptFolder;
    const QString existing = crypt + SelectedBase + QStringLiteral(".PGP");
    const bool replacing = win::fs::exists(existing, win::fs::Kind::File);
    if (replacing) {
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
    // Only now: a No to the confirmation must leave the older output where it was.
    if (replacing && win::fs::exists(existing, win::fs::Kind::File)) {
        if (const win::Status removed = win::fs::remove(existing); !removed) {
            reportNotRemoved(existing, removed);
            return;
        }
    }

    const QString source = folder + separator + file;
    const QString target = crypt + trimSpaces(SelectedBase) + QStringLiteral(".pgp");
    runTool(toolcall::encryptAndSign(source, destStored, signStored, target));
}

// ---- Wiring

void connectEncryptionControls(const MainMenuControls &controls, MainKeySelection &keys,
                               FileEncryption &encryption)
{
    const MainMenuControls &c = controls;
    QObject::connect(c.Command1, &QPushButton::clicked, c.Command1,
                     [&encryption] { encryption.Command1Click(); });
    QObject::connect(c.Command2, &QPushButton::clicked, c.Command2,
                     [&encryption] { encryption.Command2Click(); });
    QObject::connect(c.Command3, &QPushButton::clicked, c.Command3,
                     [&encryption] { encryption.Command3Click(); });
    QObject::connect(c.Command4, &QPushButton::clicked, c.Command4, [&keys] { keys.Command4Click(); });
    QObject::connect(c.Command5, &QPushButton::clicked, c.Command5, [&keys] { keys.Command5Click(); });
    QObject::connect(c.Command6, &QPushButton::clicked, c.Command6, [&keys] { keys.Command6Click(); });
    QObject::connect(c.List1, &win::ListBox::dblClick, c.List1,
                     [&keys](const QString &entry) { keys.List1DblClick(entry); });
    QObject::connect(c.File1, &win::FileList::dblClick, c.File1,
                     [&encryption] { encryption.File1DblClick(); });
    QObject::connect(c.Dir1, &win::DirList::change, c.Dir1, [&encryption] { encryption.Dir1Change(); });
    QObject::connect(c.Dir1, &win::DirList::click, c.Dir1, [&encryption] { encryption.Dir1Click(); });
    QObject::connect(c.Drive1, &win::DriveList::change, c.Drive1,
                     [&encryption] { encryption.Drive1Change(); });
}

} // namespace tav
