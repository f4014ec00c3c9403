// A message-box double: records every box (text, style, title) and answers from a queue.
// A box that arrives when the queue is empty was expected by nobody: it is recorded as
// unexpected, answered No, and fails the test that checks `unexpected()`. An answer still
// queued at the end was scripted for a box that never came: the window tests fail on that too
// (windowtest.h).
#pragma once

#include "platform/widgets/messages.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavtest {

struct Box
{
    QString text;
    int style = 0;
    QString title;
};

class ScriptedMessages : public win::MessageService
{
public:
    ScriptedMessages();           // installs itself
    ~ScriptedMessages() override; // puts the real boxes back

    void expect(int answer, int count = 1);
    void expectOk(int count = 1) { expect(win::IdOk, count); }
    void expectYes() { expect(win::IdYes); }
    void expectNo() { expect(win::IdNo); }

    int show(const QString &text, int style, const QString &title) override;

    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    const QList<Box> &unexpected() const { return m_unexpected; }
    int pending() const { return int(m_answers.size()); }
    // Forgets the boxes shown so far, so that the next check sees only what follows; the
    // answers still queued and the unexpected boxes stay for the final check.
    void forgetShown();

private:
    QList<int> m_answers;
    QList<Box> m_boxes;
    QList<Box> m_unexpected;
};

} // namespace tavtest
