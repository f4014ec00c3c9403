// TAVELIN: the installation of the prefix, then the main menu, whose Load is the start-up.
#include "app/form1.h"
#include "app/installer.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVELIN"));
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    // Form1 ends the run itself ("FIM" or its close box); the other windows only hide.
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows are laid out in twips for the classic 8-point dialog font; a bigger desktop
    // font would not fit their captions into the buttons.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    tav::installPrefix(tav::defaultInstallSources());
    tav::Form1 menu;
    menu.show();
    return QApplication::exec();
}
