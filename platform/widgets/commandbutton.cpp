#include "platform/widgets/controls.h"

#include "platform/widgets/enterkey.h"
#include "platform/widgets/focusmark.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace win {

namespace {

// A run of three or more blanks becomes one line break; shorter runs stay as written.
QString breakAtLongRuns(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u' ') {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end] == u' ')
            ++end;
        if (end - i >= 3)
            out += u'\n';
        else
            out += QStringView(text).mid(i, end - i);
        i = end;
    }
    return out;
}

} // namespace

CommandButton::CommandButton(const QString &name, const QString &caption, QWidget *parent)
    : QPushButton(parent), m_wrap(new QLabel(this))
{
    setObjectName(name);
    setMouseTracking(true);
    m_wrap->setObjectName(name + QStringLiteral("_caption"));
    m_wrap->setWordWrap(true);
    m_wrap->setAlignment(Qt::AlignCenter);
    m_wrap->setTextFormat(Qt::PlainText);
    // The label only draws; clicks, hover and MouseMove belong to the button underneath.
    m_wrap->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wrap->setFocusPolicy(Qt::NoFocus);
    setCaption(caption);
}

void CommandButton::setCaption(const QString &caption)
{
    m_caption = caption;
    // The button keeps the caption as its text (accessibility, tests, size hint), but the
    // label alone paints it, so that a long caption wraps instead of being cut.
    setText(caption);
    // Read out as shown: the runs of blanks that break a caption into lines are not words.
    setAccessibleName(caption.simplified());
    layoutCaption();
    update();
}

void CommandButton::layoutCaption()
{
    // The classic button broke a long caption at its runs of spaces, and a run long enough to
    // fill the rest of a line was how a caption asked for a line break; the blanks themselves
    // were never drawn at the end of a line. A caption that fits stays exactly as written.
    const QFontMetrics metrics(m_wrap->font());
    if (m_wrap->width() <= 0 || metrics.horizontalAdvance(m_caption) <= m_wrap->width()) {
        m_wrap->setText(m_caption);
        return;
    }
    m_wrap->setText(breakAtLongRuns(m_caption.trimmed()));
}

void CommandButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton)
        Q_EMIT mouseMoved();
}

void CommandButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        Q_EMIT mouseMoved();
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    // A button outside a dialog takes only Space from the toolkit; the classic one took Enter
    // too. Held down, Enter clicks once.
    if (isEnterKey(event) && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Within the button's frame: a one-line caption in the classic font needs the full height
    // of a 17-pixel button, as on the classic form.
    const int margin = qMax(2, style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) / 2);
    const int frame = 2;
    m_wrap->setGeometry(rect().adjusted(margin, frame, -margin, -frame));
    layoutCaption();
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    // The style's own focus frame is a faint line; the dotted mark below is the focus.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawControl(QStyle::CE_PushButton, option);
    if (hasFocus())
        drawFocusMark(&painter, rect().adjusted(4, 4, -5, -5));
}

void connectHelpTopics(QWidget *window, std::initializer_list<HelpTopic> topics,
                       const std::function<void(const QString &key)> &show)
{
    for (const HelpTopic &topic : topics) {
        auto *button =
            window->findChild<CommandButton *>(QString::fromLatin1(topic.button), Qt::FindDirectChildrenOnly);
        Q_ASSERT_X(button, "connectHelpTopics", topic.button);
        if (!button)
            continue;
        const QString key = QString::fromLatin1(topic.key);
        QObject::connect(button, &CommandButton::mouseMoved, window, [show, key] { show(key); });
    }
}

} // namespace win
