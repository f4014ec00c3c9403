/*
 * Opens the files GnuPG reads, wraps an output descriptor as GPGME data and samples an input to
 * judge whether it compresses. A FileSource closes its descriptor when destroyed, also after
 * openSource failed past the open, while sinkData leaves closing fd to its caller.
 */
#include "pgp/gnupg/gpgmedata.h"

#include "pgp/files/inputs.h"
#include "pgp/gnupg/gpgmehandles.h"
#include "pgp/gnupg/home.h"
#include "pgp/rules/sampling.h"
#include "pgp/terminal/terminaltext.h"

#include <gpgme.h>

#include <QList>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

// An export comes to us through a pipe GPGME feeds; bigger chunks mean fewer trips through its
// loop.
constexpr const char *kIoBufferSize = "1048576";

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
    // The size comes from the open descriptor, so it belongs to the file that will be read even if
    // the path is replaced meanwhile.
    if (::fstat(src.fd, &st) != 0) {
        *error = QStringLiteral("não foi possível abrir %1").arg(shownPath(hostPath));
        return false;
    }
    *size = st.st_size;
    return true;
}

GpgME::Data sinkData(int fd)
{
    gpgme_data_t made = nullptr;
    if (gpgme_data_new_from_fd(&made, fd) != 0)
        return GpgME::Data::null;
    // Owns the handle until release() passes it to GpgME::Data.
    GpgmeData dh(made);
    gpgme_data_set_flag(dh.get(), "io-buffer-size", kIoBufferSize);
    return GpgME::Data(dh.release());
}

bool sourceWorthCompressing(int fd, qint64 size)
{
    constexpr qint64 window = 64 * 1024;
    QList<QByteArray> samples;
    for (qint64 at : sampleOffsets(size, window, 8)) {
        QByteArray chunk(int(std::min(window, size - at)), Qt::Uninitialized);
        // pread leaves the file offset alone, so a later reader of fd still starts where it would
        // have.
        const ssize_t n = ::pread(fd, chunk.data(), size_t(chunk.size()), at);
        if (n <= 0)
            break;
        chunk.truncate(n);
        samples << chunk;
    }
    return worthCompressing(samples);
}

} // namespace pgpcmd
