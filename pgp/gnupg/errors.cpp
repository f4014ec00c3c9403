/*
 * Words GPGME errors through reasonText and tells a wrong passphrase by error code alone.
 */
#include "pgp/gnupg/errors.h"

#include "pgp/rules/reasons.h"

#include <gpgme.h>

namespace pgpcmd {

QString reason(const GpgME::Error &err)
{
    return reasonText(err);
}

bool isBadPassphrase(const GpgME::Error &err)
{
    return err.code() == GPG_ERR_BAD_PASSPHRASE;
}

} // namespace pgpcmd
