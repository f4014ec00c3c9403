// The commands, one function each in a file of its own, returning the command's exit status:
// the listings (-kv, -kvs, listkeys.cpp), encrypt and sign (-es, encryptsign.cpp), decrypt
// (-p, decrypt.cpp), a new key pair (-kg, keygen.cpp), the export (-kxa, exportkey.cpp),
// adding keys (-ka, addkeys.cpp) and removing one (-kr, removekey.cpp). table.cpp names them.
#pragma once

#include "pgp/rules/options.h"

namespace pgpcmd {

int listKeysCommand(const Options &o, bool secret);
int encryptSign(const Options &o);
int decrypt(const Options &o);
int generateKey(const Options &o);
int exportArmored(const Options &o);
int addKeys(const Options &o);
int removeKey(const Options &o);

} // namespace pgpcmd
