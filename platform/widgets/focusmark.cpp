/*
 * Draws a two-coloured focus mark, and puts it on list entries in place of the style's own focus
 * frame.
 */
#include "platform/widgets/focusmark.h"

#include <QAbstractItemView>
#include <QPainter>

namespace win {

void drawFocusMark(QPainter *painter, const QRect &rect)
{
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::white, 1));
    painter->drawRect(rect);
    // One pixel on, one off: the solid white line drawn before shows through the gaps.
    QPen dots(Qt::black, 1, Qt::CustomDashLine);
    dots.setDashPattern({1, 1});
    painter->setPen(dots);
    painter->drawRect(rect);
    painter->restore();
}

void FocusMarkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    const bool focused = plain.state & QStyle::State_HasFocus;
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    // The delegate's parent must be the view itself; with another parent no entry gets the mark.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    // A one-pixel outline reaches one pixel beyond the given size, so an entry of 100 by 20 is
    // marked with 99 by 19.
    if (focused && view && view->hasFocus())
        drawFocusMark(painter, option.rect.adjusted(0, 0, -1, -1));
}

} // namespace win
