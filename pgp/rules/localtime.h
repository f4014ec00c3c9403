// The time zone the tool shows times in. The program hands the tool TZ=-3, a DOS habit: a bare
// offset from UTC in hours. The C library reads a value without a zone name as UTC, so every
// time came out three hours off in Brazil.
#pragma once

#include <QByteArray>

namespace pgpcmd {

// The POSIX form of a bare offset ("-3" is "<-03>3", three hours behind UTC; "+5:30" is
// "<+0530>-5:30"); empty for anything else, which the C library reads as it is.
QByteArray posixTimeZone(const QByteArray &tz);

// Puts the POSIX form of a bare offset in TZ for the rest of the run.
void adoptDosTimeZone();

} // namespace pgpcmd
