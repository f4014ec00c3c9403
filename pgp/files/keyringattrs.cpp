#include "pgp/files/keyringattrs.h"

#include "platform/paths/winfs.h"

namespace pgpcmd {

void KeyringAttributes::remember(const QString &home)
{
    kept_.clear();
    for (const char *name : {"pubring.pgp", "secring.pgp"}) {
        const QString ring = home + u'/' + QLatin1String(name);
        // A keyring this command brings into being (the first key made or added) is hidden
        // as the program's start-up would have hidden it: it must not wait for the next start
        // to leave the program's file lists.
        kept_.append({ring, win::fs::hostAttributes(ring).value_or(win::fs::Hidden)});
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
