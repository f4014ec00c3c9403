// Finding a window's controls by object name, and what a test may leave behind.
#pragma once

#include "platform/widgets/controls.h"

#include <QApplication>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tavtest {

// The control named `name` in window; a missing one ends the run with its name, rather than
// a crash somewhere later on a null pointer.
template<class T = QWidget>
T *control(const QObject *window, const QString &name,
           Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    T *found = window->findChild<T *>(name, options);
    if (!found)
        qFatal("no control %s in %s", qPrintable(name), qPrintable(window->objectName()));
    return found;
}

template<class T = QWidget>
T *control(const QObject *window, const char *name,
           Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    return control<T>(window, QString::fromLatin1(name), options);
}

// A rectangle in twips, as a window's layout table gives it, in pixels.
inline QRect pixels(const QRect &twips)
{
    return QRect(win::twips(twips.x()), win::twips(twips.y()), win::twips(twips.width()),
                 win::twips(twips.height()));
}

// The top-level windows still there ("Class objectName"), or only those on screen. A test's
// clean-up expects none: every window goes with the test that made it.
inline QStringList windowsLeft(bool onScreenOnly = false)
{
    QStringList left;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (!onScreenOnly || w->isVisible())
            left.append(QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName());
    }
    return left;
}

} // namespace tavtest
