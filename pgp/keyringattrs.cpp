#include "pgp/keyringattrs.h"

#include "platform/paths/winfs.h"

namespace pgpcmd {

void KeyringAttributes::remember(const QString &home)
{
    kept_.clear();
    for (const char *name : {"pubring.pgp", "secring.pgp"}) {
        const QString ring = home + u'/' + QLatin1String(name);
        if (const std::optional<int> attrs = win::fs::hostAttributes(ring))
            kept_.append({ring, *attrs});
    }
}

KeyringAttributes::~KeyringAttributes()
{
    for (const auto &[ring, attrs] : std::as_const(kept_)) {
        // A keyring removed meanwhile stays removed; one that kept its marks is left alone.
        const std::optional<int> now = win::fs::hostAttributes(ring);
        if (now && *now != attrs)
            win::fs::setHostAttributes(ring, attrs);
    }
}

} // namespace pgpcmd
