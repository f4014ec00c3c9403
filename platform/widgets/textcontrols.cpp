#include "platform/widgets/controls.h"

#include "platform/widgets/classicfont.h"

#include <QApplication>

namespace win {

// ---- Label

Label::Label(const QString &name, const QString &caption, QWidget *parent, Border border,
             Qt::Alignment alignment)
    : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    setText(caption);
    // A classic label wraps its caption at word breaks within its own width.
    setWordWrap(true);
    setAlignment(alignment | ((alignment & Qt::AlignVertical_Mask) ? Qt::Alignment() : Qt::AlignTop));
    // The caption starts right inside the border, as on the classic form: the toolkit's own
    // indent for a framed label would take the room of a character and of a line's descent.
    setIndent(0);
    setMargin(0);
    if (border == Border::Single) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void Label::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fitCaption();
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaption();
}

void Label::fitCaption()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const QFont window = parentWidget() ? parentWidget()->font() : QApplication::font(this);
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QFont wanted = fittingFont(window, text(), contentsRect(), flags);
    // The window's own font is inherited, so that a later change of it reaches the label.
    setFont(wanted == window ? QFont() : wanted);
    m_fitting = false;
}

// ---- TextBox

TextBox::TextBox(const QString &name, QWidget *parent, int maxLength) : QLineEdit(parent)
{
    setObjectName(name);
    if (maxLength > 0)
        setMaxLength(maxLength);
}

} // namespace win
