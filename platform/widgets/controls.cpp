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
    if (widget->isWindow())
        keepOnScreen(widget);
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

void labelFor(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
    control->setAccessibleName(label->text().simplified());
}

namespace {

// Moves `frame` (a window's outer rectangle) onto `room`; one larger than the room keeps its
// top left corner there, so that its caption and first controls can be seen.
QPoint onto(QRect frame, const QRect &room)
{
    frame.moveRight(qMin(frame.right(), room.right()));
    frame.moveBottom(qMin(frame.bottom(), room.bottom()));
    frame.moveLeft(qMax(frame.left(), room.left()));
    frame.moveTop(qMax(frame.top(), room.top()));
    return frame.topLeft();
}

// Once the window shows, its frame (title bar, borders) is known: the frame comes onto the
// screen too.
class OnScreenKeeper final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *window = static_cast<QWidget *>(watched);
            if (const QScreen *screen = window->screen()) {
                const QRect frame = window->frameGeometry();
                const QPoint to = onto(frame, screen->availableGeometry());
                // A window's move() places its frame.
                if (to != frame.topLeft())
                    window->move(to);
            }
        }
        return false;
    }
};

} // namespace

void keepOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen()) {
        const QPoint to = onto(window->geometry(), screen->availableGeometry());
        if (to != window->geometry().topLeft())
            window->move(to);
    }
    if (!window->findChild<OnScreenKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        window->installEventFilter(new OnScreenKeeper(window));
}

void bringToFront(QWidget *window)
{
    window->hide();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace win
