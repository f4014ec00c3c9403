#include "platform/widgets/controls.h"

#include "platform/paths/collation.h"
#include "platform/widgets/enterkey.h"
#include "platform/widgets/focusmark.h"

namespace win {

namespace {

// A sorted list box orders its entries as the classic one did: by the user's language,
// without regard to case.
class FoldedItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem &other) const override
    {
        return compareNames(entryName(this), entryName(&other)) < 0;
    }
};

} // namespace

ListBox::ListBox(const QString &name, QWidget *parent, bool sorted) : QListWidget(parent)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new FocusMarkDelegate(this));
    // A key's user ID is up to 60 characters: every entry is drawn whole, and the list scrolls
    // sideways to the longest. Uniform rows would take every row's width from the first entry
    // and cut the longer ones with an ellipsis.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSortingEnabled(sorted);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT dblClick(entryName(item)); });
}

void ListBox::addEntry(const QString &text)
{
    auto *entry = new FoldedItem;
    // Named before it is added: a sorted list finds the entry's place on insertion, by comparing
    // names.
    setEntryName(entry, text);
    addItem(entry);
}

QStringList ListBox::entries() const
{
    QStringList out;
    out.reserve(count());
    // Row order: in a sorted list this is the sorted order, not that of the addEntry calls.
    for (int i = 0; i < count(); ++i)
        out.append(entryName(item(i)));
    return out;
}

void ListBox::activateRow(int row)
{
    QListWidgetItem *entry = item(row);
    // A row out of range has no item, and nothing is emitted.
    if (!entry)
        return;
    setCurrentItem(entry);
    Q_EMIT dblClick(entryName(entry));
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event) && currentItem()) {
        Q_EMIT dblClick(entryName(currentItem()));
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace win
