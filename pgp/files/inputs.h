// Opening the files the command reads (a source, a key file, the keyring) without ever
// blocking: a FIFO or a device named as input would hang open() or feed us without end, so
// only a regular file is taken, and anything else is refused with what it is.
#pragma once

#include <QString>

namespace pgpcmd {

// A read-only descriptor on a regular file (close-on-exec, blocking reads), or -1 with the
// reason in *error. shown is how the message names the file.
int openRegularFile(const QString &hostPath, const QString &shown, QString *error);

} // namespace pgpcmd
