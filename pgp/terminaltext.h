// Text from outside (file names, user IDs, GnuPG's reasons) made harmless for a terminal: a
// name may carry escape sequences that retitle or repaint the terminal, or bidirectional
// controls that show the rest of the line reversed. Each such character is replaced by a
// visible form, "<1B>" or "<U+202E>": angle brackets cannot be part of a Windows file name,
// so the form never reads as a real one.
#pragma once

#include <QString>
#include <QStringView>

namespace pgpcmd {

// Every C0 control (line ends too), DEL, every C1 control, the bidirectional marks, embeddings,
// overrides and isolates (U+061C, U+200E-200F, U+202A-202E, U+2066-2069), the line and paragraph
// separators, and a surrogate without its pair, each replaced; all else as it is
// (win::visibleText, which the program's lists use too).
QString terminalSafe(QStringView text);

} // namespace pgpcmd
