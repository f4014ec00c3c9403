/*
 * Converts file names between host bytes and QString without loss, and decides which names may be
 * written or shown. hostName and hostBytes are inverses for names read from the host: bytes
 * outside valid UTF-8 travel as lone low surrogates, which strict decoding can never produce
 * itself. The validity check measures a name through hostBytes, and visibleText turns the same
 * surrogates back into readable byte codes. Nothing here keeps state or touches the disk.
 */
#include "platform/paths/names.h"

#include <algorithm>

namespace win {
namespace {

// The length of the valid UTF-8 sequence at the start of bytes, its code point in *cp; 0 when
// the first byte begins none (an overlong form, a surrogate and a code point past U+10FFFF
// are none either).
int utf8Sequence(QByteArrayView bytes, char32_t *cp)
{
    // The caller must pass at least one byte; hostName calls this only while i is inside the name.
    const auto b0 = uchar(bytes[0]);
    int length;
    char32_t least;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        least = 0x80;
        *cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        least = 0x800;
        *cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        least = 0x10000;
        *cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const auto b = uchar(bytes[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        *cp = (*cp << 6) | (b & 0x3F);
    }
    // E0 80 80 has the right shape but decodes to 0, below the least value 0x800, so it is
    // refused. Refusing encoded surrogates also keeps the round trip exact: ED B2 80 would
    // otherwise decode to U+DC80 and come back as the single byte 80.
    if (*cp < least || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF))
        return 0;
    return length;
}

bool escapedByte(char16_t u)
{
    return u >= 0xDC80 && u <= 0xDCFF;
}

} // namespace

QString hostName(QByteArrayView bytes)
{
    // Most names are ASCII.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return uchar(b) < 0x80; }))
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = uchar(bytes[i]);
        if (b < 0x80) {
            out += QChar(char16_t(b));
            ++i;
            continue;
        }
        char32_t cp = 0;
        if (const int length = utf8Sequence(bytes.sliced(i), &cp)) {
            if (QChar::requiresSurrogates(cp)) {
                out += QChar(QChar::highSurrogate(cp));
                out += QChar(QChar::lowSurrogate(cp));
            } else {
                out += QChar(char16_t(cp));
            }
            i += length;
        } else {
            // Byte E9 becomes U+DCE9. Only one byte is consumed, so a valid sequence right after a
            // stray byte is still decoded.
            out += QChar(char16_t(0xDC00 + b));
            ++i;
        }
    }
    return out;
}

QByteArray hostBytes(QStringView name)
{
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSurrogate(); }))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Pairs must be taken before the escape test: U+1F480 is D83D DC80, and its second half
        // alone would pass for an escaped byte.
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

std::optional<qint64> programTemporaryPid(QStringView name)
{
    if (!name.startsWith(ProgramTemporaryPrefix))
        return std::nullopt;
    const QStringView rest = name.sliced(ProgramTemporaryPrefix.size());
    const qsizetype dash = rest.indexOf(u'-');
    // With "4321-a1B2c3" the dash is at 4 and the size is 11, that is 4 + 7: the dash and six
    // characters. Ten digits at most keep the sum below far from overflowing.
    if (dash < 1 || dash > 10 || rest[0] == u'0' || rest.size() != dash + 7)
        return std::nullopt;
    qint64 pid = 0;
    for (const QChar c : rest.first(dash)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        pid = pid * 10 + (c.unicode() - u'0');
    }
    for (const QChar c : rest.sliced(dash + 1)) {
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z'))
            return std::nullopt;
    }
    return pid;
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
    // The limit counts bytes, not characters: 128 times "é" makes 256 bytes and is refused.
    return hostBytes(name).size() <= 255;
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
        // A whole pair is an ordinary character and passes unchanged; only lone halves reach the
        // tests below.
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
    // For text of spaces alone b has already reached e, so this loop does not run and the result
    // is empty.
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b).toString();
}

} // namespace win
