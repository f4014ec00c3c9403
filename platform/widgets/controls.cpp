#include "platform/widgets/controls.h"

#include <QGuiApplication>
#include <QScreen>

namespace win {

namespace {

double screenDpi()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInch();
        if (dpi > 0)
            return dpi;
    }
    return 96.0;
}

} // namespace

int twips(int value)
{
    return qRound(value * screenDpi() / 1440.0);
}

void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
    if (widget->isWindow())
        keepOnScreen(widget);
}

void setBackColor(QWidget *widget, const QColor &color)
{
    QPalette pal = widget->palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        pal.setColor(role, color);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void setForeColor(QWidget *widget, const QColor &color)
{
    QPalette pal = widget->palette();
    // The disabled group keeps its grey so that a disabled control still looks disabled.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, color);
        pal.setColor(QPalette::Inactive, role, color);
    }
    widget->setPalette(pal);
}

void labelFor(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
    control->setAccessibleName(label->text().simplified());
}

void keepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    QRect frame = window->geometry();
    // A window larger than the screen keeps its top left corner on it, so that its caption
    // and first controls can be seen.
    frame.moveRight(qMin(frame.right(), room.right()));
    frame.moveBottom(qMin(frame.bottom(), room.bottom()));
    frame.moveLeft(qMax(frame.left(), room.left()));
    frame.moveTop(qMax(frame.top(), room.top()));
    if (frame.topLeft() != window->geometry().topLeft())
        window->move(frame.topLeft());
}

void bringToFront(QWidget *window)
{
    window->hide();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace win
