/*
 * Makes the work folder and then narrows its permissions to the owner.
 */
#include "state/workfolder.h"

#include "platform/paths/drives.h"
#include "state/fixedpaths.h"

#include <QFile>

namespace tav {

win::Status makeWorkFolder()
{
    const win::Status made = win::fs::makeFolder(paths::WorkFolder);
    // The execute right is kept because a folder cannot be entered without it.
    if (made)
        QFile::setPermissions(win::toHost(paths::WorkFolder),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return made;
}

} // namespace tav
