/*
 * Clean-up in two steps: takeLeftovers copies the findings out and destroys the box double, then
 * verifyNothingLeft judges the copy.
 */
#include "tests/support/leftovers.h"

#include "tests/support/controls.h"

#include <QTest>

namespace tavtest {

Leftovers takeLeftovers(std::unique_ptr<ScriptedMessages> &boxes, bool onScreenOnly)
{
    Leftovers left;
    if (boxes) {
        for (const Box &b : boxes->unexpected())
            left.unexpectedBoxes.append(b.text);
        left.unusedAnswers = boxes->pending();
        // Only after the reads above, which need the object alive.
        boxes.reset();
    }
    left.windows = windowsLeft(onScreenOnly);
    return left;
}

void verifyNothingLeft(const Leftovers &left)
{
    // Warned ahead of the checks, since a failing QVERIFY2 returns at once and skips the rest.
    for (const QString &text : left.unexpectedBoxes)
        qWarning("unexpected box: %s", qPrintable(text));
    QVERIFY2(left.unexpectedBoxes.isEmpty(), qPrintable(left.unexpectedBoxes.join(u'|')));
    QVERIFY2(left.unusedAnswers == 0,
             qPrintable(QStringLiteral("%1 scripted answer(s) no box took").arg(left.unusedAnswers)));
    QCOMPARE(left.windows, QStringList());
}

} // namespace tavtest
