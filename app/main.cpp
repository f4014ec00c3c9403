// TAVELIN: the installation of the prefix, then the main menu, whose Load is the start-up.
#include "app/launch.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const std::unique_ptr<tav::Form1> menu = tav::openMainMenu();
    menu->show();
    return QApplication::exec();
}
