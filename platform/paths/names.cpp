#include "platform/paths/names.h"

#include <algorithm>

namespace win {

QByteArray hostBytes(QStringView name)
{
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSurrogate(); }))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            out += name.sliced(i, 2).toUtf8();
            ++i;
        } else if (escapedByte(c.unicode())) {
            out += char(c.unicode() - 0xDC00);
        } else {
            out += QStringView(&c, 1).toUtf8(); // any other lone surrogate: the replacement character
        }
    }
    return out;
}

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

namespace {

bool shownAsCode(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
           (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString code(uint u)
{
    if (u < 0x100)
        return QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("<U+%1>").arg(u, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString visibleText(QStringView text)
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
        const char16_t u = c.unicode();
        if (u >= 0xDC80 && u <= 0xDCFF)
            out += code(u - 0xDC00); // a byte kept from a host name that was no UTF-8
        else if (c.isSurrogate() || shownAsCode(u))
            out += code(u);
        else
            out += c;
    }
    return out;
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
