// The files GnuPG reads and writes: a source opened and checked by us, a descriptor GPGME has it
// write into, and whether the input is worth compressing.
#pragma once

#include <gpgme++/data.h>

#include <QByteArray>
#include <QString>

namespace pgpcmd {

// A file GnuPG reads, opened and checked by us.
struct FileSource
{
    int fd = -1;

    FileSource() = default;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;
    ~FileSource();
};

// Opens hostPath (a regular file only) into src, with its size.
bool openSource(const QString &hostPath, FileSource &src, qint64 *size, QString *error);
// GPGME data writing into fd.
GpgME::Data sinkData(int fd);
// Deflate a few samples of the file: input that does not shrink is stored as it is.
bool sourceWorthCompressing(int fd, qint64 size);

} // namespace pgpcmd
