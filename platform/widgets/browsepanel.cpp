#include "platform/widgets/browsepanel.h"

#include "platform/paths/drives.h"

#include <QScopedValueRollback>

namespace win {

BrowsePanel::BrowsePanel(DriveList *drive1, DirList *dir1, FileList *file1, Variant variant)
    : QObject(dir1->parentWidget()), m_drive1(drive1), m_dir1(dir1), m_file1(file1),
      m_variant(std::move(variant))
{
    connect(m_dir1, &DirList::change, this, &BrowsePanel::showFolder);
    connect(m_drive1, &DriveList::change, this, &BrowsePanel::changeDrive);
    if (m_variant.rereadOnClick)
        connect(m_dir1, &DirList::click, this, [this] { m_file1->refresh(); });
    if (m_variant.fileChosen)
        connect(m_file1, &FileList::dblClick, this, [this] { m_variant.fileChosen(); });
}

void BrowsePanel::showFolder()
{
    m_file1->setPath(m_dir1->path());
    m_file1->setPattern(m_variant.pattern());
    if (m_variant.rereadOnChange)
        m_file1->refresh();
    if (m_variant.driveFollowsFolder)
        followFolder();
}

bool BrowsePanel::openFolder(const QString &folder)
{
    const QString before = m_dir1->path();
    if (!m_dir1->setPath(folder))
        return false;
    // Dir1 raises Change only when it moves.
    if (m_dir1->path() == before)
        showFolder();
    return true;
}

void BrowsePanel::changeDrive()
{
    if (m_settingDrive)
        return;
    const QChar drive = m_drive1->drive();
    if (!drive.isNull() && m_dir1->setPath(QString(drive) + u':'))
        return;
    if (m_variant.unreadableDrive)
        m_variant.unreadableDrive(m_drive1->driveText());
    followFolder();
}

void BrowsePanel::followFolder()
{
    const QChar drive = driveOf(m_dir1->path());
    if (drive.isNull())
        return;
    const QScopedValueRollback guard(m_settingDrive, true);
    m_drive1->setDrive(drive);
}

} // namespace win
