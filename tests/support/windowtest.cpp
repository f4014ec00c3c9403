#include "tests/support/windowtest.h"

#include "tests/support/leftovers.h"

#include <QCoreApplication>
#include <QEvent>

namespace tavtest {

void WindowTest::init()
{
    clearFakeToolSettings();
    prefix = std::make_unique<TempPrefix>(m_setup.contents);
    if (m_setup.fakeTool) {
        prefix->installFakePgp();
        prefix->useFakeTerminal();
    }
    boxes = std::make_unique<ScriptedMessages>();
    prepare();
}

void WindowTest::cleanup()
{
    closeWindows();
    // Windows closed with deleteLater go now, before anything is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Everything is torn down before anything is checked (see leftovers.h).
    const Leftovers left = takeLeftovers(boxes, m_setup.onScreenOnly);
    prefix.reset();
    verifyNothingLeft(left);
}

} // namespace tavtest
