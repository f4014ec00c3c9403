// The public keyring as a disk may leave it (cut short, zero-filled, anything): the framing
// check reads no byte outside the file, and GnuPG's diagnostics are read the same way.
#include "pgp/files/keyring.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> damage = pgpcmd::keyringDamage(bytes);
    if (damage && damage->isEmpty())
        std::abort();
    // A whole keyring stays whole with another whole keyring after it.
    if (!damage && !bytes.isEmpty()) {
        const QByteArray twice = bytes.toByteArray() + bytes.toByteArray();
        if (pgpcmd::keyringDamage(twice))
            std::abort();
    }
    pgpcmd::keyringWriteFailure(bytes);
    return 0;
}
