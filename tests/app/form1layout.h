// The main menu's layout as the window's table gives it, one line a control, and its keyboard
// order: shared by the tests of the window and of its controls made at first use.
#pragma once

#include "tests/support/controls.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace form1test {

struct Row
{
    const char *name;
    QString caption;
    int left, top, width, height;
    bool visible;
};

// The layout of the window, one line a control.
inline QList<Row> layout()
{
    QList<Row> rows{
        {"Command11", QStringLiteral("Desativa Help"), 120, 360, 1212, 252, false},
        {"Command9", QStringLiteral("Ativa Help"), 120, 120, 1212, 252, true},
        {"Command8", QStringLiteral("Ver/Deleta arquivos"), 480, 3840, 2052, 372, true},
        {"Command7", QStringLiteral("Enviar pela internet"), 5280, 4920, 2052, 492, true},
        {"Command13", QStringLiteral("Supervisor"), 480, 3240, 2055, 375, true},
        {"Command12", QStringLiteral("Decriptografar"), 480, 2640, 2055, 375, true},
        {"Command10", QStringLiteral("FIM"), 480, 4920, 2052, 492, true},
        {"Label1", QStringLiteral("MENU PRINCIPAL"), 2880, 240, 3612, 252, true},
    };
    rows += QList<Row>{
        {"Command6", QStringLiteral("Troca chave DESTINO"), 480, 2040, 2052, 372, true},
        {"Command5", QStringLiteral("Troca  chave  ASSINAR "), 480, 1440, 2052, 372, true},
        {"List1", QString(), 2880, 840, 4452, 1200, false},
        {"Command4", QStringLiteral("Ver chaves PRINCIPAIS "), 480, 840, 2055, 375, true},
        {"Command3", QStringLiteral("Criptografar"), 3000, 4920, 2052, 492, true},
        {"Command2", QStringLiteral("FECHA"), 3000, 3840, 2052, 372, false},
        {"Command1", QStringLiteral("  Seleciona  Arquivo para                     Criptografar"), 3000, 4320,
         2052, 492, true},
        {"File1", QString(), 3000, 1200, 2052, 2544, false},
        {"Dir1", QString(), 5280, 1200, 2052, 2184, false},
        {"Drive1", QString(), 5280, 3480, 2052, 288, false},
        {"Label2", QStringLiteral("Selecione para Criptografar"), 4080, 840, 2292, 252, false},
    };
    return rows;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return tavtest::pixels(QRect(left, top, width, height));
}

// The keyboard order of every control that takes the focus, Drive1 first.
inline QStringList focusOrder()
{
    return QStringList{QStringLiteral("Drive1"),    QStringLiteral("Dir1"),      QStringLiteral("File1"),
                       QStringLiteral("Command1"),  QStringLiteral("Command2"),  QStringLiteral("Command3"),
                       QStringLiteral("Command4"),  QStringLiteral("List1"),     QStringLiteral("Command5"),
                       QStringLiteral("Command6"),  QStringLiteral("Command10"), QStringLiteral("Command12"),
                       QStringLiteral("Command13"), QStringLiteral("Command7"),  QStringLiteral("Command8"),
                       QStringLiteral("Command9"),  QStringLiteral("Command11")};
}

} // namespace form1test
