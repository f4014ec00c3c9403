#include "platform/widgets/controls.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/enterkey.h"
#include "platform/widgets/focusmark.h"

#include <QApplication>
#include <QFileInfo>
#include <QIconEngine>
#include <QStyledItemDelegate>

namespace win {

namespace {

// Roles of a directory list's entries: the folder's full path and its depth in the tree.
constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

// A style's standard icon, loaded when first drawn. The main menu fills its directory list
// while the panel is still hidden; loading the pixmaps then would bring in every image-format
// plugin at start-up for icons nobody sees yet.
class LazyStandardIcon final : public QIconEngine
{
public:
    explicit LazyStandardIcon(QStyle::StandardPixmap which) : m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QIconEngine *clone() const override { return new LazyStandardIcon(m_which); }

private:
    const QIcon &icon()
    {
        if (m_icon.isNull())
            m_icon = QApplication::style()->standardIcon(m_which);
        return m_icon;
    }

    QStyle::StandardPixmap m_which;
    QIcon m_icon;
};

// The classic directory list drew rows of 240 twips (16 pixels at 96 dpi): its height in the
// window's layout is counted in those rows.
constexpr int kDirRowTwips = 240;

// Draws each folder of a directory list indented by its depth, as the classic tree did.
class IndentDelegate : public FocusMarkDelegate
{
public:
    using FocusMarkDelegate::FocusMarkDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(indent(index), 0, 0, 0);
        FocusMarkDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(index);
        size.setHeight(twips(kDirRowTwips));
        return size;
    }

private:
    static int indent(const QModelIndex &index) { return index.data(kLevelRole).toInt() * 12; }
};

// Two canonical folder paths as text, compared as the file system compares names (unlike
// win::fs::sameFolder, which asks the disk).
bool sameFolderName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The folder that holds a folder; a drive's root ("C:\") is its own.
QString parentFolder(const QString &winFolder)
{
    return winFolder.size() <= 3 ? winFolder : winFolder.left(qMax(3, int(winFolder.lastIndexOf(u'\\'))));
}

bool isHostFolder(const QString &host)
{
    const QFileInfo info(host);
    return !host.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

QString DirList::startFolder()
{
    // Where the program stands, as the classic list started.
    const QChar drive = Drives::currentDrive();
    for (const QString &start : {Drives::currentFolder(drive), QString(drive) + QStringLiteral(":\\")}) {
        const QString canon = canonicalWinPath(start);
        if (!canon.isEmpty() && Drives::isReadable(canon[0]) && isHostFolder(toHost(canon)))
            return canon;
    }
    return {};
}

DirList::DirList(const QString &name, QWidget *parent) : DirList(name, parent, startFolder()) {}

DirList::DirList(const QString &name, QWidget *parent, const QString &start)
    : QListWidget(parent), m_path(start)
{
    setObjectName(name);
    // What a screen reader calls the list, unless the window names it after a label.
    setAccessibleName(QStringLiteral("Pastas"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new IndentDelegate(this));
    // A folder icon with a pixel to spare above and below, in the row of the classic list.
    const int icon = twips(kDirRowTwips) - 2;
    setIconSize(QSize(icon, icon));
    fill();
    connect(this, &QListWidget::itemClicked, this, [this] { Q_EMIT click(); });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { setPath(item->data(kPathRole).toString()); });
}

bool DirList::setPath(const QString &winPath)
{
    QString wanted = winPath.trimmed();
    // "d:" alone is that drive's own current folder.
    if (wanted.size() == 2 && wanted[1] == u':')
        wanted = Drives::currentFolder(wanted[0]);
    const QString canon = canonicalWinPath(wanted);
    if (canon.isEmpty() || !Drives::isReadable(canon[0]) || !isHostFolder(toHost(canon)))
        return false;
    if (sameFolderName(canon, m_path))
        return true;
    m_path = canon;
    // Each drive remembers where its list last stood, so that coming back to the drive by
    // its letter alone returns to this folder.
    Drives::setDriveFolder(m_path);
    fill();
    Q_EMIT change();
    return true;
}

bool DirList::climbToExisting()
{
    if (m_path.isEmpty())
        return false;
    if (Drives::isReadable(m_path[0]) && isHostFolder(toHost(m_path)))
        return true;
    QString folder = m_path;
    while (folder.size() > 3) {
        folder = parentFolder(folder);
        if (setPath(folder))
            return true;
    }
    return false;
}

void DirList::refresh()
{
    fill();
}

bool DirList::openEntry(const QString &name)
{
    if (m_path.isEmpty())
        return false;
    if (name == u"..")
        return setPath(parentFolder(m_path));
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *entry = item(i);
        if (entryName(entry).compare(name, Qt::CaseInsensitive) == 0)
            return setPath(entry->data(kPathRole).toString());
    }
    return false;
}

void DirList::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event) && currentItem()) {
        setPath(currentItem()->data(kPathRole).toString());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirList::fill()
{
    const QSignalBlocker blocker(this);
    clear();
    if (m_path.isEmpty())
        return;
    const QIcon open(new LazyStandardIcon(QStyle::SP_DirOpenIcon));
    const QIcon closed(new LazyStandardIcon(QStyle::SP_DirClosedIcon));
    auto add = [this](const QIcon &icon, const QString &name, const QString &path, int level) {
        auto *entry = new QListWidgetItem(icon, QString(), this);
        setEntryName(entry, name);
        entry->setData(kPathRole, path);
        entry->setData(kLevelRole, level);
        return entry;
    };

    // The open folders from the root down to the current one...
    QString folder = m_path.left(3);
    QListWidgetItem *current = add(open, folder.toLower(), folder, 0);
    const auto parts = QStringView(m_path).mid(3).split(u'\\', Qt::SkipEmptyParts);
    int level = 0;
    for (const QStringView part : parts) {
        folder = joinWin(folder, part.toString());
        current = add(open, part.toString(), folder, ++level);
    }
    // ...then the current folder's own sub-folders, hidden and system ones left out.
    fs::SearchOptions folders;
    folders.files = false;
    folders.folders = true;
    for (const QString &sub : fs::listHostFolder(toHost(m_path), QStringLiteral("*"), folders))
        add(closed, sub, joinWin(m_path, sub), level + 1);
    setCurrentItem(current);
}

} // namespace win
