#include "platform/paths/names.h"

#include <algorithm>

namespace win {

bool forbiddenInName(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return true;
    return QStringView(u"<>:\"|?*\\/").contains(c);
}

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

bool isValidFileName(QStringView name)
{
    if (name.isEmpty() || name.endsWith(u'.') || name.endsWith(u' '))
        return false; // "." and ".." end with a dot too
    if (std::any_of(name.cbegin(), name.cend(), forbiddenInName))
        return false;
    return name.toUtf8().size() <= 255;
}

QString trimSpaces(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b).toString();
}

} // namespace win
