// The floor of the start-up benchmark: the least a Qt Widgets program does to show a window,
// one empty window, shown and then quit once painted. With "--text" the window holds one
// line of text: the same floor with the font set-up every window with a caption pays.
#include "bench/shownquit.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(640, 480);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        new QLabel(QStringLiteral("TAVELIN"), &window);
    new bench::QuitWhenPainted(&window);
    window.show();
    return QApplication::exec();
}
