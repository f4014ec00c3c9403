// The colours the windows are painted in: the entries of the classic sixteen-colour palette
// they use, and how a window and a control take a colour. A window's colours are its own: on
// the classic forms a control kept the colours of its kind, whatever the form was painted.
#pragma once

#include <QColor>

class QWidget;

namespace win {

inline const QColor Teal(0, 128, 128);
inline const QColor Cyan(0, 255, 255);
inline const QColor Blue(0, 0, 255);
inline const QColor DarkBlue(0, 0, 192);
inline const QColor Green(0, 192, 0);
inline const QColor DarkYellow(192, 192, 0);
inline const QColor LightYellow(255, 255, 192);

// The face of a window or control (its background, and the face of a list or button).
void setBackColor(QWidget *widget, const QColor &color);
// The text of a window or control; a disabled one keeps its grey.
void setForeColor(QWidget *widget, const QColor &color);

// Every control on window (its direct children, those made so far) keeps the colours it set
// itself and takes the colours of its kind for the rest, so that none comes from the window.
// A window calls it once its controls are made, and again when it makes more later.
void keepControlsOwnColours(QWidget *window);

} // namespace win
