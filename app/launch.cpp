#include "app/launch.h"

#include "app/installer.h"
#include "platform/widgets/classicfont.h"

#include <QApplication>

namespace tav {

std::unique_ptr<Form1> openMainMenu()
{
    QApplication::setApplicationName(QStringLiteral("TAVELIN"));
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    // Form1 ends the run itself ("FIM" or its close box); the other windows only hide.
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows are laid out in twips for the classic 8-point dialog font; the desktop's
    // font, even at 8 points, is too wide for several of their captions.
    win::useClassicFont();

    installPrefix(defaultInstallSources());
    // A link that cannot be made costs only the shortcut; the README says where the files are.
    linkInstallFolder(defaultHomeLink());
    return std::make_unique<Form1>();
}

} // namespace tav
