// The floating help window: the topic of the button under the pointer, and the terms of use.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

namespace win {
class CommandButton;
class Label;
} // namespace win

namespace tav {

// A multi-line text box that takes at most `limit` typed characters; the program itself may
// put in any text.
class LimitedTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    LimitedTextBox(const QString &name, QWidget *parent, int limit);
    void setWholeText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int room() const;
    int m_limit;
};

class Form5 : public QWidget
{
    Q_OBJECT
public:
    explicit Form5(QWidget *parent = nullptr);

    void Command1Click(); // "Licença de uso"
    QString text() const;
    void setText(const QString &text);

private:
    win::CommandButton *Command1;
    win::Label *Label1;
    LimitedTextBox *Text1;
};

} // namespace tav
