/*
 * Reads regular files into memory up to a byte limit and splits them into lines. Line reading
 * rests on the whole-file read, which rests on the prefix read, and that one opens the file
 * through the shared regular-file check. The prefix read cuts a longer file and flags it, while
 * the whole-file read turns the same flag into a failure. A null status is accepted by these
 * reads.
 */
#include "platform/paths/winfs.h"

#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfsinternal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace fs {

namespace {

Status regularOrWhy(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return Status::fromErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return Status::failure(QStringLiteral("não é um arquivo comum"));
    return {};
}

} // namespace

// On success the caller owns the descriptor and must close it, and st describes the file actually
// opened, not the one the path named at the first check. On failure nothing stays open and status
// holds the reason.
int openRegular(const QByteArray &host, struct stat *st, Status *status)
{
    if (::stat(host.constData(), st) != 0) {
        *status = Status::fromErrno(errno);
        return -1;
    }
    if (*status = regularOrWhy(*st); !*status)
        return -1;
    const int fd = ::open(host.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *status = Status::fromErrno(errno);
        return -1;
    }
    *status = ::fstat(fd, st) != 0 ? Status::fromErrno(errno) : regularOrWhy(*st);
    if (!*status) {
        ::close(fd);
        return -1;
    }
    // Regular files ignore the flag, but the reads below are plain blocking reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Status readableFile(const QString &winPath)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    Status status;
    struct stat st;
    const int fd = openRegular(enc(host), &st, &status);
    if (fd >= 0)
        ::close(fd);
    return status;
}

std::optional<QByteArray> readBytes(const QString &winPath, Status *status, qint64 maxBytes)
{
    Status local;
    Status &st = status ? *status : local;
    bool over = false;
    auto bytes = readPrefix(winPath, maxBytes, &st, &over);
    // The limit itself is allowed: with maxBytes 10, a file of 10 bytes is returned and one of 11
    // is refused.
    if (bytes && over) {
        st = Status::failure(QStringLiteral("arquivo grande demais: mais de %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> readPrefix(const QString &winPath, qint64 maxBytes, Status *status, bool *more)
{
    Status local;
    Status &st = status ? *status : local;
    if (more)
        *more = false;
    const QString host = toHost(winPath);
    if (host.isEmpty()) {
        st = Status::failure(QStringLiteral("unidade inexistente"));
        return std::nullopt;
    }
    struct stat info;
    const int fd = openRegular(enc(host), &info, &st);
    if (fd < 0)
        return std::nullopt;
    // One byte past the bound tells a file that holds more from one that just fits; the
    // file's own length only sizes the buffer, as it may change while we read.
    const qint64 want = std::min<qint64>(maxBytes, std::numeric_limits<qint64>::max() - 1) + 1;
    QByteArray out;
    // A 100-byte file with a limit of 1000 gets 101 bytes: the first read can fill 100, and the
    // second has one byte of room in which to meet the end of the file.
    out.resize(qsizetype(std::min<qint64>(want, std::max<qint64>(info.st_size, 0) + 1)));
    qint64 got = 0;
    while (got < want) {
        // The buffer must grow before the next read, because a read of zero bytes would look like
        // the end of the file. A size of 1 grows to 4098, or to want if that is less.
        if (got == out.size())
            out.resize(qsizetype(std::min<qint64>(want, out.size() * 2 + 4096)));
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            st = Status::fromErrno(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        got = maxBytes;
        if (more)
            *more = true;
    }
    out.truncate(qsizetype(got));
    return out;
}

QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    // A final newline adds no empty line, but a blank line in the middle is kept: "A\r\n\r\nB"
    // gives "A", "" and "B". Empty input gives an empty list.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            lines.append(fromCp1252(QByteArrayView(bytes).sliced(start)));
            break;
        }
        qsizetype stop = end;
        // The test against start keeps an empty line from looking at the byte before it, which at
        // offset 0 does not exist.
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines.append(fromCp1252(QByteArrayView(bytes).sliced(start, stop - start)));
        start = end + 1;
    }
    return lines;
}

std::optional<QStringList> readLines(const QString &winPath, Status *status, qint64 maxBytes)
{
    auto bytes = readBytes(winPath, status, maxBytes);
    if (!bytes)
        return std::nullopt;
    return splitLines(*bytes);
}

} // namespace fs
} // namespace win
