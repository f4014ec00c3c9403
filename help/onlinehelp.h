// The on-line help switch and the topic shown for the button under the pointer. The main
// menu owns one instance; every button with a topic reaches helponline through it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace tav {

class Form5;

class OnlineHelp : public QObject
{
    Q_OBJECT
public:
    explicit OnlineHelp(QObject *parent = nullptr);

    bool HelpOn = false; // "Ativa Help" turns it on, "Desativa Help" off
    QString LastHelpKey; // the key shown last; never cleared

    // Pointer movement over a button with topic key Xvar. The same key as last time costs
    // nothing: MouseMove arrives for every small movement.
    void helponline(const QString &Xvar);
    // "Ativa Help" and "Desativa Help": help on with its window shown, or off with it hidden.
    // The main menu trades its two switches' places itself.
    void Command9Click();
    void Command11Click();

    Form5 *form5() const;
    // How many look-ups in the help text have been made (a repeated key makes none).
    int lookups() const { return m_lookups; }

private:
    Form5 *showForm5();
    QPointer<Form5> m_form5;
    QString m_folded; // the help text in lower case, made once
    int m_lookups = 0;
};

} // namespace tav
