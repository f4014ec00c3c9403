// Screenshots of the windows in the states that show their longest captions, taken from the
// X server under Xvfb (real windows, the program's font): the main menu with its selection
// panel open and with help on, the help window, Form3's folder panel, Form2's rename mode, a
// message box with a long path and the encryption's question with its long title. Then it starts
// the tool's terminal window (the real xterm, a passphrase prompt in it, for a few seconds) for
// the caller to photograph: run with QT_SCALE_FACTOR=2 it shows all of them on a scaled screen.
//   QT_QPA_PLATFORM=xcb captions_shots FOLDER
#include "app/form1.h"
#include "decrypt/form2.h"
#include "help/form5.h"
#include "help/onlinehelp.h"
#include "keys/form3.h"
#include "platform/paths/winfs.h"
#include "platform/process/process.h"
#include "platform/widgets/classicfont.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QApplication>
#include <QImageWriter>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cerrno>
#include <cstdio>

namespace {

bool shoot(QWidget *window, const QString &file)
{
    window->show();
    window->raise();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    QTest::qWait(300);
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    QImageWriter writer(file, "png");
    const bool saved = writer.write(shot.toImage());
    if (!saved)
        std::printf("%s\n", qPrintable(writer.errorString()));
    std::printf("%s %s\n", saved ? "saved" : "NOT saved", qPrintable(file));
    return saved;
}

// Whether window `upper` lies above `lower` on the X server: xwininfo lists the root's
// children from the top down.
bool stackedAbove(const QWidget *upper, const QWidget *lower)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    if (!tree.waitForFinished(10'000))
        return false;
    const QString listing = QString::fromLocal8Bit(tree.readAllStandardOutput());
    const auto at = [&listing](const QWidget *w) {
        return listing.indexOf(QStringLiteral("0x%1 ").arg(w->winId(), 0, 16));
    };
    return at(upper) >= 0 && at(lower) >= 0 && at(upper) < at(lower);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    win::useClassicFont();
    tavtest::TempPrefix prefix(true);
    prefix.installFakePgp();
    prefix.useFakeTerminal();
    prefix.write(tav::paths::HelpFile, "*selecrip* Escolha o documento a criptografar.*fim*\r\n");
    tavtest::ScriptedMessages boxes;
    bool ok = true;
    win::setTerminalScale(win::screenScale());
    std::printf("screen scale %g, font %s\n", win::screenScale(), qPrintable(QApplication::font().family()));
    {
        tav::Form1 menu;
        ok &= shoot(&menu, folder + QStringLiteral("main-menu.png"));
        menu.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        ok &= shoot(&menu, folder + QStringLiteral("captions-form1-panel.png"));
        menu.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        menu.Command9Click();
        menu.helponline(QStringLiteral("*selecrip*"));
        ok &= shoot(&menu, folder + QStringLiteral("captions-form1-help.png"));
        ok &= shoot(menu.onlineHelp().form5(), folder + QStringLiteral("captions-form5.png"));

        menu.Command13Click();
        auto *form3 = static_cast<tav::Form3 *>(menu.existingForm3());
        form3->Command8Click();
        form3->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("ORV"));
        form3->Command3Click();
        ok &= shoot(form3, folder + QStringLiteral("captions-form3-folder.png"));
        // Help is on and its window open; the clerk works in the key maintenance window. A
        // topic pointed at there changes the help text and leaves the help window under it.
        tav::app().HelpText = QStringLiteral("*confirmacopia* Confirma.*fim*");
        menu.helponline(QStringLiteral("*confirmacopia*"));
        QTest::qWait(500);
        const bool under = stackedAbove(form3, menu.onlineHelp().form5());
        std::printf("help window %s the window in use\n", under ? "stays under" : "came over");
        ok &= under;

        prefix.write(tav::app().CryptFolder + QStringLiteral("carta.pgp"), "cifrado");
        prefix.write(tav::app().PlainFolder + QStringLiteral("carta.doc"), "antigo");
        qputenv("FAKEPGP_PLAIN_NAME", "carta.doc");
        menu.Command12Click();
        auto *form2 = static_cast<tav::Form2 *>(menu.existingForm2());
        boxes.expectOk();
        boxes.expectNo();
        auto *files = form2->findChild<win::FileList *>(QStringLiteral("File1"));
        files->refresh();
        files->activateFile(QStringLiteral("carta.pgp"));
        ok &= form2->inRenameMode();
        ok &= shoot(form2, folder + QStringLiteral("captions-form2-rename.png"));
    }
    // A message with a long path and the system's reason.
    const std::unique_ptr<QMessageBox> box = win::makeMessageBox(
        QStringLiteral("Não foi possível copiar C:\\TAVELIN\\TRAB\\relatorio.doc para C:\\Documentos do "
                       "escritorio\\Correspondencia recebida\\relatorio.doc (") +
            win::systemReason(ENOSPC) +
            QStringLiteral("). O arquivo decriptografado continua em c:\\tavelin\\trab."),
        win::MbOk, QString());
    ok &= shoot(box.get(), folder + QStringLiteral("captions-message.png"));
    const std::unique_ptr<QMessageBox> question = win::makeMessageBox(
        QStringLiteral("carta.doc - \"Escritorio Andrade <andrade@a.com.br>\" ---> \"João "
                       "Brandão <joao@b.com.br>\""),
        win::MbYesNo, QStringLiteral("Arquivo - chave origem ---> chave destino"));
    ok &= shoot(question.get(), folder + QStringLiteral("captions-question.png"));

    // The tool's window, as the encryption opens it: the caller photographs the xterm and
    // closes it.
    qunsetenv("TAVELIN_TERMINAL");
    win::ProcessRequest terminal;
    terminal.program = QStringLiteral("/bin/sh");
    terminal.arguments = {
        QStringLiteral("-c"),
        QStringLiteral("printf 'pgp -es carta.doc\\n\\nDigite a senha da chave de assinar: '; "
                       "sleep 60")};
    terminal.mode = win::WindowMode::Normal;
    const win::ProcessResult started = win::launchProcess(terminal);
    if (!started.started)
        std::printf("terminal: %s\n", qPrintable(started.error));
    ok &= started.started;
    return ok && boxes.unexpected().isEmpty() ? 0 : 1;
}
