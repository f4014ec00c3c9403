// The classic 8-point dialog font the windows were laid out for, and the narrower form a
// label falls back to when a caption would otherwise be cut.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace win {

// Makes the application font the classic 8-point dialog font: the bitmap "MS Sans Serif"
// replica Debian ships in fonts-wine, else an installed font of that family or "Tahoma",
// else the desktop's own family at 8 points. On a scaled screen (a scale factor, a high
// dpi) only a scalable face will do: "Tahoma" from fonts-wine, else the desktop's own.
// Returns the family in use. Call once the QApplication exists.
QString useClassicFont();

// Device pixels to a pixel of the classic 96-dpi screen: 1, 1.25, 1.5, 2...
double screenScale();

// The family useClassicFont() takes at this scale; empty when none of the classic ones is
// there at scale 1 (the desktop's own stays).
QString classicFamily(double scale);

// The font to draw text in box with the given flags (alignment, Qt::TextWordWrap): font
// itself when the text fits, else a horizontally condensed scalable face, at most about a
// fifth narrower; font again when even that does not fit.
QFont fittingFont(const QFont &font, const QString &text, const QRect &box, int flags);

} // namespace win
