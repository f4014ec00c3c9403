#include "platform/paths/collation.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace win {
namespace {

std::atomic<bool> g_collatorMade{false};

QCollator &collator()
{
    thread_local QCollator c = [] {
        g_collatorMade = true;
        QCollator made(QLocale(QLocale::Portuguese, QLocale::Brazil));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return c;
}

// The collator needs ICU and its collation data, some 2 MB of memory, and the names the program
// meets at start-up (its own folders) are plain ASCII. Between two such names the collator's
// order is a fixed order of the characters: this one, capitals on their small letters, one
// character at a time, a shorter name before a longer one it begins. tst_collation checks it
// against the collator for every name of up to two characters and many longer ones.
constexpr char AsciiOrder[] = " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";

constexpr std::array<quint8, 128> asciiWeights()
{
    std::array<quint8, 128> weight{};
    for (int i = 0; AsciiOrder[i] != 0; ++i)
        weight[size_t(AsciiOrder[i])] = quint8(i + 1);
    for (char c = 'A'; c <= 'Z'; ++c)
        weight[size_t(c)] = weight[size_t(c - 'A' + 'a')];
    return weight;
}

constexpr std::array<quint8, 128> AsciiWeight = asciiWeights();

// Printable ASCII only: control characters weigh nothing in the collator's order.
bool isPlainAscii(QStringView name)
{
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

int compareAscii(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int order = int(AsciiWeight[a[i].unicode()]) - int(AsciiWeight[b[i].unicode()]);
        if (order != 0)
            return order;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

int compareNames(const QString &a, const QString &b)
{
    const int order = isPlainAscii(a) && isPlainAscii(b) ? compareAscii(a, b) : collator().compare(a, b);
    return order != 0 ? order : a.compare(b);
}

void sortNames(QStringList &names)
{
    if (names.size() < 2)
        return;
    if (std::all_of(names.cbegin(), names.cend(), isPlainAscii)) {
        std::sort(names.begin(), names.end(), [](const QString &x, const QString &y) {
            const int order = compareAscii(x, y);
            return order != 0 ? order < 0 : x < y;
        });
        return;
    }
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

bool collatorMade()
{
    return g_collatorMade;
}

} // namespace win
