// What "Confirma" accepts as the new name of a decrypted file: a bare name that can only
// land in the plain-files folder itself.
#pragma once

#include <QStringView>

namespace tav {

// True for a plain file name: not empty, no folder part (\ or /), none of the characters no
// Windows name may hold (<>:"|?* and the control characters), not "." or "..", and no
// trailing dot (Windows would silently drop it and write another name than the one typed).
bool isPlainFileName(QStringView name);

} // namespace tav
