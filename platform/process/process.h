// Process start with the classic window modes. Hidden runs the program directly, standard
// input empty and output discarded (a waited run may keep the end of its standard error, for
// the message that tells why it failed); normal and maximised run it in a terminal window:
// $TAVELIN_TERMINAL normal|maximized PROGRAM ARG... when that is set, else
// x-terminal-emulator or xterm. Every argument is one argv entry: no shell ever sees them.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace win {

enum class WindowMode
{
    Hidden = 0,
    Normal = 1,
    Maximized = 3
};

struct ProcessRequest
{
    QString program; // host path of the program, or a bare name found through env's PATH
    QStringList arguments;
    WindowMode mode = WindowMode::Hidden;
    bool wait = false;
    QString workingFolder; // host folder; empty keeps the program's own
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = -1; // for a waited run: end the process after this long (-1: never)
    // For a waited hidden run: keep at most this many of the last bytes of its standard error
    // (0: discard it all).
    qsizetype errorTailBytes = 0;
};

struct ProcessResult
{
    bool started = false;
    bool timedOut = false;
    // A waited run's exit code; -1 when it crashed or was ended, 0 when not waited for.
    int exitCode = 0;
    QString error;        // why it could not start, in Portuguese, naming what is missing
    QByteArray errorTail; // the end of a waited hidden run's standard error, when asked for
};

// The scale of the screen the terminal windows open on: device pixels to a pixel of a 96-dpi
// screen (1, 1.25, 1.5, 2). An xterm is given a scalable face whose size follows it; its own
// bitmap font would stay a tiny line on a high-density screen. 1 until set.
void setTerminalScale(double scale);
double terminalScale();

// The font arguments an xterm gets at this scale.
QStringList xtermFontArguments(double scale);

// Start a process. With wait, returns only once it has ended; meanwhile user input is held
// back but the windows still repaint. Without wait, the process is detached and outlives the
// program.
ProcessResult launchProcess(const ProcessRequest &request);

} // namespace win
