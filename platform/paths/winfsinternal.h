// What the file operations of winfs.h share among their source files; not for outside use.
#pragma once

#include "platform/paths/names.h"
#include "platform/paths/winfs.h"

#include <QByteArray>
#include <QFile>
#include <QString>

struct stat;

namespace win {
namespace fs {

inline constexpr char kAttrName[] = "user.DOSATTRIB";

// A host path as the bytes of the file's name: a name read from a folder comes back as the
// very bytes it was read from, UTF-8 or not.
inline QByteArray enc(const QString &host)
{
    return hostBytes(host);
}

// Opens a regular file for reading. A device is not even opened (opening one can act on it);
// O_NONBLOCK keeps the open from waiting for a writer at a FIFO put in place meanwhile, and
// whatever turns out not to be a regular file is closed again unread.
int openRegular(const QByteArray &host, struct stat *st, Status *status);

} // namespace fs
} // namespace win
