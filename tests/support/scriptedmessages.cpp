/*
 * Stands in for the message service from construction to destruction: a box shown is recorded
 * first, then takes the oldest queued answer.
 */
#include "tests/support/scriptedmessages.h"

namespace tavtest {

ScriptedMessages::ScriptedMessages()
{
    win::setMessageService(this);
}

ScriptedMessages::~ScriptedMessages()
{
    win::setMessageService(nullptr);
}

void ScriptedMessages::expect(int answer, int count)
{
    for (int i = 0; i < count; ++i)
        m_answers.append(answer);
}

int ScriptedMessages::show(const QString &text, int style, const QString &title)
{
    const Box box{text, style, title};
    m_boxes.append(box);
    if (m_answers.isEmpty()) {
        m_unexpected.append(box);
        // The low four bits of style hold the button set: a yes/no box gets No, another gets Ok,
        // so the caller goes on.
        return (style & 0x0F) == win::MbYesNo ? win::IdNo : win::IdOk;
    }
    return m_answers.takeFirst();
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const Box &b : m_boxes)
        out.append(b.text);
    return out;
}

void ScriptedMessages::forgetShown()
{
    m_boxes.clear();
}

} // namespace tavtest
