#include "viewer/form4.h"

#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/browsepanel.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/folderdefaults.h"

#include <QFile>
#include <QGuiApplication>

#include <sys/stat.h>

namespace tav {
namespace {

struct KindInfo
{
    QString AppState::*folder;
    const QString *pattern;
    const QString *keyword;
};

const KindInfo &info(int kind)
{
    static const KindInfo kinds[] = {
        {&AppState::CryptFolder, &viewer::CryptFilePattern, &CryptKeyword},
        {&AppState::PlainFolder, &PlainFilePattern, &PlainKeyword},
        {&AppState::KeyCopyFolder, &viewer::KeyCopyFilePattern, &KeyCopyKeyword},
    };
    return kinds[kind];
}

// Whether a file is one of the tool's keyrings, by whichever name or drive it was reached.
// Start-up hides them, but the tool writes a new keyring at each change of keys and the
// mark may not survive; pubring.pgp deleted would take every public key with it.
bool isToolKeyring(const QString &winPath)
{
    const auto identity = [](const QString &path, struct stat *st) {
        const QString host = win::toHost(path);
        return !host.isEmpty() && ::stat(win::hostBytes(host).constData(), st) == 0;
    };
    struct stat file;
    if (!identity(winPath, &file))
        return false;
    for (const QString &ring : {paths::SecRing, paths::PubRing}) {
        struct stat st;
        if (identity(ring, &st) && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            return true;
    }
    return false;
}

} // namespace

win::Status storeFolderDefault(const QString &keyword, QString &xpath)
{
    const DefaultStored stored = subdireto(keyword, xpath);
    for (int i = 0; i < stored.replaced; ++i)
        win::msgBox(QStringLiteral("Quando reiniciar o TAVELIN o default será: ") + xpath);
    return stored.status;
}

Form4::Form4(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Ver / Deleta arquivo"));
    setAttribute(Qt::WA_DeleteOnClose);
    win::setTwipsGeometry(this, 5016, 1476, 4368, 3984);
    win::setBackColor(this, win::Green);

    Label1 = new win::Label(QStringLiteral("Label1"), QStringLiteral("Visualização de Arquivos"), this,
                            win::Border::Single, Qt::AlignHCenter);
    win::setTwipsGeometry(Label1, 480, 120, 3492, 252);
    win::setBackColor(Label1, QGuiApplication::palette().color(QPalette::Button));
    win::setForeColor(Label1, win::Blue);

    Command1 = new win::CommandButton(QStringLiteral("Command1"), QStringLiteral("Criptografado"), this);
    win::setTwipsGeometry(Command1, 360, 600, 1212, 252);
    Command2 = new win::CommandButton(QStringLiteral("Command2"), QStringLiteral("Não cripto."), this);
    win::setTwipsGeometry(Command2, 1800, 600, 1092, 252);
    Command3 = new win::CommandButton(QStringLiteral("Command3"), QStringLiteral("Tipo chave"), this);
    win::setTwipsGeometry(Command3, 3120, 600, 1092, 252);
    // Each "DIR default" stands under the button of its kind.
    Command6 = new win::CommandButton(QStringLiteral("Command6"), QStringLiteral("DIR default"), this);
    win::setTwipsGeometry(Command6, 360, 960, 1212, 252);
    Command7 = new win::CommandButton(QStringLiteral("Command7"), QStringLiteral("DIR default"), this);
    win::setTwipsGeometry(Command7, 1800, 960, 1092, 252);
    Command8 = new win::CommandButton(QStringLiteral("Command8"), QStringLiteral("DIR default"), this);
    win::setTwipsGeometry(Command8, 3120, 960, 1092, 252);
    // Three buttons of one caption: a screen reader tells them apart by what each makes default.
    Command6->setAccessibleDescription(QStringLiteral("Pasta default dos arquivos criptografados"));
    Command7->setAccessibleDescription(QStringLiteral("Pasta default dos arquivos não criptografados"));
    Command8->setAccessibleDescription(QStringLiteral("Pasta default das cópias de chave"));
    File1 = new win::FileList(QStringLiteral("File1"), this);
    win::setTwipsGeometry(File1, 360, 1320, 1452, 1968);
    Dir1 = new win::DirList(QStringLiteral("Dir1"), this);
    win::setTwipsGeometry(Dir1, 2040, 1320, 2172, 1536);
    Drive1 = new win::DriveList(QStringLiteral("Drive1"), this);
    win::setTwipsGeometry(Drive1, 2040, 3000, 2172, 288);
    Command4 = new win::CommandButton(QStringLiteral("Command4"), QStringLiteral("DELETA"), this);
    win::setTwipsGeometry(Command4, 360, 3480, 1452, 252);
    Command5 = new win::CommandButton(QStringLiteral("Command5"), QStringLiteral("FECHA"), this);
    win::setTwipsGeometry(Command5, 2040, 3480, 2172, 252);

    // Only the window itself is green: the lists and buttons keep their usual colours.
    win::keepControlsOwnColours(this);

    for (win::CommandButton *hidden : {Command6, Command7, Command8})
        hidden->setVisible(false);

    QWidget::setTabOrder(Command1, Command2);
    QWidget::setTabOrder(Command2, Command3);
    QWidget::setTabOrder(Command3, Command6);
    QWidget::setTabOrder(Command6, Command7);
    QWidget::setTabOrder(Command7, Command8);
    QWidget::setTabOrder(Command8, File1);
    QWidget::setTabOrder(File1, Dir1);
    QWidget::setTabOrder(Dir1, Drive1);
    QWidget::setTabOrder(Drive1, Command4);
    QWidget::setTabOrder(Command4, Command5);

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2Click);
    connect(Command3, &QPushButton::clicked, this, &Form4::Command3Click);
    connect(Command6, &QPushButton::clicked, this, &Form4::Command6Click);
    connect(Command7, &QPushButton::clicked, this, &Form4::Command7Click);
    connect(Command8, &QPushButton::clicked, this, &Form4::Command8Click);
    connect(Command4, &QPushButton::clicked, this, &Form4::Command4Click);
    connect(Command5, &QPushButton::clicked, this, &Form4::Command5Click);
    // The files of the kind shown, in every folder and on every drive.
    m_panel = new win::BrowsePanel(
        Drive1, Dir1, File1,
        {.pattern = [this] { return CurrentPattern; },
         .unreadableDrive =
             [](const QString &drive) { win::msgBox(QStringLiteral("Erro lendo unidade   ") + drive); },
         .fileChosen = [this] { File1DblClick(); }});
    win::connectHelpTopics(this,
                           {{"Command1", "*vcrip*"}, {"Command2", "*vdecrip*"}, {"Command3", "*vchave*"}},
                           [this](const QString &key) { Q_EMIT helpRequested(key); });

    Load();
}

void Form4::Load()
{
    CurrentPattern = viewer::CryptFilePattern;
    m_panel->showFolder();
}

void Form4::openFromMenu()
{
    moveDirTo(app().CryptFolder);
    win::bringToFront(this);
}

void Form4::Command1Click()
{
    chooseKind(Crypt);
}

void Form4::Command2Click()
{
    chooseKind(Plain);
}

void Form4::Command3Click()
{
    chooseKind(KeyCopy);
}

void Form4::chooseKind(Kind kind)
{
    Command6->setVisible(kind == Crypt);
    Command7->setVisible(kind == Plain);
    Command8->setVisible(kind == KeyCopy);
    // The kind is chosen even when its folder cannot be shown: the user can then walk to
    // the right folder and make it the default with the button just shown.
    moveDirTo(app().*info(kind).folder);
    File1->setPath(Dir1->path());
    File1->setPattern(*info(kind).pattern);
    CurrentPattern = *info(kind).pattern;
}

bool Form4::moveDirTo(const QString &folder)
{
    if (folder.isEmpty()) {
        win::msgBox(QStringLiteral("Não há pasta default para este tipo de arquivo."));
        return false;
    }
    if (!Dir1->setPath(folder)) {
        win::msgBox(QStringLiteral("Pasta não encontrada: ") + folder);
        // The list stays where it was, unless that folder is gone too: "DIR default" must
        // never find a missing folder to store.
        Dir1->climbToExisting();
        return false;
    }
    return true;
}

void Form4::Command6Click()
{
    makeDefault(Crypt);
}

void Form4::Command7Click()
{
    makeDefault(Plain);
}

void Form4::Command8Click()
{
    makeDefault(KeyCopy);
}

void Form4::makeDefault(Kind kind)
{
    QString xpath = Dir1->path();
    if (xpath.isEmpty())
        return; // no drive could be read: there is no folder to store
    // The folder shown may have been removed since; the next start could not find it.
    if (!Dir1->climbToExisting() || Dir1->path() != xpath) {
        win::msgBox(QStringLiteral("Pasta não encontrada: ") + xpath);
        return;
    }
    const win::Status status = storeFolderDefault(*info(kind).keyword, xpath);
    if (!status) {
        // The old default stays, in the file and in memory alike.
        win::tell(win::withReason(QStringLiteral("O default não foi gravado em ") + paths::Defaults, status));
        return;
    }
    app().*info(kind).folder = xpath + u'\\';
}

void Form4::File1DblClick()
{
    win::msgBox(QStringLiteral("Arquivo selecionado ") + File1->fileName());
}

void Form4::Command4Click()
{
    const QString name = File1->fileName();
    if (name.isEmpty()) {
        win::msgBox(QStringLiteral("Arquivo não selecionado!!!"));
        return;
    }
    SetPathSeparator(Dir1->path());
    const QString target = Dir1->path() + app().PathSep + name;
    if (!win::fs::exists(target, win::fs::Kind::File)) {
        win::msgBox(QStringLiteral("Arquivo já foi deletado"));
        return;
    }
    if (isToolKeyring(target)) {
        win::msgBox(QStringLiteral("O arquivo ") + target +
                    QStringLiteral(" é um chaveiro do programa de criptografia: não pode ser deletado."));
        return;
    }
    if (win::msgBox(QStringLiteral("Voce quer DELETAR o arquivo: ") + target, ConfirmStyle, AlertTitle) !=
        win::IdYes) {
        win::msgBox(QStringLiteral("Arquivo não deletado."));
        return;
    }
    // Exactly the file the user agreed to lose: a name trimmed of its blanks could be
    // another file of the folder.
    const win::Status removed = win::fs::remove(target);
    File1->refresh();
    if (!removed)
        win::tell(win::withReason(QStringLiteral("O arquivo não pôde ser deletado: ") + target, removed));
}

void Form4::Command5Click()
{
    hide();
}

} // namespace tav
