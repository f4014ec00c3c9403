// The GnuPG home: $PGPPATH with its classic public keyring, made ready, shown as the user
// knows it, and named to GnuPG for every context and every gpg started directly.
#pragma once

#include <QString>

#include <optional>

namespace pgpcmd {

// The home folder: $PGPPATH (a Windows path through the drive map, or a host path), else
// c:\tavelin. Created when missing, with a gpg.conf that makes pubring.pgp a plain OpenPGP
// keyring. nullopt, with the reason, when it cannot be used.
std::optional<QString> prepareHome(QString *error);

// The home as the user knows it (the Windows path when a drive holds it).
QString shownPath(const QString &hostPath);

// Points GnuPG at home, for GPGME's contexts and for any gpg started directly. Starts nothing.
void useHome(const QString &home);

} // namespace pgpcmd
