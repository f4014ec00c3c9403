#include "platform/paths/collation.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace win {
namespace {

QCollator &collator()
{
    thread_local QCollator c = [] {
        QCollator made(QLocale(QLocale::Portuguese, QLocale::Brazil));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return c;
}

} // namespace

int compareNames(const QString &a, const QString &b)
{
    const int order = collator().compare(a, b);
    return order != 0 ? order : a.compare(b);
}

void sortNames(QStringList &names)
{
    // A folder may hold many thousands of names: each is turned into its sort key once.
    struct Entry
    {
        QCollatorSortKey key;
        QString name;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(names.size()));
    for (QString &name : names)
        entries.push_back({collator().sortKey(name), std::move(name)});
    std::sort(entries.begin(), entries.end(), [](const Entry &x, const Entry &y) {
        const int order = x.key.compare(y.key);
        return order != 0 ? order < 0 : x.name < y.name;
    });
    names.clear();
    for (Entry &e : entries)
        names.append(std::move(e.name));
}

} // namespace win
