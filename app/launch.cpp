#include "app/launch.h"

#include "app/installer.h"

#include <QApplication>
#include <QFont>

namespace tav {

std::unique_ptr<Form1> openMainMenu()
{
    QApplication::setApplicationName(QStringLiteral("TAVELIN"));
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    // Form1 ends the run itself ("FIM" or its close box); the other windows only hide.
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows are laid out in twips for the classic 8-point dialog font; a bigger desktop
    // font would not fit their captions into the buttons.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    installPrefix(defaultInstallSources());
    // A link that cannot be made costs only the shortcut; the README says where the files are.
    linkInstallFolder(defaultHomeLink());
    return std::make_unique<Form1>();
}

} // namespace tav
