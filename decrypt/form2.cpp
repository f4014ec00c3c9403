#include "decrypt/form2.h"

#include "app/state/appstate.h"
#include "app/state/fixedpaths.h"
#include "app/state/workfolder.h"
#include "decrypt/plainname.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/messages.h"
#include "tool/startprocess.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

const QString kPattern = QStringLiteral("*.pgp");

// Names of 13 characters or more do not fit the 8.3 names the partner's side still uses.
constexpr int kLongestName = 12;

const QString kTooLong =
    QStringLiteral(" --> O arquivo selecionado tem mais de 8 caracters antes da extensão.");
const QString kWillCheck = QStringLiteral("Vou verificar se o arquivo já existe decriptografado");
const QString kKeyProblem = QStringLiteral(
    "Houve um problema de chaves. É possível que você não tenha a chave privada necessária para "
    "abrir este arquivo ou você desistiu da operação. Verifique e repita a operação.");
const QString kExistsStart = QStringLiteral("Já existe um arquivo decriptografado: ");
const QString kExistsEnd = QStringLiteral(" ele será sobreposto. CONTINUA?");

void tell(const QString &text)
{
    win::msgBox(text, OkStyle);
}

// The tool creates its output with the user's umask; the plaintext waits in the work folder
// until the next decryption, so nobody but the user may read it meanwhile.
void keepWorkFilesPrivate()
{
    const QString host = win::toHost(paths::WorkFolder);
    if (host.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(host);
    DIR *d = ::opendir(folder.constData());
    if (!d)
        return;
    const int dfd = ::dirfd(d);
    while (const dirent *e = ::readdir(d)) {
        // O_NOFOLLOW: a link the tool left must not turn our chmod onto some other file.
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077))
            ::fchmod(fd, st.st_mode & 0700);
        ::close(fd);
    }
    ::closedir(d);
}

} // namespace

Form2::Form2(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("ORV & VALTERA - TELA02"));
    setAttribute(Qt::WA_DeleteOnClose);
    win::setTwipsGeometry(this, 3636, 1740, 4596, 4116);

    m_label1 = new win::Label(QStringLiteral("Label1"), QStringLiteral("     DECRIPTOGRAFA"), this,
                              win::Border::Single, Qt::AlignLeft);
    win::setTwipsGeometry(m_label1, 1320, 240, 1935, 255);
    win::setForeColor(m_label1, QColor(0, 0, 255));

    m_label2 = new win::Label(QStringLiteral("Label2"), QStringLiteral("    Informe outro NOME "), this,
                              win::Border::None, Qt::AlignLeft);
    win::setTwipsGeometry(m_label2, 1320, 720, 1692, 252);
    win::setForeColor(m_label2, QColor(0, 0, 192));

    m_text1 = new win::TextBox(QStringLiteral("Text1"), this);
    win::setTwipsGeometry(m_text1, 1440, 1200, 1452, 288);

    m_command2 = new win::CommandButton(QStringLiteral("Command2"), QStringLiteral("Confirma"), this);
    win::setTwipsGeometry(m_command2, 1440, 1680, 1452, 252);

    m_dir1 = new win::DirList(QStringLiteral("Dir1"), this);
    win::setTwipsGeometry(m_dir1, 120, 960, 1932, 2184);

    m_file1 = new win::FileList(QStringLiteral("File1"), this);
    win::setTwipsGeometry(m_file1, 2520, 960, 1692, 2352);
    m_file1->setPath(m_dir1->path());
    m_file1->setPattern(kPattern);

    m_drive1 = new win::DriveList(QStringLiteral("Drive1"), this);
    win::setTwipsGeometry(m_drive1, 120, 3600, 1935, 315);

    m_command1 = new win::CommandButton(QStringLiteral("Command1"), QStringLiteral("Fecha"), this);
    win::setTwipsGeometry(m_command1, 2520, 3600, 1695, 375);

    QWidget::setTabOrder(m_dir1, m_file1);
    QWidget::setTabOrder(m_file1, m_drive1);
    QWidget::setTabOrder(m_drive1, m_command1);
    QWidget::setTabOrder(m_command1, m_text1);
    QWidget::setTabOrder(m_text1, m_command2);

    connect(m_command1, &QPushButton::clicked, this, &Form2::Command1Click);
    connect(m_command2, &QPushButton::clicked, this, &Form2::Command2Click);
    connect(m_dir1, &win::DirList::change, this, &Form2::Dir1Change);
    connect(m_dir1, &win::DirList::click, this, &Form2::Dir1Click);
    connect(m_drive1, &win::DriveList::change, this, &Form2::Drive1Change);
    connect(m_file1, &win::FileList::dblClick, this, &Form2::File1DblClick);

    Form2Load();
}

void Form2::Form2Load()
{
    enterListingMode();
    m_dir1->setPath(app().CryptFolder);
}

void Form2::openFromMenu()
{
    // Setting the pattern re-reads the folder: a message that arrived while the window was
    // hidden is listed even when Dir1 does not move and raises no Change.
    m_file1->setPattern(kPattern);
    m_dir1->setPath(app().CryptFolder);
    // Already open behind another window, it comes to the front.
    win::bringToFront(this);
    enterListingMode();
}

void Form2::Command1Click()
{
    hide();
}

void Form2::Dir1Change()
{
    m_file1->setPath(m_dir1->path());
    m_drive1->setDrive(win::driveOf(m_dir1->path()));
}

void Form2::Dir1Click()
{
    m_file1->refresh();
}

void Form2::Drive1Change()
{
    if (m_dir1->setPath(QString(m_drive1->drive()) + u':'))
        return;
    tell(QStringLiteral("Erro lendo  ") + m_drive1->driveText());
    m_drive1->setDrive(win::driveOf(m_dir1->path()));
}

void Form2::File1DblClick()
{
    // N is taken once, here, and used throughout.
    const QString name = trimSpaces(m_file1->fileName());
    if (name.isEmpty())
        return;
    if (name.size() > kLongestName) {
        tell(name + kTooLong);
        return;
    }
    // Without a plain-files folder the plaintext would have nowhere to go: refuse before
    // anything is touched rather than leave it behind in the work folder.
    if (trimSpaces(app().PlainFolder).isEmpty()) {
        tell(
            QStringLiteral("A pasta dos arquivos decriptografados não está definida (c:\\tavelin\\diretori). "
                           "Nada foi decriptografado."));
        return;
    }
    const QString sourceFolder = m_dir1->path();
    // The work folder is emptied before the copy: a message there would be deleted before it
    // is read, and a plain file copied there deleted by the next decryption.
    if (win::fs::sameFolder(sourceFolder, paths::WorkFolder)) {
        tell(QStringLiteral("A pasta %1 é a pasta de trabalho do programa, esvaziada a cada decriptografia. "
                            "Mova a mensagem para outra pasta. Nada foi decriptografado.")
                 .arg(sourceFolder));
        return;
    }
    if (win::fs::sameFolder(app().PlainFolder, paths::WorkFolder)) {
        tell(QStringLiteral("A pasta dos arquivos decriptografados (%1) é a pasta de trabalho do programa, "
                            "esvaziada a cada decriptografia. Escolha outra pasta default. Nada foi "
                            "decriptografado.")
                 .arg(app().PlainFolder));
        return;
    }
    SetPathSeparator(sourceFolder);
    const QString source = sourceFolder + app().PathSep + name;
    const QString workCopy = paths::WorkPrefix + name;
    // The listing may be old: what cannot be copied must not cost the work folder its files.
    if (const win::Status readable = win::fs::readableFile(source); !readable) {
        tell(QStringLiteral("Não foi possível copiar %1 para %2: %3").arg(source, workCopy, readable.error));
        return;
    }

    // The work folder is made at start-up; someone may have removed it since.
    if (!win::fs::exists(paths::WorkFolder, win::fs::Kind::Folder)) {
        if (const win::Status made = makeWorkFolder(); !made) {
            tell(QStringLiteral("Não foi possível criar a pasta de trabalho %1: %2")
                     .arg(paths::WorkFolder, made.error));
            return;
        }
    }
    // A leftover from an earlier run could pass for this run's plain file: stop if one stays.
    if (const win::Status emptied = win::fs::removeMatching(paths::WorkAllFiles); !emptied) {
        tell(
            QStringLiteral("Não foi possível esvaziar a pasta de trabalho %1 (%2). Nada foi decriptografado.")
                .arg(paths::WorkFolder, emptied.error));
        return;
    }
    if (const win::Status copied = win::fs::copy(source, workCopy); !copied) {
        tell(QStringLiteral("Não foi possível copiar %1 para %2: %3").arg(source, workCopy, copied.error));
        return;
    }

    TargetFolder = app().PlainFolder;
    SetPathSeparator(TargetFolder);
    if (!win::Drives::changeFolder(paths::WorkFolder)) {
        win::fs::remove(workCopy);
        tell(QStringLiteral("Não foi possível entrar na pasta de trabalho %1.").arg(paths::WorkFolder));
        return;
    }
    // A tool that cannot start has been reported by StartProcess; we go on as after a
    // failed run, and the search below then finds nothing.
    StartProcess(ToolProgram, {QStringLiteral("-p"), workCopy}, WindowMode::Normal, true);
    keepWorkFilesPrivate();

    tell(kWillCheck);
    // With the copy still there, the search for B.* could take the .pgp file for the plain one.
    if (const win::Status removed = win::fs::remove(workCopy); !removed) {
        tell(QStringLiteral("Não foi possível apagar a cópia %1 (%2). Nada foi copiado.")
                 .arg(workCopy, removed.error));
        return;
    }
    // A target folder that cannot be entered is reported by the copy below.
    win::Drives::changeFolder(TargetFolder);

    const QString base = trimSpaces(QStringView(name).left(name.size() - 4));
    win::fs::SearchOptions anything;
    anything.folders = true;
    // B.* is one pattern: a ';' of the name would split it into a list that finds nothing.
    // It stands for itself as '?' (the work folder holds only the tool's output by now).
    const QString pattern = QString(base).replace(u';', u'?') + QStringLiteral(".*");
    QStringList found = win::fs::search(paths::WorkPrefix + pattern, anything);
    if (found.isEmpty()) {
        // The tool names the plain file as the sender's message says, which need not be the
        // .pgp file's own name (carta.pgp renamed outro.pgp). Emptied before the run and rid
        // of the copy, the work folder now holds only what the tool wrote: a lone file there
        // is the plain file.
        const QStringList all =
            win::fs::search(paths::WorkAllFiles, {.files = true, .folders = true, .includeHidden = true});
        if (all.size() == 1 && win::fs::exists(paths::WorkPrefix + all.first(), win::fs::Kind::File))
            found = all;
    }
    DecryptedName = found.isEmpty() ? QString() : trimSpaces(found.first());
    if (DecryptedName.isEmpty()) {
        tell(kKeyProblem);
        return;
    }

    const QString target = targetPath(DecryptedName);
    if (win::fs::exists(target) && !mayReplace(target)) {
        enterRenameMode();
        return;
    }
    copyOut(target);
}

void Form2::Command2Click()
{
    const QString name = trimSpaces(m_text1->text());
    if (name.isEmpty()) {
        tell(QStringLiteral("Informe o novo nome do arquivo."));
        return;
    }
    if (!isPlainFileName(name)) {
        tell(QStringLiteral("\"%1\" não serve como nome de arquivo. Informe só o nome, sem pasta, sem os "
                            "caracteres \\ / : * ? \" < > | e sem ponto no fim.")
                 .arg(name));
        return;
    }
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
    enterListingMode();
    copyOut(target);
}

bool Form2::inRenameMode() const
{
    return !m_command2->isHidden();
}

void Form2::enterListingMode()
{
    m_file1->show();
    m_dir1->show();
    m_drive1->show();
    m_text1->hide();
    m_command2->hide();
    m_label2->hide();
}

void Form2::enterRenameMode()
{
    m_file1->hide();
    m_dir1->hide();
    m_drive1->hide();
    m_command2->show();
    m_label2->show();
    m_text1->show();
}

QString Form2::targetPath(const QString &name) const
{
    // PathSep belongs to whoever called SetPathSeparator last; recompute it for our folder.
    SetPathSeparator(TargetFolder);
    return TargetFolder + app().PathSep + name;
}

bool Form2::copyOut(const QString &target)
{
    const QString plain = paths::WorkTakeOut + DecryptedName;
    // The copy replaces the target only once it is complete, so a failure leaves the old
    // file as it was; the plain file stays in the work folder for another try.
    const win::Status copied = win::fs::copy(plain, target);
    if (!copied) {
        tell(QStringLiteral(
                 "Não foi possível copiar %1 para %2 (%3). O arquivo decriptografado continua em %4.")
                 .arg(plain, target, copied.error, paths::WorkFolder));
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
    if (attributes && (*attributes & win::fs::ReadOnly)) {
        tell(QStringLiteral("O arquivo %1 é somente leitura e não foi sobreposto. Informe outro nome.")
                 .arg(target));
        return false;
    }
    return true;
}

} // namespace tav
