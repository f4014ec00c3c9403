/*
 * Builds the floating help window, whose text box shows either a topic handed in through setText
 * or the terms of use. Both replace the whole content through setWholeText, which ignores the
 * box's limit. Only the user's typing and pasting are held to it, by way of room().
 */
#include "help/form5.h"

#include "help/helptopic.h"
#include "platform/widgets/controls.h"

#include <QKeyEvent>
#include <QMimeData>

namespace tav {

LimitedTextBox::LimitedTextBox(const QString &name, QWidget *parent, int limit)
    : QPlainTextEdit(parent), m_limit(limit)
{
    setObjectName(name);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void LimitedTextBox::setWholeText(const QString &text)
{
    // The help file keeps CR LF; the box wants one line break per line.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(shown);
}

int LimitedTextBox::room() const
{
    // A selection is about to be replaced, so it counts as free: 4990 characters with 20 selected
    // leave 30 of 5000. Longer text set by the program makes the result negative.
    const int length = int(toPlainText().size()) - int(textCursor().selectedText().size());
    return m_limit - length;
}

void LimitedTextBox::keyPressEvent(QKeyEvent *event)
{
    // Backspace and the arrows carry no printable text, so they still work in a full box.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && room() <= 0)
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextBox::insertFromMimeData(const QMimeData *source)
{
    const int left = room();
    if (left <= 0 || !source->hasText())
        return;
    // A paste longer than the room is cut to its first characters, not refused.
    insertPlainText(source->text().left(left));
}

Form5::Form5(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Help on line "));
    // Closing destroys the window, so a pointer kept elsewhere must be one that clears itself,
    // such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Help follows the pointer: it must not take the focus from the window being used.
    setAttribute(Qt::WA_ShowWithoutActivating);
    win::setTwipsGeometry(this, 3960, 300, 5064, 3900);

    Command1 = new win::CommandButton(QStringLiteral("Command1"), QStringLiteral("Licença de uso"), this);
    win::setTwipsGeometry(Command1, 120, 0, 1452, 252);
    win::setBackColor(Command1, win::LightYellow);
    Label1 =
        new win::Label(QStringLiteral("Label1"),
                       QStringLiteral("Passe o CURSOR/MOUSE em cima do objeto para obter o HELP."), this);
    win::setTwipsGeometry(Label1, 120, 360, 5412, 252);
    Text1 = new LimitedTextBox(QStringLiteral("Text1"), this, 5000);
    win::setTwipsGeometry(Text1, 0, 600, 5052, 3252);
    // Needs the title set above; trimming drops its trailing space.
    Text1->setAccessibleName(windowTitle().trimmed());

    connect(Command1, &QPushButton::clicked, this, &Form5::Command1Click);
}

void Form5::Command1Click()
{
    Text1->setWholeText(licenseNotice());
}

QString Form5::text() const
{
    return Text1->toPlainText();
}

void Form5::setText(const QString &text)
{
    Text1->setWholeText(text);
}

} // namespace tav
