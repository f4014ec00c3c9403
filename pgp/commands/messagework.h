// What -es and -p share: the data passed through GnuPG into the file beside the target, again
// after a wrong passphrase, and the questions before a file is replaced.
#pragma once

#include "pgp/files/beside.h"
#include "pgp/gnupg/passphrasetries.h"
#include "pgp/gnupg/session.h"
#include "pgp/terminal/console.h"

#include <gpgme++/error.h>

#include <QString>

#include <functional>

namespace pgpcmd {

// Whether two paths name one file (the same device and inode).
bool sameFile(const QString &a, const QString &b);

// Why -es or -p wrote nothing, after an operation that asked for a passphrase; failed tells
// any other failure.
int nothingWritten(PassphraseOutcome outcome, const QString &failed);

// One pass of the data through GnuPG: from the file read, at its start, into the file written,
// shown on bar.
using DataPass = std::function<GpgME::Error(int input, int output, console::ProgressBar &bar)>;

// The data phase of -es and -p: pass runs from the start of the input into an emptied out,
// shown on the progress bar, and again after a wrong passphrase. 0, or the exit status after
// saying why nothing was written; failed words an error other than the passphrase.
int passData(OpenedInput &in, BesideFile &out, const DataPass &pass,
             const std::function<QString(const GpgME::Error &)> &failed);

// Ask before replacing a file, unless the caller already has the user's word (+force); a
// folder in the way is never replaced.
bool mayWrite(const QString &hostPath, const QString &shown, QString *error, bool force = false);

} // namespace pgpcmd
