// The title of the terminal window the program opens for us: the program's name and what is
// being done, so that the window is known for what it is among the others.
#pragma once

#include "pgp/rules/options.h"

#include <QString>

namespace pgpcmd {

// "TAVELIN - criptografar carta.txt": the bare file name, with every control character shown
// as '?', so that a name cannot send the terminal a sequence of its own. Empty for the
// listings, which run without a window.
QString windowTitle(const Options &o);

// Sets the title when standard error is a terminal.
void showWindowTitle(const Options &o);

} // namespace pgpcmd
