// The home's gpg.conf points GnuPG at pubring.pgp and away from its own keyrings; but gpg passes
// over a gpg.conf it cannot open without a word, and then lists, adds and makes keys in a keybox
// of its own (pubring.kbx) that no classic tool reads: a listing shows no keys, an added key
// lands where nothing finds it, and both are reported as done. A command first reads gpg.conf
// itself, so that a file it cannot read stops it with the reason; and since a single gpg run can
// still miss the file, the keyrings gpg falls back to are noted before any run and looked at
// after the command: a change to them means some run worked on the wrong keyring.
#pragma once

#include <QString>

namespace pgpcmd {

// Reads the host folder home's gpg.conf through: false with the reason in *error when it is there
// and cannot be read. When it turns GnuPG's own keyrings off (no-default-keyring) and names
// none of them, notes those keyrings as they are, once per process.
bool readConfigAndNoteFallbacks(const QString &home, QString *error);

// Whether a fallback keyring noted has been made or changed since; one that was made is removed,
// being only what a run that missed gpg.conf left there. False when none was noted.
bool fallbackKeyringsUsed();

// What the clerk is told when fallbackKeyringsUsed().
QString fallbackKeyringReason();

} // namespace pgpcmd
