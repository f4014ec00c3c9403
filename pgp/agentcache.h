// Whether gpg-agent already holds a key's passphrase. -es asks for the passphrase before the
// data by signing a probe first; when the agent holds it there is nothing to ask, and the
// probe would cost a whole signature (the agent derives the key again for each one, a fixed
// fraction of a second that a small file's whole encryption costs).
#pragma once

#include <gpgme++/key.h>

#include <QString>

namespace pgpcmd {

// True only when the agent of home says it holds the passphrase of every subkey that may sign
// for key; false when it does not, when it is not running, or when anything is unclear.
bool signingPassphraseCached(const QString &home, const GpgME::Key &key);

// The agent's answer to KEYINFO for one keygrip: whether its passphrase is cached. Separate
// for the tests.
bool keyInfoSaysCached(const QByteArray &answer, const QByteArray &keygrip);

} // namespace pgpcmd
