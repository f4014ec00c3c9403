// Text for a terminal. From outside (file names, user IDs, GnuPG's reasons) it is made
// harmless: a name may carry escape sequences that retitle or repaint the terminal, or
// bidirectional controls that show the rest of the line reversed. Each such character is
// replaced by a visible form, "<1B>" or "<U+202E>": angle brackets cannot be part of a Windows
// file name, so the form never reads as a real one. And every line is laid out to the
// terminal's width, so that the terminal never breaks a word or a date of ours in two.
#pragma once

#include <QString>
#include <QStringView>

namespace pgpcmd {

// Every C0 control (line ends too), DEL, every C1 control, the bidirectional marks, embeddings,
// overrides and isolates (U+061C, U+200E-200F, U+202A-202E, U+2066-2069), the line and paragraph
// separators, and a surrogate without its pair, each replaced; all else as it is
// (win::visibleText, which the program's lists use too).
QString terminalSafe(QStringView text);

// The columns text takes on a terminal: a combining mark none, a wide (East Asian) character
// two, any other character one.
int terminalColumns(QStringView text);

// Our own glue between two words that must stay on one line (a date and its time): written
// as a plain space, never broken.
inline constexpr QChar kNoBreak = QChar(0x00A0);

// text (lines apart by '\n') laid out for a terminal width columns wide: a longer line is
// broken at its spaces, each continuation indented as the line itself was; a word longer than
// a whole line is cut, after a '/' or a backslash when one lies in its second half. Spaces at the
// end of a line (a question's) do not count. width <= 0 leaves the text as it is.
QString wrapForTerminal(QStringView text, int width);

} // namespace pgpcmd
