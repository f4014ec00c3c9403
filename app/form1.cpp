#include "app/form1.h"

#include "app/startup.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"

#include "decrypt/form2.h"
#include "encrypt/fileencryption.h"
#include "encrypt/mainkey.h"
#include "help/form5.h"
#include "help/onlinehelp.h"
#include "keys/form3.h"
#include "viewer/form4.h"

#include <QApplication>
#include <QCloseEvent>

namespace tav {
namespace {

win::CommandButton *button(const char *name, const QString &caption, QWidget *parent, int left, int top,
                           int width, int height)
{
    auto *b = new win::CommandButton(QString::fromLatin1(name), caption, parent);
    win::setTwipsGeometry(b, left, top, width, height);
    return b;
}

// The keyboard order of the layout, Drive1 first; the labels take no focus.
const char *const FocusOrder[] = {"Drive1",    "Dir1",     "File1",    "Command1", "Command2",  "Command3",
                                  "Command4",  "List1",    "Command5", "Command6", "Command10", "Command12",
                                  "Command13", "Command7", "Command8", "Command9", "Command11"};

// The two labels: blue text on the label's own face, a single-line border, centred.
void styleTitleLabel(QWidget *label)
{
    win::setForeColor(label, win::Blue);
    label->setAutoFillBackground(true);
}

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ORV & VALTERA - TELA 01"));
    win::setTwipsGeometry(this, 192, 1416, 7512, 5424);
    win::setBackColor(this, win::Teal);
    win::setForeColor(this, win::Cyan);
    createControls();
    setFocusOrder();
    connectHelpTopics();
    Load();
}

Form1::~Form1()
{
    // The other windows are top-level and belong to no parent: they end with the main menu.
    delete m_form2.data();
    delete m_form3.data();
    delete m_form4.data();
    delete m_help->form5();
}

void Form1::createControls()
{
    // In the order of the window's layout table; hidden controls are hidden explicitly.
    Command11 = button("Command11", QStringLiteral("Desativa Help"), this, 120, 360, 1212, 252);
    Command11->hide();
    Command9 = button("Command9", QStringLiteral("Ativa Help"), this, 120, 120, 1212, 252);
    Command8 = button("Command8", QStringLiteral("Ver/Deleta arquivos"), this, 480, 3840, 2052, 372);
    Command7 = button("Command7", QStringLiteral("Enviar pela internet"), this, 5280, 4920, 2052, 492);
    Command13 = button("Command13", QStringLiteral("Supervisor"), this, 480, 3240, 2055, 375);
    Command12 = button("Command12", QStringLiteral("Decriptografar"), this, 480, 2640, 2055, 375);
    Command10 = button("Command10", QStringLiteral("FIM"), this, 480, 4920, 2052, 492);
    Label1 = new win::Label(QStringLiteral("Label1"), QStringLiteral("MENU PRINCIPAL"), this,
                            win::Border::Single, Qt::AlignHCenter);
    win::setTwipsGeometry(Label1, 2880, 240, 3612, 252);

    m_controls = std::make_unique<EncryptionControls>(this);
    m_keys = std::make_unique<MainKeySelection>(*m_controls);
    m_encryption = std::make_unique<FileEncryption>(*m_controls);
    connectEncryptionControls(*m_controls, *m_keys, *m_encryption);

    // The teal and cyan are the window's own: its controls keep the colours of their kind.
    win::keepControlsOwnColours(this);
    styleTitleLabel(Label1);
    // The controls made at their first use take their colours and their place in the
    // keyboard order then.
    m_controls->whenHiddenMade([this](const MainMenuControls &c) {
        win::keepControlsOwnColours(this);
        styleTitleLabel(c.Label2);
        applyTabOrder();
    });

    m_help = std::make_unique<OnlineHelp>();

    connect(Command7, &QPushButton::clicked, this, &Form1::Command7Click);
    connect(Command8, &QPushButton::clicked, this, &Form1::Command8Click);
    connect(Command9, &QPushButton::clicked, this, &Form1::Command9Click);
    connect(Command10, &QPushButton::clicked, this, &Form1::Command10Click);
    connect(Command11, &QPushButton::clicked, this, &Form1::Command11Click);
    connect(Command12, &QPushButton::clicked, this, &Form1::Command12Click);
    connect(Command13, &QPushButton::clicked, this, &Form1::Command13Click);
}

// Of the controls made so far: run again when those hidden at start are made.
void Form1::applyTabOrder()
{
    QWidget *previous = nullptr;
    for (const char *name : FocusOrder) {
        auto *w = findChild<QWidget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void Form1::setFocusOrder()
{
    applyTabOrder();
    // The first visible control of that order holds the focus when the window first shows.
    for (const char *name : FocusOrder) {
        auto *w = findChild<QWidget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (w && !w->isHidden()) {
            w->setFocus();
            break;
        }
    }
}

void Form1::connectHelpTopics()
{
    win::connectHelpTopics(this,
                           {
                               {"Command4", "*verchaves*"},
                               {"Command5", "*chaveassinar*"},
                               {"Command6", "*verdestino*"},
                               {"Command12", "*decriptografar*"},
                               {"Command13", "*supervisor*"},
                               {"Command8", "*verarquivos*"},
                               {"Command1", "*selecrip*"},
                               {"Command3", "*criptografa*"},
                               {"Command7", "*enviar*"},
                               {"Command11", "*lihelp*"},
                           },
                           [this](const QString &key) { helponline(key); });
}

void Form1::Load()
{
    runStartup();
}

void Form1::Command7Click()
{
    win::msgBox(QStringLiteral("Botão desativado. Futura implementação. "), OkStyle);
}

void Form1::Command8Click()
{
    form4()->openFromMenu();
}

void Form1::Command9Click()
{
    // The two switches trade places before the help window comes up.
    Command11->show();
    Command9->hide();
    m_help->Command9Click();
}

void Form1::Command10Click()
{
    // Nothing to save or ask; a tool the program did not wait for runs on in its own window.
    m_ending = true;
    QCoreApplication::quit();
}

void Form1::Command11Click()
{
    Command9->show();
    Command11->hide();
    m_help->Command11Click();
}

void Form1::Command12Click()
{
    form2()->openFromMenu();
}

void Form1::Command13Click()
{
    win::bringToFront(form3());
}

void Form1::helponline(const QString &Xvar)
{
    m_help->helponline(Xvar);
}

QWidget *Form1::existingForm2() const
{
    return m_form2.data();
}

QWidget *Form1::existingForm3() const
{
    return m_form3.data();
}

QWidget *Form1::existingForm4() const
{
    return m_form4.data();
}

void Form1::hideForm2()
{
    form2()->hide();
}

Form2 *Form1::form2()
{
    if (!m_form2)
        m_form2 = new Form2();
    return static_cast<Form2 *>(m_form2.data());
}

Form3 *Form1::form3()
{
    if (!m_form3) {
        auto *window = new Form3();
        connect(window, &Form3::helpRequested, this, &Form1::helponline);
        connect(window, &Form3::hideForm2Requested, this, &Form1::hideForm2);
        m_form3 = window;
    }
    return static_cast<Form3 *>(m_form3.data());
}

Form4 *Form1::form4()
{
    if (!m_form4) {
        auto *window = new Form4();
        connect(window, &Form4::helpRequested, this, &Form1::helponline);
        m_form4 = window;
    }
    return static_cast<Form4 *>(m_form4.data());
}

void Form1::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_ending)
        return;
    m_ending = true;
    // Queued: the close may come from the application's own shutdown, which must not be
    // entered a second time from here.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace tav
