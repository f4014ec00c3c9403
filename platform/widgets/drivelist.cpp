#include "platform/widgets/controls.h"

#include "platform/paths/drives.h"
#include "platform/paths/names.h"

namespace win {

DriveList::DriveList(const QString &name, QWidget *parent) : DriveList(name, parent, Drives::currentDrive())
{
}

DriveList::DriveList(const QString &name, QWidget *parent, QChar startDrive)
    : QComboBox(parent), m_drive(startDrive.toLower())
{
    setObjectName(name);
    setAccessibleName(QStringLiteral("Unidades"));
    refreshDrives();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updating || index < 0)
            return;
        const QChar letter = itemData(index).toChar();
        if (letter == m_drive)
            return;
        m_drive = letter;
        Q_EMIT change();
    });
}

QChar DriveList::drive() const
{
    return m_drive;
}

QString DriveList::driveText() const
{
    return currentText();
}

void DriveList::setDrive(QChar letter)
{
    letter = letter.toLower();
    int index = findData(letter);
    if (index < 0) {
        // A drive added since the list was filled (a new link in dosdevices).
        refreshDrives();
        index = findData(letter);
        if (index < 0)
            return;
    }
    m_updating = true;
    setCurrentIndex(index);
    m_updating = false;
    if (letter == m_drive)
        return;
    m_drive = letter;
    Q_EMIT change();
}

void DriveList::showPopup()
{
    refreshDrives();
    QComboBox::showPopup();
}

void DriveList::refreshDrives()
{
    m_updating = true;
    clear();
    for (const QChar letter : Drives::letters())
        addItem(QString(letter) + QStringLiteral(": [") + visibleText(Drives::label(letter)) + u']', letter);
    // The chosen drive may be gone: the first entry then takes over, or a null letter when the
    // list is empty. With d chosen and only c and z listed, index goes from -1 to 0, now is c, and
    // change() goes out.
    int index = findData(m_drive);
    if (index < 0 && count() > 0)
        index = 0;
    setCurrentIndex(index);
    m_updating = false;
    const QChar now = index < 0 ? QChar() : itemData(index).toChar();
    if (now != m_drive) {
        m_drive = now;
        Q_EMIT change();
    }
}

} // namespace win
