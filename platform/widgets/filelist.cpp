#include "platform/widgets/controls.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/enterkey.h"
#include "platform/widgets/focusmark.h"

#include <QTimer>

namespace win {

FileList::FileList(const QString &name, QWidget *parent)
    : QListWidget(parent), m_path(canonicalWinPath(Drives::currentFolder())),
      m_patterns(QStringLiteral("*.*"))
{
    setObjectName(name);
    setAccessibleName(QStringLiteral("Arquivos"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new FocusMarkDelegate(this));
    // A folder may hold many thousands of files: fixed row height and no view-side sorting
    // (the names come sorted) keep a refresh close to the cost of reading the folder.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { Q_EMIT dblClick(); });
    markStale();
}

void FileList::setPath(const QString &winFolder)
{
    const QString canon = canonicalWinPath(winFolder);
    m_path = canon.isEmpty() ? winFolder : canon;
    markStale();
}

void FileList::setPattern(const QString &patterns)
{
    m_patterns = PatternSet(patterns);
    markStale();
}

QString FileList::fileName() const
{
    // A const reader may still have to fill the list: right after setPath it would otherwise
    // answer from the old folder's names.
    const_cast<FileList *>(this)->ensureFresh();
    const QListWidgetItem *entry = currentItem();
    // A view can have a current entry that is not selected; that one does not count as chosen.
    return entry && entry->isSelected() ? entryName(entry) : QString();
}

void FileList::setFileName(const QString &name)
{
    ensureFresh();
    if (name.isEmpty()) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    // A name that matches no entry leaves the selection as it was.
    for (int i = 0; i < count(); ++i) {
        if (entryName(item(i)).compare(name, Qt::CaseInsensitive) == 0) {
            setCurrentRow(i);
            return;
        }
    }
}

QStringList FileList::files() const
{
    const_cast<FileList *>(this)->ensureFresh();
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(entryName(item(i)));
    return out;
}

void FileList::refresh()
{
    m_stale = false;
    const QString host = toHost(m_path);
    const QStringList names = host.isEmpty() ? QStringList() : fs::listHostFolder(host, m_patterns.text());
    // Listeners of the widget hear nothing while the rows are replaced. The model's own signals
    // still run, so the view follows the change. The old choice goes with the old rows.
    const QSignalBlocker blocker(this);
    setUpdatesEnabled(false);
    clear();
    for (const QString &name : names)
        setEntryName(new QListWidgetItem(this), name);
    setUpdatesEnabled(true);
}

bool FileList::activateFile(const QString &name)
{
    ensureFresh();
    for (int i = 0; i < count(); ++i) {
        if (entryName(item(i)).compare(name, Qt::CaseInsensitive) == 0) {
            setCurrentRow(i);
            Q_EMIT dblClick();
            return true;
        }
    }
    return false;
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event) && currentItem()) {
        // Selected first, since fileName() gives an empty string for an entry that is merely
        // current.
        currentItem()->setSelected(true);
        Q_EMIT dblClick();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FileList::showEvent(QShowEvent *event)
{
    ensureFresh();
    QListWidget::showEvent(event);
}

void FileList::markStale()
{
    m_stale = true;
    // setPath followed by setPattern marks the list twice but queues one call, so the folder is
    // read once, with both values in place.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // If a reader has refreshed the list before this runs, ensureFresh() finds nothing to do.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        ensureFresh();
    });
}

void FileList::ensureFresh()
{
    if (m_stale)
        refresh();
}

} // namespace win
