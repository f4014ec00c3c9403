// The classic focus mark, drawn by the controls themselves: the toolkit's own focus frame is a
// faint line that changes colour, hard to see on the windows' teal and yellow.
#pragma once

#include <QStyledItemDelegate>

class QPainter;

namespace win {

// A dotted rectangle of dark dots on a light line: one of the two stands out on every face a
// control may have (grey, white, teal, yellow).
void drawFocusMark(QPainter *painter, const QRect &rect);

// Draws each entry of a list as the style does, then the focus mark round the entry with the
// focus while the list has it.
class FocusMarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

} // namespace win
