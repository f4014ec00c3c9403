#include "platform/paths/names.h"

#include <algorithm>

namespace win {
namespace {

bool neutralised(char32_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
           (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString visible(char32_t u)
{
    if (u < 0x100)
        return QStringLiteral("<%1>").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("<U+%1>").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool forbiddenInName(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return true;
    return QStringView(u"<>:\"|?*\\/").contains(c);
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

QString visibleControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || neutralised(c.unicode()))
            out += visible(c.unicode());
        else
            out += c;
    }
    return out;
}

} // namespace win
