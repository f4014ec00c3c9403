#include "app/launch.h"

#include "app/installer.h"
#include "platform/process/process.h"
#include "platform/widgets/classicfont.h"

#include <QApplication>

namespace tav {

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("TAVELIN"));
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    // Form1 ends the run itself ("FIM" or its close box); the other windows only hide.
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows are laid out in twips for the classic 8-point dialog font; the desktop's
    // font, even at 8 points, is too wide for several of their captions.
    win::useClassicFont();
    // The tool's terminal grows with the windows on a scaled screen.
    win::setTerminalScale(win::screenScale());
}

std::unique_ptr<InstanceLock> startProgram()
{
    // The font first: the boxes that may come before the main menu (the program is open
    // already, the lock cannot be made) are the program's boxes too.
    prepareApplication();
    return lockPrefix();
}

std::unique_ptr<Form1> openMainMenu()
{
    prepareApplication();

    installPrefix(defaultInstallSources());
    // A link that cannot be made costs only the shortcut; the README says where the files are.
    makeHomeFolder(defaultHomeLink());
    return std::make_unique<Form1>();
}

} // namespace tav
