/*
 * Reads and writes the DOS attributes of host files, combining an extended attribute that holds
 * hex text with what the file system itself says. Reading goes from the Windows path to the host
 * path, stats it, parses the stored text and then lets the mode and the name override some bits.
 * Writing mirrors ReadOnly into the write bits before it stores the text. The files are the only
 * state, so each call looks at the disk again.
 */
#include "platform/paths/winfs.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfsinternal.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace win {
namespace fs {

namespace {

int readDosAttrib(const QByteArray &host)
{
    char buf[32];
    const ssize_t n = ::lgetxattr(host.constData(), kAttrName, buf, sizeof buf - 1);
    // A missing attribute, an empty one and one too long for the buffer (ERANGE) all count as no
    // attributes set.
    if (n <= 0)
        return 0;
    return parseDosAttrib(QByteArrayView(buf, n));
}

int hostAttributesOf(const QByteArray &host, const char *name, const struct stat &st)
{
    int attrs = readDosAttrib(host);
    // The mode decides these two bits, whatever the stored text says, so a chmod made by another
    // program shows at once. A folder without write permission is not reported as ReadOnly.
    attrs &= ~(ReadOnly | Directory);
    if (S_ISDIR(st.st_mode))
        attrs |= Directory;
    if (!(st.st_mode & S_IWUSR) && !S_ISDIR(st.st_mode))
        attrs |= ReadOnly;
    if (name[0] == '.')
        attrs |= Hidden;
    return attrs;
}

const char *baseName(const QByteArray &host)
{
    const char *slash = std::strrchr(host.constData(), '/');
    return slash ? slash + 1 : host.constData();
}

} // namespace

int parseDosAttrib(QByteArrayView text)
{
    // The prefix is optional: "0x21" starts at index 2 and gives 2, then 2 * 16 + 1 = 33. Text
    // without a leading hex digit gives 0.
    qsizetype at = text.startsWith("0x") || text.startsWith("0X") ? 2 : 0;
    unsigned value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        // Only the low 16 bits are kept, so long text cannot overflow: "0x12345" ends as 0x2345.
        value = ((value << 4) | unsigned(digit)) & 0xFFFFu;
    }
    return int(value);
}

std::optional<int> hostAttributes(const QString &hostPath)
{
    const QByteArray h = enc(hostPath);
    struct stat st;
    if (::stat(h.constData(), &st) != 0)
        return std::nullopt;
    return hostAttributesOf(h, baseName(h), st);
}

std::optional<int> attributes(const QString &winPath)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return std::nullopt;
    return hostAttributes(host);
}

Status setAttributes(const QString &winPath, int attrs)
{
    const QString host = toHost(winPath);
    if (host.isEmpty())
        return Status::failure(QStringLiteral("unidade inexistente"));
    return setHostAttributes(host, attrs);
}

Status setHostAttributes(const QString &hostPath, int attrs)
{
    const QByteArray h = enc(hostPath);
    struct stat st;
    if (::stat(h.constData(), &st) != 0)
        return Status::fromErrno(errno);
    attrs &= (ReadOnly | Hidden | System | Archive);
    // Write bits first: a read-only file is still ours to mark, and the mirror must hold
    // even where the file system keeps no extended attributes.
    if (!S_ISDIR(st.st_mode)) {
        mode_t mode = st.st_mode & 07777;
        // Setting ReadOnly takes write permission from everyone, but clearing it returns it to the
        // owner alone: 0664 becomes 0444, then 0644.
        if (attrs & ReadOnly)
            mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
        else
            mode |= S_IWUSR;
        if (mode != (st.st_mode & 07777) && ::chmod(h.constData(), mode) != 0)
            return Status::fromErrno(errno);
    }
    // What the file already holds is not written again: every write moves its change time,
    // and the keyrings, hidden at each start, are what pgp's kept listing is checked against.
    const QByteArray text = "0x" + QByteArray::number(attrs, 16);
    char held[32];
    const ssize_t n = ::lgetxattr(h.constData(), kAttrName, held, sizeof held);
    // A failed look-up gives -1, which cannot equal the length of the text, so it leads on to the
    // write.
    if (n == text.size() && QByteArrayView(held, n) == text)
        return {};
    if (::lsetxattr(h.constData(), kAttrName, text.constData(), size_t(text.size()), 0) != 0)
        return Status::failure(QStringLiteral("atributos não suportados neste disco: ") +
                               QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

} // namespace fs
} // namespace win
