// The start and the end of every window test, written once. Before each test: a fresh prefix
// with the installation template, the fake tool where the program looks for pgp first, the
// tool's visible windows through the fake terminal, and the scripted boxes; the test program
// adds its own files and windows in prepare(). After each: the test program's windows closed
// in closeWindows(), everything torn down, and then the test fails on a box nobody scripted,
// on a scripted answer no box took, and on any top-level window still there.
#pragma once

#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QObject>

#include <memory>

namespace tavtest {

// What every test of the program starts with; the defaults are the window tests'.
struct WindowSetup
{
    // What drive C holds.
    TempPrefix::Contents contents = TempPrefix::Contents::Template;
    // The fake tool at c:\tavelin\pgp and TAVELIN_TERMINAL the fake terminal; without them,
    // for the tests of the start-up and of the launcher, which put there what each test needs.
    bool fakeTool = true;
    // Only the windows still on screen count as left behind.
    bool onScreenOnly = false;
};

// For the tests of the start-up and of the program's own files: drive C holds c:\tavelin and
// its work folder, and no tool.
inline constexpr WindowSetup WorkFolderOnly{.contents = TempPrefix::Contents::WorkFolder, .fakeTool = false};

class WindowTest : public QObject
{
    Q_OBJECT

protected:
    explicit WindowTest(WindowSetup setup = {}) : m_setup(setup) {}

    // The test program's own set-up, on the fresh prefix with the fake tool and the boxes in
    // place. A failed check here skips the test; cleanup() still runs.
    virtual void prepare() {}
    // Drops every window the test program holds (and whatever else it must let go of before
    // the prefix goes); what is left after this is a leftover.
    virtual void closeWindows() {}

    std::unique_ptr<TempPrefix> prefix;
    std::unique_ptr<ScriptedMessages> boxes;

protected Q_SLOTS:
    void init();
    void cleanup();

private:
    WindowSetup m_setup;
};

} // namespace tavtest
