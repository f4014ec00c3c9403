/*
 * Builds the main menu's controls in two stages and routes their signals to the key and encryption
 * handlers. The constructor makes the five buttons visible from the start; the selection panel's
 * controls and List1 wait until all() is first called. Work that needs those late controls is
 * registered through whenHiddenMade and runs once they exist. connectEncryptionControls uses both
 * routes: the visible buttons are connected at once, the rest by such a step.
 */
#include "encrypt/menucontrols.h"

#include "encrypt/fileencryption.h"
#include "encrypt/mainkey.h"
#include "platform/paths/drives.h"

namespace tav {

// The start folder and drive are read here, though Dir1 and Drive1 are made much later, so both
// lists open where things stood at construction and not at first use.
EncryptionControls::EncryptionControls(QWidget *form1)
    : m_form1(form1), m_startFolder(win::DirList::startFolder()), m_startDrive(win::Drives::currentDrive())
{
    MainMenuControls &c = m_controls;
    // The layout in the window's own order.
    c.Command6 =
        new win::CommandButton(QStringLiteral("Command6"), QStringLiteral("Troca chave DESTINO"), form1);
    win::setTwipsGeometry(c.Command6, 480, 2040, 2052, 372);
    c.Command5 =
        new win::CommandButton(QStringLiteral("Command5"), QStringLiteral("Troca  chave  ASSINAR "), form1);
    win::setTwipsGeometry(c.Command5, 480, 1440, 2052, 372);
    c.Command4 =
        new win::CommandButton(QStringLiteral("Command4"), QStringLiteral("Ver chaves PRINCIPAIS "), form1);
    win::setTwipsGeometry(c.Command4, 480, 840, 2055, 375);
    c.Command3 = new win::CommandButton(QStringLiteral("Command3"), QStringLiteral("Criptografar"), form1);
    win::setTwipsGeometry(c.Command3, 3000, 4920, 2052, 492);
    c.Command1 = new win::CommandButton(
        QStringLiteral("Command1"),
        QStringLiteral("  Seleciona  Arquivo para                     Criptografar"), form1);
    win::setTwipsGeometry(c.Command1, 3000, 4320, 2052, 492);
}

// The first call pays for creating the hidden controls; a handler such as
// MainKeySelection::list1() can therefore use any pointer without a null check.
const MainMenuControls &EncryptionControls::all()
{
    if (!m_hiddenMade)
        makeHidden();
    return m_controls;
}

// A step registered before the controls exist waits for makeHidden; one registered afterwards runs
// immediately.
void EncryptionControls::whenHiddenMade(std::function<void(const MainMenuControls &)> step)
{
    // Must come before the move below, which leaves step without a usable target.
    if (m_hiddenMade)
        step(m_controls);
    m_whenMade.push_back(std::move(step));
}

void EncryptionControls::makeHidden()
{
    // Set before anything is made: a step that calls all() then gets these controls instead of
    // starting a second set.
    m_hiddenMade = true;
    MainMenuControls &c = m_controls;
    QWidget *form1 = m_form1;
    // In the layout's order, which is also the order in which they lie over one another.
    // Hidden explicitly, so that showing Form1 leaves them so.
    c.Command2 = new win::CommandButton(QStringLiteral("Command2"), QStringLiteral("FECHA"), form1);
    win::setTwipsGeometry(c.Command2, 3000, 3840, 2052, 372);
    c.Command2->hide();

    c.File1 = new win::FileList(QStringLiteral("File1"), form1);
    win::setTwipsGeometry(c.File1, 3000, 1200, 2052, 2544);
    // The layout's pattern matches no plain document: the list stays empty until Dir1 first
    // changes folder.
    c.File1->setPattern(QStringLiteral("\"cnh*.*\""));
    c.File1->hide();
    c.Dir1 = new win::DirList(QStringLiteral("Dir1"), form1, m_startFolder);
    win::setTwipsGeometry(c.Dir1, 5280, 1200, 2052, 2184);
    c.Dir1->hide();
    c.Drive1 = new win::DriveList(QStringLiteral("Drive1"), form1, m_startDrive);
    win::setTwipsGeometry(c.Drive1, 5280, 3480, 2052, 288);
    c.Drive1->hide();
    c.Label2 = new win::Label(QStringLiteral("Label2"), QStringLiteral("Selecione para Criptografar"), form1,
                              win::Border::Single, Qt::AlignHCenter);
    win::setTwipsGeometry(c.Label2, 4080, 840, 2292, 252);
    win::setForeColor(c.Label2, win::Blue);
    c.Label2->hide();
    win::labelFor(c.Label2, c.File1);

    // Made last so that it lies over the panel's lists: the main-keys view may be asked for
    // while the panel is open.
    c.List1 = new win::ListBox(QStringLiteral("List1"), form1, true);
    c.List1->setAccessibleName(QStringLiteral("Chaves"));
    // Spans 840 to 2040 from the top, so it covers Label2 and the upper part of File1 and Dir1,
    // which begin at 1200.
    win::setTwipsGeometry(c.List1, 2880, 840, 4452, 1200);
    c.List1->hide();

    // Runs last, when every pointer in c is set, in order of registration. A step must not call
    // whenHiddenMade, which would add to the list being walked.
    for (const auto &step : m_whenMade)
        step(c);
}

void connectEncryptionControls(EncryptionControls &controls, MainKeySelection &keys,
                               FileEncryption &encryption)
{
    // Calling all() here would create the hidden controls during wiring and defeat their late
    // creation.
    const MainMenuControls &buttons = controls.made();
    QObject::connect(buttons.Command1, &QPushButton::clicked, buttons.Command1,
                     [&encryption] { encryption.Command1Click(); });
    QObject::connect(buttons.Command3, &QPushButton::clicked, buttons.Command3,
                     [&encryption] { encryption.Command3Click(); });
    QObject::connect(buttons.Command4, &QPushButton::clicked, buttons.Command4,
                     [&keys] { keys.Command4Click(); });
    QObject::connect(buttons.Command5, &QPushButton::clicked, buttons.Command5,
                     [&keys] { keys.Command5Click(); });
    QObject::connect(buttons.Command6, &QPushButton::clicked, buttons.Command6,
                     [&keys] { keys.Command6Click(); });
    // The step is stored with references to keys and encryption, so both must still be alive when
    // the hidden controls are first needed, and for as long as those can emit signals.
    controls.whenHiddenMade([&keys, &encryption](const MainMenuControls &c) {
        QObject::connect(c.Command2, &QPushButton::clicked, c.Command2,
                         [&encryption] { encryption.Command2Click(); });
        QObject::connect(c.List1, &win::ListBox::dblClick, c.List1,
                         [&keys](const QString &entry) { keys.List1DblClick(entry); });
        encryption.wirePanel(c);
    });
}

} // namespace tav
