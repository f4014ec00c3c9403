// The data GnuPG reads and writes through GPGME: a file fed to it with its progress counted,
// a descriptor it writes into, and whether the input is worth compressing.
#pragma once

#include "pgp/console.h"

#include <gpgme++/data.h>

#include <QByteArray>
#include <QString>

namespace pgpcmd {

// A file read by GnuPG, counted for the progress bar.
struct FileSource
{
    int fd = -1;
    qint64 done = 0;
    bool widened = false;
    console::ProgressBar *bar = nullptr;

    FileSource() = default;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;
    ~FileSource();
};

// Opens hostPath (a regular file only) into src, with its size.
bool openSource(const QString &hostPath, FileSource &src, qint64 *size, QString *error);
// GPGME data reading src from its start, counted on src.bar; storedName is the name a message
// keeps (empty: none).
GpgME::Data sourceData(FileSource &src, qint64 size, const QByteArray &storedName);
// GPGME data writing into fd.
GpgME::Data sinkData(int fd);
// Deflate a few samples of the file: input that does not shrink is stored as it is.
bool sourceWorthCompressing(int fd, qint64 size);

} // namespace pgpcmd
