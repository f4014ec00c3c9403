// The program's start, shared by main() and the start-up benchmark so that both measure and
// run the same thing: the application's settings, the installation of the prefix, and the main
// menu built with its Load (shown by the caller).
#pragma once

#include "app/form1.h"

#include <memory>

namespace tav {

// Call once, after the QApplication exists.
std::unique_ptr<Form1> openMainMenu();

} // namespace tav
