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

// A bidirectional control: a mark, embedding, override or isolate (U+061C, U+200E-200F,
// U+202A-202E, U+2066-2069). Inside a name it draws the rest reversed ("rlo[exe.jpg" for a
// program), so a name that comes from outside loses them.
bool isBidiControl(QChar c);

// True for a bare file name that can only land in the folder it is written to: not empty,
// none of the forbidden characters (so no folder part), not "." or "..", no trailing dot or
// space (Windows would silently drop them and write another name than the one given), and at
// most 255 bytes in UTF-8 (the longest name the host's file systems take).
bool isValidFileName(QStringView name);

// Spaces removed at both ends (the classic Trim: spaces only, not tabs nor no-break spaces).
QString trimSpaces(QStringView text);

} // namespace win
