// The key commands: the listings (-kv, -kvs), a new key pair (-kg), the export (-kxa), adding
// keys (-ka) and removing one (-kr). Each returns the command's exit status.
#pragma once

#include "pgp/rules/options.h"

namespace pgpcmd {

int listKeysCommand(const Options &o, bool secret);
// In keygen.cpp.
int generateKey(const Options &o);
int exportArmored(const Options &o);
int addKeys(const Options &o);
int removeKey(const Options &o);

} // namespace pgpcmd
