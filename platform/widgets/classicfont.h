// The classic 8-point dialog font the windows were laid out for, and the narrower form a
// label falls back to when a caption would otherwise be cut.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace win {

// Makes the application font the classic 8-point dialog font: the bitmap "MS Sans Serif"
// replica Debian ships in fonts-wine, else an installed font of that family or "Tahoma",
// else the desktop's own family at 8 points. Returns the family in use. Call once the
// QApplication exists.
QString useClassicFont();

// The font to draw text in box with the given flags (alignment, Qt::TextWordWrap): font
// itself when the text fits, else a horizontally condensed scalable face, at most about a
// fifth narrower; font again when even that does not fit.
QFont fittingFont(const QFont &font, const QString &text, const QRect &box, int flags);

} // namespace win
