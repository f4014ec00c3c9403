#include "decrypt/decryption.h"

#include "platform/paths/drives.h"
#include "platform/paths/names.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/workfolder.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

// Names of 13 characters or more do not fit the 8.3 names the partner's side still uses.
constexpr int kLongestName = 12;

DecryptionOutcome stop(DecryptionStep step, const QString &error = {})
{
    return {step, error};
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

// A tool killed in the middle (kill -9, a crash) cannot remove its temporary file, which
// holds part of the plaintext. The run is over: nothing will rename it into place, and it must
// neither pass for the plain file nor wait in the work folder for the next decryption.
void removeToolLeftovers()
{
    const win::fs::SearchOptions everything{.files = true, .folders = false, .includeHidden = true};
    for (const QString &name : win::fs::search(paths::WorkAllFiles, everything)) {
        if (win::isToolTemporaryName(name))
            win::fs::remove(paths::WorkPrefix + name);
    }
}

} // namespace

DecryptionOutcome decryptIntoWorkFolder(Decryption &d, const QString &listedName, const QString &sourceFolder,
                                        const std::function<void(const ToolCall &)> &run)
{
    // N is taken once, here, and used throughout.
    d.name = trimSpaces(listedName);
    d.sourceFolder = sourceFolder;
    if (d.name.isEmpty())
        return stop(DecryptionStep::NoFile);
    if (d.name.size() > kLongestName)
        return stop(DecryptionStep::NameTooLong);
    // Without a plain-files folder the plaintext would have nowhere to go: refuse before
    // anything is touched rather than leave it behind in the work folder.
    if (trimSpaces(app().PlainFolder).isEmpty())
        return stop(DecryptionStep::NoPlainFolder);
    // The work folder is emptied before the copy: a message there would be deleted before it
    // is read, and a plain file copied there deleted by the next decryption.
    if (win::fs::sameFolder(sourceFolder, paths::WorkFolder))
        return stop(DecryptionStep::SourceInWorkFolder);
    if (win::fs::sameFolder(app().PlainFolder, paths::WorkFolder))
        return stop(DecryptionStep::PlainInWorkFolder);
    SetPathSeparator(sourceFolder);
    d.source = sourceFolder + app().PathSep + d.name;
    d.workCopy = paths::WorkPrefix + d.name;
    // The listing may be old: what cannot be copied must not cost the work folder its files.
    if (const win::Status readable = win::fs::readableFile(d.source); !readable)
        return stop(DecryptionStep::SourceUnreadable, readable.error);

    // The work folder is made at start-up; someone may have removed it since.
    if (!win::fs::exists(paths::WorkFolder, win::fs::Kind::Folder)) {
        if (const win::Status made = makeWorkFolder(); !made)
            return stop(DecryptionStep::WorkFolderNotMade, made.error);
    }
    // A leftover from an earlier run could pass for this run's plain file: stop if one stays.
    if (const win::Status emptied = win::fs::removeMatching(paths::WorkAllFiles); !emptied)
        return stop(DecryptionStep::WorkFolderNotEmptied, emptied.error);
    if (const win::Status copied = win::fs::copy(d.source, d.workCopy); !copied)
        return stop(DecryptionStep::NotCopiedIn, copied.error);

    d.targetFolder = app().PlainFolder;
    SetPathSeparator(d.targetFolder);
    if (!win::Drives::changeFolder(paths::WorkFolder)) {
        win::fs::remove(d.workCopy);
        return stop(DecryptionStep::WorkFolderNotEntered);
    }
    // A tool that cannot start has been reported by its launcher; we go on as after a
    // failed run, and the search afterwards then finds nothing.
    run(toolcall::decrypt(d.workCopy));
    removeToolLeftovers();
    keepWorkFilesPrivate();
    return stop(DecryptionStep::ToolRan);
}

DecryptionOutcome findPlainFile(Decryption &d)
{
    // With the copy still there, the search for B.* could take the .pgp file for the plain one.
    if (const win::Status removed = win::fs::remove(d.workCopy); !removed)
        return stop(DecryptionStep::CopyNotRemoved, removed.error);
    // A target folder that cannot be entered is reported by the copy out.
    win::Drives::changeFolder(d.targetFolder);

    const QString base = trimSpaces(QStringView(d.name).left(d.name.size() - 4));
    win::fs::SearchOptions anything;
    anything.folders = true;
    // B.* is one pattern: a ';' of the name would split it into a list that finds nothing.
    // It stands for itself as '?' (the work folder holds only the tool's output by now).
    const QString pattern = QString(base).replace(u';', u'?') + QStringLiteral(".*");
    win::Status read;
    QStringList found = win::fs::search(paths::WorkPrefix + pattern, anything, &read);
    // A tool's temporary file is never the plain file, even one that could not be removed.
    found.removeIf([](const QString &name) { return win::isToolTemporaryName(name); });
    if (found.isEmpty()) {
        // The tool names the plain file as the sender's message says, which need not be the
        // .pgp file's own name (carta.pgp renamed outro.pgp). Emptied before the run and rid
        // of the copy, the work folder now holds only what the tool wrote: a lone file there
        // is the plain file.
        QStringList all = win::fs::search(paths::WorkAllFiles,
                                          {.files = true, .folders = true, .includeHidden = true}, &read);
        all.removeIf([](const QString &name) { return win::isToolTemporaryName(name); });
        if (all.size() == 1 && win::fs::exists(paths::WorkPrefix + all.first(), win::fs::Kind::File))
            found = all;
    }
    // A folder not read is not a folder without a plain file: the key is not to blame.
    if (!read)
        return stop(DecryptionStep::WorkFolderNotRead, read.error);
    d.plainName = found.isEmpty() ? QString() : trimSpaces(found.first());
    return stop(d.plainName.isEmpty() ? DecryptionStep::NothingDecrypted : DecryptionStep::Decrypted);
}

win::Status copyPlainFileOut(const QString &plainName, const QString &target)
{
    // The copy replaces the target only once it is complete, so a failure leaves the old
    // file as it was; the plain file stays in the work folder for another try.
    return win::fs::copy(paths::WorkTakeOut + plainName, target);
}

} // namespace tav
