// The file name -p writes under. A message carries a name chosen by whoever made it, so it is
// reduced to a bare name that can only land in the current folder.
#pragma once

#include <QByteArray>
#include <QString>

namespace pgpcmd {

// The name stored in a message, as text. GPGME hands it over as GnuPG's status line has it,
// percent-escaped ("Relat%C3%B3rio%20final.xls"); the bytes are UTF-8 when valid, else CP1252
// (what the classic tool on Windows stored).
QString storedNameText(const QByteArray &escaped);

// The stored name reduced to a bare name: the part after the last '/' or '\', bidirectional
// controls and trailing dots and spaces dropped (Windows drops the latter too). Empty when
// nothing safe is left: no name, "." or "..", a control character, a character Windows forbids
// in names (<>:"|?*), over 255 bytes, GnuPG's "_CONSOLE" marker, or the form of our own
// temporary files (".pgp-tmp-...").
QString bareName(const QString &stored);

// The name -p writes: the bare stored name, else the name of the message file (a Windows or
// host path) without its extension, else "saida".
QString outputName(const QString &stored, const QString &messagePath);

// The host path of a path argument: a Windows path with a drive letter (or from the root of
// the current drive) goes through the drive map; a path beginning with '/' is a host path;
// any other path is relative to our current folder, as in the terminal that runs us.
// Empty when the drive is unknown.
QString hostPathOf(const QString &argument, const QString &currentFolder);

} // namespace pgpcmd
