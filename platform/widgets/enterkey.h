// Enter, on the main keys or the keypad: the lists take it as a double click on the chosen
// entry.
#pragma once

#include <QKeyEvent>

namespace win {

inline bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace win
