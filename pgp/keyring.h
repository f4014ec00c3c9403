// The public keyring looked over before GnuPG reads it. gpg lists a keyring it cannot parse
// as one with fewer keys (or none) and GPGME reports success, so a file cut short or
// overwritten with zeros would pass for an empty keyring and the listing would look valid.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace pgpcmd {

// What is wrong with the packet framing of a keyring's bytes (OpenPGP packets, one after the
// other, the first a key), or nullopt when every packet is whole. Empty bytes are a new,
// empty keyring.
std::optional<QString> keyringDamage(QByteArrayView bytes);

// The keyring hostPath (missing is fine: GnuPG makes it); false with a message naming it
// (as shown) when it is damaged or is not a regular file.
bool checkKeyring(const QString &hostPath, const QString &shown, QString *error);

// Why GnuPG could not write the keyring during an import, from its diagnostics (its own
// stderr lines): the reason it gave, or empty when it reported no such failure. GnuPG then
// reports nothing imported and nothing considered, which alone reads as a file without keys.
QString keyringWriteFailure(QByteArrayView diagnostics);

} // namespace pgpcmd
