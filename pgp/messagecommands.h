// The message commands: encrypt and sign a file (-es), decrypt and verify a message (-p). Each
// returns the command's exit status.
#pragma once

#include "pgp/rules/options.h"

namespace pgpcmd {

int encryptSign(const Options &o);
int decrypt(const Options &o);

} // namespace pgpcmd
