// The rules for a bare file name and for the text around one, shared by the program and the
// pgp command so that both take and refuse the same names.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

namespace win {

// Host file names are bytes and need not be UTF-8 (a pendrive written on an older system, a
// name in Latin-1). hostName reads them as UTF-8 and keeps each byte that is no part of valid
// UTF-8 as the lone surrogate U+DC80 + (byte - 0x80); hostBytes gives the very bytes back. A
// name as the lists show it thus leads back to the same file, in the program and, through the
// tool's arguments, in the pgp command.
QString hostName(QByteArrayView bytes);
QByteArray hostBytes(QStringView name);

// A character that no Windows file name can hold: a control character (C0, DEL or C1), a
// path separator, or one of <>:"|?*.
bool forbiddenInName(QChar c);

// True for a bare file name that can only land in the folder it is written to: not empty,
// none of the forbidden characters (so no folder part), not "." or "..", no trailing dot or
// space (Windows would silently drop them and write another name than the one given), and at
// most 255 bytes in UTF-8 (the longest name the host's file systems take).
bool isValidFileName(QStringView name);

// The pgp command writes each output to a temporary file beside its place and renames it
// there only when whole; the file's name begins with this. A run killed outright leaves it
// behind, holding part of the output: such a file is never a result.
inline constexpr QStringView ToolTemporaryPrefix = u".pgp-tmp-";
inline bool isToolTemporaryName(QStringView name)
{
    return name.startsWith(ToolTemporaryPrefix);
}

// The program writes a file beside its place too (winfs.h) and renames it there when whole;
// such a file is named ".tavelin-tmp-PID-XXXXXX" after the process that writes it.
// programTemporaryPid gives that PID, or nullopt for any other name.
inline constexpr QStringView ProgramTemporaryPrefix = u".tavelin-tmp-";
std::optional<qint64> programTemporaryPid(QStringView name);

// Text from outside (a file or volume name, a key's user ID) as it may be shown: every C0
// control (line ends too), DEL, every C1 control, the bidirectional marks, embeddings,
// overrides and isolates (U+061C, U+200E-200F, U+202A-202E, U+2066-2069) and the line and
// paragraph separators made visible and inert as "<1B>" or "<U+202E>", so that no name can
// repaint a terminal or show itself reversed ("rlo[exe.jpg"). A byte that was no UTF-8 in a
// host name (see hostName) shows as "<E9>", any other lone surrogate as "<U+D800>". Angle
// brackets cannot be part of a Windows file name: the form never reads as a real one.
QString visibleText(QStringView text);

// Spaces removed at both ends (the classic Trim: spaces only, not tabs nor no-break spaces).
QString trimSpaces(QStringView text);

} // namespace win
