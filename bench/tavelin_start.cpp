// TAVELIN's start-up as app/main.cpp runs it (the installation of the prefix, Form1 with its
// Load, the window shown), ending once the main menu has been painted. The product has no
// quit-when-shown switch, and gets none for a benchmark: this program is its main() with the
// same ending the floor program has.
#include "app/form1.h"
#include "app/installer.h"
#include "bench/shownquit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVELIN"));
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    QApplication::setQuitOnLastWindowClosed(false);

    tav::installPrefix(tav::defaultInstallSources());
    tav::Form1 menu;
    new bench::QuitWhenPainted(&menu);
    menu.show();
    return QApplication::exec();
}
