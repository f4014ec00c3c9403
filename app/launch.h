// The program's start, shared by main() and the start-up benchmark so that both measure and
// run the same thing: the application's settings, the installation of the prefix, and the main
// menu built with its Load (shown by the caller).
#pragma once

#include "app/form1.h"
#include "app/instancelock.h"

#include <memory>

namespace tav {

// The application's names and the windows' font; before any window or box is made. Call
// once the QApplication exists (openMainMenu calls it too).
void prepareApplication();

// The start of main(): prepareApplication(), then the prefix's lock, null after a message
// (in the windows' font) saying why the program does not open.
std::unique_ptr<InstanceLock> startProgram();

// Call once, after the QApplication exists.
std::unique_ptr<Form1> openMainMenu();

} // namespace tav
