#include "pgp/terminaltext.h"

namespace pgpcmd {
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

QString terminalSafe(QStringView text)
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

} // namespace pgpcmd
