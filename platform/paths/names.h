// The rules for a bare file name and for the text around one, shared by the program and the
// pgp command so that both take and refuse the same names.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace win {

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

// Spaces removed at both ends (the classic Trim: spaces only, not tabs nor no-break spaces).
QString trimSpaces(QStringView text);

} // namespace win
