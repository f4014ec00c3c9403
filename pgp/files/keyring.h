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

// Why GnuPG could not write the keyring, from its diagnostics (its own stderr lines): the
// reason it gave (the common system errors in Portuguese), or empty when it reported no such
// failure. An import then reports nothing imported and nothing considered, which alone reads
// as a file without keys; a removal reports success.
QString keyringWriteFailure(QByteArrayView diagnostics);

// Why GnuPG could not read the keyring, from its diagnostics: the reason it gave, or empty when
// it reported no such failure. gpg lists what it read and no more, and a listing it could not
// read at all reads as an empty keyring: only its stderr tells.
QString keyringReadFailure(QByteArrayView diagnostics);

// A system error as GnuPG words it ("No space left on device"), in Portuguese when it is one
// a clerk meets; otherwise as it is.
QString systemTextInPortuguese(const QByteArray &text);

// GnuPG replaces the keyring by renaming it to NAME~ and its new file NAME.tmp to NAME. When
// the second rename fails, or gpg is killed between the two, the keyring is gone: the next gpg
// makes a new empty one, which lists no keys and, at the next write, is renamed over the NAME~
// that still holds them. A failed write also leaves NAME.tmp behind. After a failed write,
// and before any command reads the keyring, a missing keyring is put back from NAME~ and the
// leftover NAME.tmp goes, unless a gpg holds the keyring's lock (it is writing them now).
// True when the keyring was put back.
bool recoverKeyring(const QString &hostPath);

} // namespace pgpcmd
