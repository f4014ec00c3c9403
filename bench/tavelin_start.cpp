// TAVELIN's start-up as the program runs it (the same openMainMenu() main() calls: the
// installation of the prefix, Form1 with its Load), shown, and ended once the main menu has
// been painted: the same ending the floor program has. The product gets no quit-when-shown
// switch for a benchmark.
#include "app/launch.h"
#include "bench/shownquit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const std::unique_ptr<tav::Form1> menu = tav::openMainMenu();
    new bench::QuitWhenPainted(menu.get());
    menu->show();
    return QApplication::exec();
}
