// GPGME's errors as the user reads them.
#pragma once

#include <gpgme++/error.h>

#include <QString>

namespace pgpcmd {

// A library error as the user reads it.
QString reason(const GpgME::Error &err);
bool isBadPassphrase(const GpgME::Error &err);

} // namespace pgpcmd
