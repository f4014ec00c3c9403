#include "help/onlinehelp.h"

#include "help/form5.h"
#include "help/helptopic.h"
#include "state/appstate.h"

namespace tav {

OnlineHelp::OnlineHelp(QObject *parent) : QObject(parent) {}

Form5 *OnlineHelp::form5() const
{
    return m_form5.data();
}

Form5 *OnlineHelp::showForm5()
{
    if (!m_form5)
        m_form5 = new Form5;
    // An open help window takes the new topic where it stands: raised over the window in use,
    // it would catch the click meant for the button the pointer is on its way to.
    if (!m_form5->isVisible())
        m_form5->show();
    return m_form5;
}

void OnlineHelp::helponline(const QString &Xvar)
{
    if (Xvar == LastHelpKey || !HelpOn)
        return;
    const QString &text = app().HelpText;
    if (m_folded.size() != text.size())
        m_folded = text.toLower();
    ++m_lookups;
    const auto topic = helpTopic(text, m_folded, Xvar);
    showForm5()->setText(topic ? *topic : missingTopicText(Xvar));
    LastHelpKey = Xvar;
}

void OnlineHelp::Command9Click()
{
    HelpOn = true;
    // Asked for by its own button: the help window comes up over the others.
    showForm5()->raise();
}

void OnlineHelp::Command11Click()
{
    HelpOn = false;
    if (m_form5)
        m_form5->hide();
}

} // namespace tav
