#include "platform/widgets/colours.h"

#include <QApplication>
#include <QWidget>

namespace win {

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

void keepControlsOwnColours(QWidget *window)
{
    for (QWidget *control : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // A widget's palette marks the colours it was given itself (a label's blue text):
        // those stay, and every other one is taken from the control's kind.
        QPalette own = control->palette().resolve(QApplication::palette(control));
        // Each colour set on the control itself, so that none is ever inherited.
        for (int g = 0; g < QPalette::NColorGroups; ++g) {
            for (int r = 0; r < QPalette::NColorRoles; ++r) {
                const auto group = QPalette::ColorGroup(g);
                const auto role = QPalette::ColorRole(r);
                if (role != QPalette::NoRole)
                    own.setColor(group, role, own.color(group, role));
            }
        }
        control->setPalette(own);
    }
}

} // namespace win
