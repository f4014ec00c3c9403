// The pgp command: one function per option, each returning the exit status (0 on success,
// non-zero on any failure or refusal).
#pragma once

#include <QStringList>

namespace pgpcmd {

// args excludes the program name.
int run(const QStringList &args);

} // namespace pgpcmd
