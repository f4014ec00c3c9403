#include "platform/widgets/controls.h"

#include "platform/paths/collation.h"
#include "platform/widgets/enterkey.h"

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
        return compareNames(text(), other.text()) < 0;
    }
};

} // namespace

ListBox::ListBox(const QString &name, QWidget *parent, bool sorted) : QListWidget(parent)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setSortingEnabled(sorted);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT dblClick(item->text()); });
}

void ListBox::addEntry(const QString &text)
{
    addItem(new FoldedItem(text));
}

QStringList ListBox::entries() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(item(i)->text());
    return out;
}

void ListBox::activateRow(int row)
{
    QListWidgetItem *entry = item(row);
    if (!entry)
        return;
    setCurrentItem(entry);
    Q_EMIT dblClick(entry->text());
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event) && currentItem()) {
        Q_EMIT dblClick(currentItem()->text());
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace win
