#include "app/installer.h"

#include "platform/paths/drives.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

const QString KeepMarker = QStringLiteral(".keep");

bool runsFromBuildTree()
{
    const QString build = QDir(QStringLiteral(TAVELIN_BUILD_DIR)).canonicalPath();
    const QString here = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    return !build.isEmpty() && (here == build || here.startsWith(build + u'/'));
}

QString besideProgram(const char *relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(relative));
}

// Makes a host folder and those above it that are missing; the system's reason when one of
// them cannot be made (QDir::mkpath would only say that it failed).
win::Status makeHostFolders(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return {};
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath()) {
        if (const win::Status made = makeHostFolders(parent); !made)
            return made;
    }
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
        return win::Status::fromErrno(errno);
    if (!QFileInfo(path).isDir())
        return win::Status::fromErrno(ENOTDIR);
    return {};
}

win::Status notMade(const QString &folder, const win::Status &why)
{
    return win::Status::failure(QStringLiteral("não foi possível criar ") + folder + QStringLiteral(": ") +
                                why.error);
}

} // namespace

InstallSources defaultInstallSources()
{
    InstallSources installed{
        {besideProgram(TAVELIN_RELATIVE_TEMPLATE), QStringLiteral(TAVELIN_INSTALLED_TEMPLATE)},
        {besideProgram(TAVELIN_RELATIVE_PGP), QStringLiteral(TAVELIN_INSTALLED_PGP)},
    };
    const InstallSources build{{QStringLiteral(TAVELIN_BUILD_TEMPLATE)}, {QStringLiteral(TAVELIN_BUILD_PGP)}};
    // A build tree also finds an older installation; its own files come first.
    const bool fromBuild = runsFromBuildTree();
    const InstallSources &first = fromBuild ? build : installed;
    const InstallSources &second = fromBuild ? installed : build;
    InstallSources out{first.templateFolders + second.templateFolders,
                       first.pgpPrograms + second.pgpPrograms};
    out.templateFolders.removeDuplicates();
    out.pgpPrograms.removeDuplicates();
    return out;
}

QString firstExisting(const QStringList &hostPaths, bool folders)
{
    for (const QString &path : hostPaths) {
        const QFileInfo info(path);
        if (folders ? info.isDir() : (info.isFile() && info.isExecutable()))
            return path;
    }
    return {};
}

namespace {

// The names in a host folder; a folder that cannot be read is an error with the system's
// reason (QDirIterator would only see it empty, and the installation would pass for done).
win::Status folderNames(const QString &folder, QStringList *names)
{
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return win::Status::fromErrno(errno);
    errno = 0;
    while (const dirent *e = ::readdir(d)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name != QStringLiteral(".") && name != QStringLiteral(".."))
            names->append(name);
        errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    return err ? win::Status::fromErrno(err) : win::Status();
}

win::Status copyFolder(const QString &from, const QString &to)
{
    QStringList names;
    if (const win::Status listed = folderNames(from, &names); !listed)
        return win::Status::failure(QStringLiteral("não foi possível ler ") + from + QStringLiteral(": ") +
                                    listed.error);
    for (const QString &name : std::as_const(names)) {
        const QString source = from + u'/' + name;
        const QString target = to + u'/' + name;
        if (QFileInfo(source).isDir()) {
            if (const win::Status made = makeHostFolders(target); !made)
                return notMade(target, made);
            if (const win::Status copied = copyFolder(source, target); !copied)
                return copied;
            continue;
        }
        if (name == KeepMarker || QFileInfo::exists(target))
            continue;
        const win::Status copied = win::fs::copyHost(source, target);
        if (!copied)
            return win::Status::failure(target + QStringLiteral(": ") + copied.error);
        // An installed template may be read-only; the copies are the user's to change.
        QFile(target).setPermissions(QFile(target).permissions() | QFile::WriteOwner | QFile::ReadOwner);
    }
    return {};
}

} // namespace

win::Status copyTemplate(const QString &templateFolder, const QString &driveCHost)
{
    if (const win::Status made = makeHostFolders(driveCHost); !made)
        return notMade(driveCHost, made);
    return copyFolder(templateFolder, driveCHost);
}

win::Status linkTool(const QString &target, const QString &link)
{
    const QFileInfo now(link);
    if (now.isSymLink() && now.symLinkTarget() == QFileInfo(target).absoluteFilePath())
        return {};
    if (now.isDir() && !now.isSymLink())
        return win::Status::failure(link + QStringLiteral(" é uma pasta"));
    // The new link is made beside and renamed over the old one: there is never a moment
    // without a pgp in c:\tavelin once there was one.
    const QString temp = link + QStringLiteral(".novo");
    QFile::remove(temp);
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(temp).constData()) != 0)
        return win::Status::fromErrno(errno);
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(link).constData()) != 0) {
        const int err = errno;
        QFile::remove(temp);
        return win::Status::fromErrno(err);
    }
    return {};
}

void installPrefix(const InstallSources &sources)
{
    const QString problem = win::Drives::prefixProblem();
    if (!problem.isEmpty()) {
        win::msgBox(problem + QStringLiteral(" A instalação não pôde ser feita."), OkStyle);
        return;
    }
    const QString driveC = win::Drives::hostRoot(u'c');
    if (driveC.isEmpty() || !QFileInfo(driveC).isDir()) {
        win::msgBox(QStringLiteral("A unidade C: do TAVELIN não existe em ") + win::Drives::prefix() +
                        QStringLiteral(": a instalação não pôde ser feita."),
                    OkStyle);
        return;
    }

    // A drive C without c:\tavelin gets the whole template. Where c:\tavelin exists, what the
    // template puts there and is missing is added at every start: a pgp run may have made
    // the folder first, or the first start may have ended in the middle of the copy.
    const QString from = firstExisting(sources.templateFolders, true);
    win::Status copied;
    if (!win::fs::exists(paths::InstallFolder, win::fs::Kind::Folder))
        copied = from.isEmpty() ? win::Status::failure(QStringLiteral("modelo não encontrado em ") +
                                                       sources.templateFolders.join(QStringLiteral(", ")))
                                : copyTemplate(from, driveC);
    else if (!from.isEmpty())
        copied = copyTemplate(from + QStringLiteral("/tavelin"), win::toHost(paths::InstallFolder));
    if (!copied)
        win::tell(win::withReason(
            QStringLiteral("Não foi possível instalar os arquivos do TAVELIN em c:\\tavelin"), copied));

    if (!win::fs::exists(paths::InstallFolder, win::fs::Kind::Folder))
        return; // reported above: no place for the tool's link
    const QString pgp = firstExisting(sources.pgpPrograms, false);
    const win::Status linked =
        pgp.isEmpty() ? win::Status::failure(QStringLiteral("o programa pgp não foi encontrado em ") +
                                             sources.pgpPrograms.join(QStringLiteral(", ")))
                      : linkTool(pgp, win::toHost(paths::InstallFolder) + QStringLiteral("/pgp"));
    if (!linked)
        win::msgBox(
            QStringLiteral("Não foi possível pôr o pgp em c:\\tavelin (") + linked.error +
                QStringLiteral("). As operações com chaves e arquivos criptografados não funcionarão."),
            OkStyle);
}

QString defaultHomeLink()
{
    if (qEnvironmentVariableIsSet("TAVELIN_PREFIX"))
        return {};
    return QDir::homePath() + QStringLiteral("/TAVELIN");
}

namespace {

// The clerk's folders in c:\tavelin: the encrypted files, the decrypted ones, the key copies.
const char *const kClerkFolders[] = {"cripto", "decrip", "chaasc"};

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

// The home link of the first versions: ~/TAVELIN leading to c:\tavelin itself, keyrings, GnuPG's
// sockets and all.
bool isOldHomeLink(const QString &link, const QString &installFolder)
{
    const QFileInfo info(link);
    return info.isSymLink() &&
           QFileInfo(info.symLinkTarget()).absoluteFilePath() == QFileInfo(installFolder).absoluteFilePath();
}

// Undoes makeClerkFolder: the links it made and the folder, once empty; nothing else.
void removeClerkFolder(const QString &folder, const QString &installFolder)
{
    for (const char *name : kClerkFolders) {
        const QFileInfo entry(folder + u'/' + QLatin1String(name));
        if (entry.isSymLink() &&
            entry.symLinkTarget() == QFileInfo(installFolder + u'/' + QLatin1String(name)).absoluteFilePath())
            ::unlink(local(entry.filePath()).constData());
    }
    ::rmdir(local(folder).constData());
}

// A new folder holding one link per clerk's folder.
win::Status makeClerkFolder(const QString &folder, const QString &installFolder)
{
    if (::mkdir(local(folder).constData(), 0755) != 0)
        return win::Status::fromErrno(errno);
    for (const char *name : kClerkFolders) {
        const QString target = installFolder + u'/' + QLatin1String(name);
        const QString entry = folder + u'/' + QLatin1String(name);
        if (::symlink(local(target).constData(), local(entry).constData()) != 0) {
            const int err = errno;
            removeClerkFolder(folder, installFolder);
            return win::Status::fromErrno(err);
        }
    }
    return {};
}

// Puts `made` where the old link `link` is, in one step where the file system can; the old
// link is then gone.
win::Status replaceOldLink(const QString &made, const QString &link)
{
    if (::renameat2(AT_FDCWD, local(made).constData(), AT_FDCWD, local(link).constData(), RENAME_EXCHANGE) ==
        0) {
        ::unlink(local(made).constData()); // the old link, now under the temporary name
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS)
        return win::Status::fromErrno(errno);
    // No exchange here: for a moment neither is there; the link is all that is lost.
    if (::unlink(local(link).constData()) != 0)
        return win::Status::fromErrno(errno);
    if (::rename(local(made).constData(), local(link).constData()) != 0)
        return win::Status::fromErrno(errno);
    return {};
}

// Where the new folder is made before it is put in place.
QString besideHomeFolder(const QString &link)
{
    const QFileInfo where(link);
    return where.absolutePath() + QStringLiteral("/.") + where.fileName() + QStringLiteral(".novo");
}

// What an earlier start left beside the home folder, and only if it is ours: a half-made
// folder, or the old link that the exchange put there and that could not be removed.
void removeLeftovers(const QString &made, const QString &installFolder)
{
    struct stat st;
    if (::lstat(local(made).constData(), &st) != 0)
        return;
    if (isOldHomeLink(made, installFolder))
        ::unlink(local(made).constData());
    else if (S_ISDIR(st.st_mode))
        removeClerkFolder(made, installFolder);
}

} // namespace

win::Status makeHomeFolder(const QString &link)
{
    if (link.isEmpty())
        return {};
    const QString installFolder = win::toHost(paths::InstallFolder);
    const QString made = besideHomeFolder(link);
    removeLeftovers(made, installFolder);
    const bool oldLink = isOldHomeLink(link, installFolder);
    struct stat st;
    if (!oldLink && ::lstat(local(link).constData(), &st) == 0)
        return {}; // not ours: left as it is
    // A folder the clerk removed stays removed: it is made at the first run alone.
    if (!oldLink && win::fs::exists(paths::WorkFolder, win::fs::Kind::Folder))
        return {};
    if (!QFileInfo(installFolder).isDir())
        return win::Status::failure(installFolder + QStringLiteral(" não existe"));

    // Made whole beside, then put in place: the clerk never sees half of it.
    if (const win::Status status = makeClerkFolder(made, installFolder); !status)
        return status;
    win::Status placed;
    if (oldLink) {
        placed = replaceOldLink(made, link);
    } else if (::rename(local(made).constData(), local(link).constData()) != 0) {
        placed = win::Status::fromErrno(errno);
    }
    if (!placed)
        removeClerkFolder(made, installFolder);
    return placed;
}

} // namespace tav
