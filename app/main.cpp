// TAVELIN: the installation of the prefix, then the main menu, whose Load is the start-up.
#include "app/instancelock.h"
#include "app/launch.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Taken before the installation: a second program must not touch the prefix at all.
    const std::unique_ptr<tav::InstanceLock> lock = tav::startProgram();
    if (!lock)
        return 1;
    const std::unique_ptr<tav::Form1> menu = tav::openMainMenu();
    menu->show();
    return QApplication::exec();
}
