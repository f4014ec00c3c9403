// The browsing panel of a window: its drive list Drive1, folder list Dir1 and file list File1,
// wired once. Dir1 Change points File1 at the new folder with the window's pattern, and brings
// Drive1 to that folder's drive where the window wants it; Drive1 Change moves Dir1 to the
// drive chosen, and when that drive cannot be read tells the window and sets Drive1 back to
// the drive of Dir1; a double click on a file starts the window's action. Each window gives
// its own variant; the controls stay the window's, with their names, places and focus order.
#pragma once

#include "platform/widgets/controls.h"

#include <QObject>
#include <QString>

#include <functional>

namespace win {

class BrowsePanel : public QObject
{
    Q_OBJECT
public:
    struct Variant
    {
        // The pattern File1 takes at each Dir1 Change.
        std::function<QString()> pattern = {};
        // Dir1 Change re-reads File1 at once, rather than at its next use.
        bool rereadOnChange = false;
        // Dir1 Change brings Drive1 to the drive of the new folder.
        bool driveFollowsFolder = true;
        // Dir1 Click re-reads File1.
        bool rereadOnClick = false;
        // Told the text of a drive that cannot be read, before Drive1 goes back; none: silently.
        std::function<void(const QString &driveText)> unreadableDrive = {};
        // A double click (or Enter) on a file of File1.
        std::function<void()> fileChosen = {};
    };

    // Wires the three lists, which stay where the window put them; the panel belongs to the
    // window that holds them.
    BrowsePanel(DriveList *drive1, DirList *dir1, FileList *file1, Variant variant);

    // Dir1 Change: File1 on Dir1's folder with the window's pattern, and Drive1 following.
    void showFolder();
    // Moves Dir1 to folder; File1 shows it even when Dir1 stood there already and raised no
    // Change. False, and nothing moves, when the folder cannot be shown.
    bool openFolder(const QString &folder);
    // Drive1 Change.
    void changeDrive();
    // Drive1 on the drive of Dir1's folder; Dir1 stays where it is.
    void followFolder();

private:
    DriveList *m_drive1;
    DirList *m_dir1;
    FileList *m_file1;
    Variant m_variant;
    // Set while the panel itself sets Drive1. Dir1 already stands where it must then, and
    // the drive's own current folder may have moved since (a decryption enters its work
    // folder and then the plain-files folder): moving Dir1 to the drive alone would pull it
    // away from the folder it shows.
    bool m_settingDrive = false;
};

} // namespace win
