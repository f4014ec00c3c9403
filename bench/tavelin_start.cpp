// TAVELIN's start-up as the program runs it (the same openMainMenu() main() calls: the
// installation of the prefix, Form1 with its Load), shown, and ended once the main menu has
// been painted: the same ending the floor program has. The product gets no quit-when-shown
// switch for a benchmark.
#include "app/launch.h"
#include "bench/shownquit.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // A box during the start-up (no pgp built beside the program, say) waits for an answer
    // that never comes: end the run loudly instead of hanging the benchmark.
    QTimer::singleShot(30000, [] {
        std::fprintf(stderr, "the main menu was not shown within 30 s (a box before it?)\n");
        std::_Exit(3);
    });
    const std::unique_ptr<tav::Form1> menu = tav::openMainMenu();
    new bench::QuitWhenPainted(menu.get());
    menu->show();
    return QApplication::exec();
}
