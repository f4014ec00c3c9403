// What a window test leaves behind, gathered once the test's windows are closed and checked
// after everything is torn down: a failed check ends the clean-up, and a box double left
// installed would let the next test meet a real box.
#pragma once

#include "tests/support/scriptedmessages.h"

#include <QStringList>

#include <memory>

namespace tavtest {

struct Leftovers
{
    QStringList unexpectedBoxes; // the texts of the boxes nobody expected
    int unusedAnswers = 0;       // scripted answers no box took
    QStringList windows;         // the top-level windows still there, as windowsLeft() names them
};

// Gathers what is left and drops the box double (boxes may be empty); onScreenOnly: only the
// windows still on screen count.
Leftovers takeLeftovers(std::unique_ptr<ScriptedMessages> &boxes, bool onScreenOnly = false);

// Fails the running test on anything left, naming each unexpected box.
void verifyNothingLeft(const Leftovers &left);

} // namespace tavtest
