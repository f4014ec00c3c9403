/*
 * Measures text in terminal columns and breaks it to a given width. wrapForTerminal hands its
 * input line by line to wrapLine, which copies a line that fits and otherwise takes pieces off its
 * front until the rest fits. Both fitting and terminalColumns count through columnsOf and must go
 * on agreeing, surrogate pairs included: wrapLine uses terminalColumns to decide that a break is
 * needed and fitting to place it.
 */
#include "pgp/terminal/terminaltext.h"

#include "platform/paths/names.h"

#include <QList>

namespace pgpcmd {
namespace {

bool wide(char32_t u)
{
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF && u != 0x303F) ||
           (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
           (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x1F300 && u <= 0x1F64F) ||
           (u >= 0x1F900 && u <= 0x1F9FF) || (u >= 0x20000 && u <= 0x3FFFD);
}

int columnsOf(char32_t u)
{
    // The zero-width categories are settled before the wide test, since combining marks such as
    // U+3099 lie inside the wide ranges.
    switch (QChar::category(u)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        return wide(u) ? 2 : 1;
    }
}

// Where the text is at most columns wide: the index just past the last character that fits.
qsizetype fitting(QStringView text, int columns)
{
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t u = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        used += columnsOf(u);
        // Zero-width characters after a full line add nothing and still fit, so a combining mark
        // stays with its base.
        if (used > columns)
            break;
        i += pair ? 2 : 1;
    }
    return i;
}

QStringView withoutTrailingSpaces(QStringView text)
{
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

void wrapLine(QStringView line, int width, QString &out)
{
    if (terminalColumns(withoutTrailingSpaces(line)) <= width) {
        out += line;
        return;
    }
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == QLatin1Char(' '))
        ++indent;
    // A deep indent would leave too little room for the words.
    const qsizetype kept = indent * 2 < width ? indent : 0;
    QStringView rest = line;
    bool first = true;
    for (;;) {
        // Never below 1: width is positive here and kept is less than half of it.
        const int room = width - (first ? 0 : int(kept));
        if (terminalColumns(withoutTrailingSpaces(rest)) <= room) {
            out += rest;
            return;
        }
        const qsizetype fits = fitting(rest, room);
        // The last space that leaves something on the line; else the word is cut.
        qsizetype cut = -1;
        // Starts at fits itself, since a space just past the edge lets the line use its whole
        // room. With width 8 and "hello world", fits is 8, the space at 5 becomes the cut, and
        // "world" starts the next line. Stopping at the indent keeps the first line from being
        // broken inside its own leading spaces.
        for (qsizetype i = fits; i > (first ? indent : 0); --i) {
            if (i < rest.size() && rest[i] == QLatin1Char(' ')) {
                cut = i;
                break;
            }
        }
        QStringView piece;
        if (cut > 0) {
            piece = withoutTrailingSpaces(rest.first(cut));
            rest = rest.sliced(cut);
            while (!rest.isEmpty() && rest.front() == QLatin1Char(' '))
                rest = rest.sliced(1);
        } else {
            // At least one whole character, so that the loop moves on.
            qsizetype at = fits > 0 ? fits : rest.front().isHighSurrogate() && rest.size() > 1 ? 2 : 1;
            // With at 10, indexes 9 down to 6 are tried: a slash at 7 makes the piece 8 characters
            // long, the slash ending it. A slash at 5 or before is passed over, as it would leave
            // the line half empty.
            for (qsizetype i = at - 1; i > at / 2; --i) {
                if (rest[i] == QLatin1Char('/') || rest[i] == QLatin1Char('\\')) {
                    at = i + 1;
                    break;
                }
            }
            piece = rest.first(at);
            rest = rest.sliced(at);
        }
        out += piece;
        if (rest.isEmpty())
            return;
        out += QLatin1Char('\n');
        out += QString(kept, QLatin1Char(' '));
        first = false;
    }
}

} // namespace

int terminalColumns(QStringView text)
{
    int columns = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        columns += columnsOf(pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode());
        if (pair)
            ++i;
    }
    return columns;
}

QString wrapForTerminal(QStringView text, int width)
{
    if (width <= 0)
        return text.toString();
    QString out;
    out.reserve(text.size() + text.size() / 8);
    bool first = true;
    // Empty parts are kept, so blank lines and a final line end come through.
    for (QStringView line : text.split(QLatin1Char('\n'))) {
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        wrapLine(line, width, out);
    }
    return out;
}

QString terminalSafe(QStringView text)
{
    // One rule for the terminal, the program's lists and its messages.
    return win::visibleText(text);
}

} // namespace pgpcmd
