// The pgp command run: its arguments parsed, and the row of the command table that does the
// work called, on a quiet terminal when it asks anything. Returns the exit status (0 on
// success, non-zero on any failure or refusal).
#pragma once

#include <QStringList>

namespace pgpcmd {

// args excludes the program name.
int run(const QStringList &args);

} // namespace pgpcmd
