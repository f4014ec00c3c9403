#include "platform/widgets/controls.h"

#include "platform/paths/names.h"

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

namespace {
// Where an entry keeps its name when the list shows another text for it.
constexpr int kNameRole = Qt::UserRole + 16;
} // namespace

void setEntryName(QListWidgetItem *entry, const QString &name)
{
    const QString shown = visibleText(name);
    entry->setText(shown);
    // Most names show as they are: those entries carry no second copy of the text.
    entry->setData(kNameRole, shown == name ? QVariant() : QVariant(name));
}

QString entryName(const QListWidgetItem *entry)
{
    const QVariant name = entry->data(kNameRole);
    return name.isValid() ? name.toString() : entry->text();
}

void bringToFront(QWidget *window)
{
    window->hide();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace win
