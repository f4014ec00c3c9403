// Text in the Windows ANSI code page (CP1252), the encoding of every text file the program
// and its tool read or write. The conversion is exact both ways for all 256 byte values.
#pragma once

#include <QByteArray>
#include <QString>

namespace win {

// Bytes to text: every byte maps to one character. The five bytes CP1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value, as
// Windows does, so that any byte sequence survives a round trip.
QString fromCp1252(QByteArrayView bytes);

// Text to bytes: a character CP1252 cannot hold becomes '?'.
QByteArray toCp1252(QStringView text);

// True when every character of text has a CP1252 byte.
bool fitsCp1252(QStringView text);

} // namespace win
