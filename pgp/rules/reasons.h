// GnuPG's reasons as a clerk reads them: the common ones in Portuguese, in the words of the
// work being done ("No data" while decrypting means the file is no encrypted message).
#pragma once

#include <gpgme++/error.h>

#include <QString>

namespace pgpcmd {

enum class Doing
{
    Anything,
    Decrypting,
    AddingKeys,
};

// The reason in Portuguese; a reason the table lacks stays as GnuPG gave it.
QString reasonText(const GpgME::Error &err, Doing doing = Doing::Anything);

} // namespace pgpcmd
