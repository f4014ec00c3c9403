// TAVELIN: the installation of the prefix, then the main menu, whose Load is the start-up.
#include "app/form1.h"
#include "app/installer.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVELIN"));
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    // Form1 ends the run itself ("FIM" or its close box); the other windows only hide.
    QApplication::setQuitOnLastWindowClosed(false);

    tav::installPrefix(tav::defaultInstallSources());
    tav::Form1 menu;
    menu.show();
    return QApplication::exec();
}
