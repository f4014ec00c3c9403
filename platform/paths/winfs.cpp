/*
 * Answers questions about files and folders named by Windows paths, and creates or deletes them.
 * Each operation resolves its path with toHost, stops if the result is empty, and then makes a
 * POSIX call on the encoded host path. Queries report failure as false or -1, while operations
 * that change something return a Status whose reason comes from systemReason. remove and
 * replaceable share deletable, so both refuse the same files.
 */
#include "platform/paths/winfs.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfsinternal.h"

#include <cerrno>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

QString systemReason(int err)
{
    // The C library's own Portuguese texts, whatever the user's locale: the reason stands
    // inside a Portuguese sentence.
    static const locale_t portuguese = [] {
        // newlocale builds a separate object and leaves the process's locale alone. It is made
        // once, on first use, and kept; the second spelling is tried if the first is not found.
        locale_t loc = ::newlocale(LC_ALL_MASK, "pt_BR.UTF-8", locale_t(nullptr));
        return loc ? loc : ::newlocale(LC_ALL_MASK, "pt_BR.utf8", locale_t(nullptr));
    }();
    if (portuguese)
        return QString::fromUtf8(::strerror_l(err, portuguese));
    // Without that locale: the reasons a user of the program meets, in the same words.
    switch (err) {
    case ENOENT:
        return QStringLiteral("Arquivo ou diretório inexistente");
    case EACCES:
        return QStringLiteral("Permissão negada");
    case EPERM:
        return QStringLiteral("Operação não permitida");
    case ENOSPC:
        return QStringLiteral("Não há espaço disponível no dispositivo");
    case EFBIG:
        return QStringLiteral("Arquivo muito grande");
    case EROFS:
        return QStringLiteral("Sistema de arquivos somente para leitura");
    case EISDIR:
        return QStringLiteral("É um diretório");
    case ENOTDIR:
        return QStringLiteral("Não é um diretório");
    case EIO:
        return QStringLiteral("Erro de entrada/saída");
    case EDQUOT:
        return QStringLiteral("Cota de disco excedida");
    case ENAMETOOLONG:
        return QStringLiteral("Nome de arquivo muito longo");
    default:
        return QStringLiteral("erro %1 do sistema").arg(err);
    }
}

// The result is a failure even for 0, so call it only after a call has failed, before errno can
// change.
Status Status::fromErrno(int err)
{
    return failure(systemReason(err));
}

namespace fs {

bool exists(const QString &winPath, Kind kind)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return false;
    struct stat st;
    if (::stat(enc(host).constData(), &st) != 0)
        return false;
    switch (kind) {
    case Kind::File:
        // Whatever is not a folder counts as a file, a FIFO or device included. As stat follows
        // links, a broken link does not exist for any kind.
        return !S_ISDIR(st.st_mode);
    case Kind::Folder:
        return S_ISDIR(st.st_mode);
    case Kind::Any:
        break;
    }
    return true;
}

bool sameFolder(const QString &winPathA, const QString &winPathB)
{
    const QString a = toHost(winPathA);
    const QString b = toHost(winPathB);
    struct stat sa, sb;
    if (a.isEmpty() || b.isEmpty() || ::stat(enc(a).constData(), &sa) != 0 ||
        ::stat(enc(b).constData(), &sb) != 0)
        return false;
    // Inode numbers are unique only within one file system, so the device must match too.
    return S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

qint64 length(const QString &winPath)
{
    const QString host = toHost(winPath);
    struct stat st;
    if (host.isEmpty() || ::stat(enc(host).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return st.st_size;
}

Status makeFolder(const QString &winPath)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    // Makes one level only: a missing parent or a name already taken is a failure. The umask
    // reduces the mode.
    if (::mkdir(enc(host).constData(), 0777) != 0)
        return Status::fromErrno(errno);
    return {};
}

namespace {

// The host path of a file that may be deleted as the classic delete would: *h is set, and the
// status refuses an unknown drive and a read-only file.
Status deletable(const QString &winPath, QByteArray *h)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    *h = enc(host);
    struct stat st;
    // unlink needs write permission on the folder, not on the file, so a file of mode 0444 would
    // be deleted without this test. lstat judges a link itself, which is what unlink removes. A
    // missing file and a folder pass, leaving the error to unlink.
    if (::lstat(h->constData(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR))
        return Status::failure(QStringLiteral("arquivo somente leitura"));
    return {};
}

} // namespace

Status remove(const QString &winPath)
{
    QByteArray h;
    if (Status s = deletable(winPath, &h); !s)
        return s;
    if (::unlink(h.constData()) != 0)
        return Status::fromErrno(errno);
    return {};
}

Status replaceable(const QString &winPath)
{
    QByteArray h;
    if (Status s = deletable(winPath, &h); !s)
        return s;
    const qsizetype slash = h.lastIndexOf('/');
    // "/home/a.txt" gives "/home"; for "/a.txt" the slash is at 0 and the folder is the root.
    const QByteArray folder = slash > 0 ? h.left(slash) : QByteArray("/");
    // Replacing an entry needs write and search permission on its folder. A missing file in such a
    // folder is ok too. The answer holds for this moment, so the later replacement must still
    // check its own result.
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return Status::fromErrno(errno);
    return {};
}

} // namespace fs
} // namespace win
