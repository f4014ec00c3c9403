#include "pgp/gpgmedata.h"

#include "pgp/gnupg.h"
#include "pgp/gpgmehandles.h"
#include "pgp/inputs.h"
#include "pgp/sampling.h"
#include "pgp/terminaltext.h"

#include <gpgme.h>

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

// GnuPG reads and writes through pipes that GPGME feeds; bigger chunks mean fewer trips
// through its loop, which is what keeps us level with a plain gpg run on big files.
constexpr const char *kIoBufferSize = "1048576";

// GPGME relays every byte between gpg and us through pipes of 64 KiB. On a busy machine each
// refill waits for the scheduler, and that waiting, not the copying, made a big file cost us
// far more than a plain gpg run. Pipes of 1 MiB cut the hand-overs sixteenfold. GPGME does not
// show us its pipes, so once an operation has made them we widen every pipe we hold.
void widenPipes()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat st;
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir) || ::fstat(int(fd), &st) != 0 ||
            !S_ISFIFO(st.st_mode))
            continue;
        ::fcntl(int(fd), F_SETPIPE_SZ, 1 << 20);
    }
    ::closedir(dir);
}

gpgme_ssize_t sourceRead(void *handle, void *buffer, size_t size)
{
    auto *src = static_cast<FileSource *>(handle);
    if (!src->widened) {
        src->widened = true;
        widenPipes();
    }
    ssize_t n;
    do {
        n = ::read(src->fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        src->done += n;
        if (src->bar)
            src->bar->update(src->done);
    }
    return n;
}

gpgme_off_t sourceSeek(void *handle, gpgme_off_t offset, int whence)
{
    auto *src = static_cast<FileSource *>(handle);
    const off_t at = ::lseek(src->fd, offset, whence);
    if (at >= 0)
        src->done = at;
    return at;
}

gpgme_data_cbs kSourceCallbacks = {sourceRead, nullptr, sourceSeek, nullptr};

} // namespace

FileSource::~FileSource()
{
    if (fd >= 0)
        ::close(fd);
}

bool openSource(const QString &hostPath, FileSource &src, qint64 *size, QString *error)
{
    src.fd = openRegularFile(hostPath, terminalSafe(shownPath(hostPath)), error);
    struct stat st;
    if (src.fd < 0)
        return false;
    // On failure here the descriptor stays in src, whose destructor closes it; size is left unset.
    if (::fstat(src.fd, &st) != 0) {
        *error = QStringLiteral("não foi possível abrir %1").arg(shownPath(hostPath));
        return false;
    }
    *size = st.st_size;
    return true;
}

GpgME::Data sourceData(FileSource &src, qint64 size, const QByteArray &storedName)
{
    ::lseek(src.fd, 0, SEEK_SET);
    src.done = 0;
    src.widened = false;
    gpgme_data_t made = nullptr;
    if (gpgme_data_new_from_cbs(&made, &kSourceCallbacks, &src) != 0)
        return GpgME::Data::null;
    GpgmeData dh(made);
    gpgme_data_set_flag(dh.get(), "io-buffer-size", kIoBufferSize);
    gpgme_data_set_flag(dh.get(), "size-hint", QByteArray::number(size).constData());
    if (!storedName.isEmpty())
        gpgme_data_set_file_name(dh.get(), storedName.constData());
    return GpgME::Data(dh.release());
}

GpgME::Data sinkData(int fd)
{
    gpgme_data_t made = nullptr;
    if (gpgme_data_new_from_fd(&made, fd) != 0)
        return GpgME::Data::null;
    GpgmeData dh(made);
    gpgme_data_set_flag(dh.get(), "io-buffer-size", kIoBufferSize);
    // Ownership of the handle passes to the returned object; fd itself stays the caller's to
    // close, after the last write.
    return GpgME::Data(dh.release());
}

bool sourceWorthCompressing(int fd, qint64 size)
{
    constexpr qint64 window = 64 * 1024;
    QList<QByteArray> samples;
    for (qint64 at : sampleOffsets(size, window, 8)) {
        // The last chunk stops at the file's end: offset 65536 of 100000 bytes gives 34464.
        QByteArray chunk(int(std::min(window, size - at)), Qt::Uninitialized);
        // pread leaves the descriptor's offset alone, so a later reader still starts where it
        // would have.
        const ssize_t n = ::pread(fd, chunk.data(), size_t(chunk.size()), at);
        if (n <= 0)
            break;
        // A short read must not leave uninitialized bytes in the sample.
        chunk.truncate(n);
        samples << chunk;
    }
    return worthCompressing(samples);
}

} // namespace pgpcmd
