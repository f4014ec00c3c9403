// The work folder c:\tavelin\trab, through which the plaintext of every decryption passes.
#pragma once

#include "platform/paths/winfs.h"

namespace tav {

// Makes the work folder, readable by the user alone. Each caller says what a failure means.
win::Status makeWorkFolder();

} // namespace tav
