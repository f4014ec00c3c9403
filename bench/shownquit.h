// Ends a start-up benchmark's program once its window has been painted for the first time:
// that is the moment a user sees it. Both start-up programs use the same ending, so it weighs
// the same on both sides of the ratio.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace bench {

class QuitWhenPainted : public QObject
{
public:
    explicit QuitWhenPainted(QWidget *window) : QObject(window)
    {
        window->installEventFilter(this);
        // A window that never shows (a message box waiting before it, say) must not hang the
        // benchmark: give up loudly.
        QTimer::singleShot(30000, this, [] {
            std::fprintf(stderr, "the window was not shown within 30 s\n");
            QCoreApplication::exit(3);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace bench
