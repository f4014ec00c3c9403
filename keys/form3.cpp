#include "keys/form3.h"

#include "keys/keyexport.h"
#include "platform/widgets/browsepanel.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tool/keylisting.h"
#include "tool/startprocess.h"

namespace tav {

namespace {

const QString AscPattern = QStringLiteral("*.asc*");

} // namespace

Form3::Form3(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("ORV & VALTERA - TELA 03"));
    setAttribute(Qt::WA_DeleteOnClose);
    win::setTwipsGeometry(this, 3168, 828, 5616, 5004);
    win::setBackColor(this, win::DarkYellow);

    Label1 = new win::Label(QStringLiteral("Label1"), QStringLiteral("MANUTENÇÃO DE SENHAS"), this,
                            win::Border::Single, Qt::AlignHCenter);
    win::setTwipsGeometry(Label1, 600, 120, 4332, 252);
    win::setForeColor(Label1, win::Blue);

    Command7 =
        new win::CommandButton(QStringLiteral("Command7"), QStringLiteral("Cria nova chave/senha"), this);
    win::setTwipsGeometry(Command7, 240, 720, 2052, 372);
    Command8 =
        new win::CommandButton(QStringLiteral("Command8"), QStringLiteral("Copia chave de Assinar"), this);
    win::setTwipsGeometry(Command8, 240, 1440, 2052, 372);
    Command9 =
        new win::CommandButton(QStringLiteral("Command9"), QStringLiteral("Adiciona Chave Destino"), this);
    win::setTwipsGeometry(Command9, 240, 2160, 2052, 372);
    Command11 = new win::CommandButton(QStringLiteral("Command11"), QStringLiteral("Remove chave "), this);
    win::setTwipsGeometry(Command11, 240, 2880, 2055, 375);
    Command1 = new win::CommandButton(QStringLiteral("Command1"), QStringLiteral("FECHA"), this);
    win::setTwipsGeometry(Command1, 480, 4200, 1335, 495);

    File1 = new win::FileList(QStringLiteral("File1"), this);
    win::setTwipsGeometry(File1, 2640, 720, 2772, 1392);
    File1->hide();
    Text1 = new win::TextBox(QStringLiteral("Text1"), this, 8);
    win::setTwipsGeometry(Text1, 2640, 1440, 1572, 372);
    Text1->hide();
    Text1->setAccessibleName(QStringLiteral("Nome da cópia de chave"));
    Label2 = new win::Label(QStringLiteral("Label2"),
                            QStringLiteral("Selecione o diretório depois Confirme cópia"), this,
                            win::Border::Single, Qt::AlignLeft);
    win::setTwipsGeometry(Label2, 2640, 1920, 2772, 252);
    win::setForeColor(Label2, win::Blue);
    Label2->hide();
    Command3 = new win::CommandButton(QStringLiteral("Command3"), QStringLiteral("Confirma Nome"), this);
    win::setTwipsGeometry(Command3, 2640, 2160, 1572, 372);
    Dir1 = new win::DirList(QStringLiteral("Dir1"), this);
    win::setTwipsGeometry(Dir1, 2640, 2280, 2772, 1320);
    Dir1->hide();
    win::labelFor(Label2, Dir1);
    Drive1 = new win::DriveList(QStringLiteral("Drive1"), this);
    win::setTwipsGeometry(Drive1, 2640, 3840, 2772, 288);
    Drive1->hide();
    Command2 = new win::CommandButton(QStringLiteral("Command2"), QStringLiteral("Confirme cópia"), this);
    win::setTwipsGeometry(Command2, 2640, 4320, 1452, 372);
    Command2->hide();
    List2 = new win::ListBox(QStringLiteral("List2"), this, true);
    win::setTwipsGeometry(List2, 2760, 840, 2532, 2544);
    List2->hide();
    List2->setAccessibleName(QStringLiteral("Chaves"));

    // Only the form is yellow: its buttons and lists keep their own colours.
    win::keepControlsOwnColours(this);

    QWidget::setTabOrder(Command7, Command8);
    QWidget::setTabOrder(Command8, Command9);
    QWidget::setTabOrder(Command9, Command11);
    QWidget::setTabOrder(Command11, Command1);
    QWidget::setTabOrder(Command1, List2);
    QWidget::setTabOrder(List2, Drive1);
    QWidget::setTabOrder(Drive1, Dir1);
    QWidget::setTabOrder(Dir1, File1);
    QWidget::setTabOrder(File1, Text1);
    QWidget::setTabOrder(Text1, Command2);
    QWidget::setTabOrder(Command2, Command3);

    connect(Command7, &QPushButton::clicked, this, &Form3::Command7Click);
    connect(Command8, &QPushButton::clicked, this, &Form3::Command8Click);
    connect(Command3, &QPushButton::clicked, this, &Form3::Command3Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2Click);
    connect(Command9, &QPushButton::clicked, this, &Form3::Command9Click);
    connect(Command11, &QPushButton::clicked, this, &Form3::Command11Click);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1Click);
    // The key copies of the folder shown; Drive1 does not follow Dir1, and a drive that cannot
    // be read sets Drive1 back silently.
    m_panel = new win::BrowsePanel(Drive1, Dir1, File1,
                                   {.pattern = [] { return AscPattern; },
                                    .driveFollowsFolder = false,
                                    .fileChosen = [this] { File1DblClick(); }});
    connect(List2, &win::ListBox::dblClick, this, &Form3::List2DblClick);

    win::connectHelpTopics(this,
                           {
                               {"Command7", "*criachave*"},
                               {"Command8", "*copiachave*"},
                               {"Command9", "*addchave*"},
                               {"Command11", "*delchave*"},
                               {"Command3", "*confirmacopia*"},
                           },
                           [this](const QString &key) { Q_EMIT helpRequested(key); });

    Load();
}

void Form3::Load()
{
    Command3->hide();
    // The key-file list looks in the folder shown, for key copies only, also when the folder
    // cannot be shown and Dir1 stays where it started.
    if (!m_panel->openFolder(app().KeyCopyFolder))
        m_panel->showFolder();
}

void Form3::hidePanel()
{
    // A step that ends puts the focus back on the button that began it; one that hides the
    // control with the focus would otherwise pass it on in the keyboard order, to a button
    // that starts a key generation.
    if (QWidget *focused = focusWidget()) {
        if (focused == Text1 || focused == Command3 || focused == Command2 || focused == Dir1 ||
            focused == Drive1)
            Command8->setFocus();
        else if (focused == File1)
            Command9->setFocus();
        else if (focused == List2)
            Command11->setFocus();
    }
    for (QWidget *control :
         std::initializer_list<QWidget *>{List2, Label2, File1, Command2, Command3, Dir1, Drive1, Text1})
        control->hide();
}

void Form3::Command7Click()
{
    runTool(toolcall::makeKeyPair());
}

void Form3::Command8Click()
{
    Command3->show();
    Text1->show();
    Dir1->hide();
    File1->hide();
    Drive1->hide();
    List2->hide();
    Label2->hide();
    Command2->hide();
    Text1->setFocus();
}

void Form3::Command3Click()
{
    if (trimSpaces(Text1->text()).isEmpty()) {
        win::msgBox(QStringLiteral("Digite um nome para o arquivo de cópia de chave"), OkStyle);
        Text1->setFocus();
        return;
    }
    Label2->show();
    Command2->show();
    Dir1->show();
    Drive1->show();
    // On the folders, where the next choice is: the focus would otherwise pass on from the
    // hidden "Confirma Nome" to "Cria nova chave/senha".
    Dir1->setFocus();
    File1->hide();
    Command3->hide();
    Text1->hide();
}

void Form3::Command2Click()
{
    const QString name = trimSpaces(Text1->text());
    Command8->setFocus(); // before the button with the focus hides
    Command2->hide();
    File1->hide();
    Label2->hide();

    KeyExport x;
    const KeyExportOutcome prepared = prepareKeyExport(x, Dir1->path(), name);
    if (prepared.step == KeyExportStep::NoSigningKey) {
        // Said before anything is touched.
        win::msgBox(QStringLiteral("Nenhuma chave de assinar foi escolhida (") + paths::SignKeyFile +
                        QStringLiteral(" não existe ou está vazio). Escolha a chave de assinar no menu "
                                       "principal e copie de novo."),
                    OkStyle);
        hidePanel();
        return;
    }
    if (prepared.step == KeyExportStep::KeyUnreadable) {
        win::msgBox(QStringLiteral("Não foi possível ler a chave de assinar em %1 (%2). Nada foi copiado.")
                        .arg(paths::SignKeyFile, prepared.error),
                    OkStyle);
        hidePanel();
        return;
    }
    if (prepared.step == KeyExportStep::CopyExists) {
        const int answer =
            win::msgBox(QStringLiteral("Já existe a cópia ") + x.copy + QStringLiteral(" SOBREPÕE ? "),
                        PlainYesNoStyle, QStringLiteral("Já existe arquivo. SOBREPÕE?"));
        if (answer != win::IdYes) {
            hidePanel();
            return;
        }
        if (const KeyExportOutcome removed = removeOldCopy(x);
            removed.step == KeyExportStep::CopyNotRemoved) {
            win::msgBox(QStringLiteral("Não foi possível apagar a cópia ") + x.copy + QStringLiteral(" (") +
                            removed.error + QStringLiteral("). Nada foi copiado."),
                        OkStyle);
            hidePanel();
            return;
        }
    }

    win::msgBox(QStringLiteral("Vou copiar a chave: ") + x.signKey + QStringLiteral(" criando o arquivo ") +
                    x.copy,
                OkStyle);
    const KeyExportOutcome ran =
        runKeyExport(x, m_exportTimeoutMs, [](const ToolCall &call) { return runTool(call); });
    switch (ran.step) {
    case KeyExportStep::TimedOut: {
        // Not that the key was missing: the tool was still at work, or waiting for an answer
        // nobody could give, when the wait ended.
        const int seconds = (m_exportTimeoutMs + 999) / 1000;
        win::msgBox(QStringLiteral("COPIA AINDA NAO FOI GERADA\n\nO programa de criptografia não terminou "
                                   "em %1 segundo%2 e foi encerrado.")
                        .arg(seconds)
                        .arg(seconds == 1 ? QString() : QStringLiteral("s")),
                    OkStyle);
        break;
    }
    case KeyExportStep::Made:
        win::msgBox(QStringLiteral("Copia  ") + x.base + QStringLiteral(".asc  foi gerada"), OkStyle);
        break;
    default:
        win::msgBox(QStringLiteral("COPIA AINDA NAO FOI GERADA"), OkStyle);
        break;
    }
    hidePanel();
}

void Form3::Command9Click()
{
    const QString folder = app().KeyCopyFolder;
    if (folder.isEmpty() || !Dir1->setPath(folder)) {
        // The list would otherwise go on showing some other folder as if it were this one,
        // or a folder that is gone.
        win::msgBox(folder.isEmpty() ? QStringLiteral("Não há pasta default para este tipo de arquivo.")
                                     : QStringLiteral("Pasta não encontrada: ") + folder,
                    OkStyle);
        Dir1->climbToExisting();
    }
    // Standing there already, Dir1 raises no Change, and File1 would show the folder as it
    // was when last read: a partner's copy saved there since would be missing.
    m_panel->showFolder();
    hidePanel();
    File1->show();
    Dir1->show();
    Drive1->show();
    File1->setFocus();
}

void Form3::File1DblClick()
{
    // The name as the list gives it: " lead.asc" and "lead.asc" are two files here.
    const QString name = File1->fileName();
    if (name.isEmpty())
        return;
    const QString folder = Dir1->path();
    SetPathSeparator(folder);
    runTool(toolcall::addKeys(folder + app().PathSep + name));
    Command9->setFocus();
    File1->hide();
    Dir1->hide();
    Drive1->hide();
    Q_EMIT hideForm2Requested();
}

void Form3::Command11Click()
{
    hidePanel();
    List2->clear();
    // A listing that cannot be read has been reported already; the list then shows empty.
    for (const QString &id : ReadKeyListing(KeyKind::Public))
        List2->addEntry(id);
    List2->show();
    List2->setFocus();
}

void Form3::List2DblClick(const QString &entry)
{
    runTool(toolcall::removeKey(trimSpaces(entry)));
    Command11->setFocus();
    List2->hide();
}

void Form3::Command1Click()
{
    hide();
    hidePanel();
}

} // namespace tav
