// The old c:\autoexec.bat is whatever the machine had: any bytes. The rewrite must keep every
// byte of it, end every line with CR LF and add those of our three lines it lacks as lines of
// their own, so that a second rewrite changes nothing.
#include "app/startup.h"
#include "platform/paths/winfs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray old(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray out = tav::rewriteAutoexec(old);
    // No LF without its CR.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r'))
            std::abort();
    }
    // Every byte of the old file is still there, in order: only line ends were completed
    // (and a closing Ctrl-Z dropped).
    QByteArray expected = old;
    if (expected.endsWith('\x1a'))
        expected.chop(1);
    qsizetype i = 0, j = 0;
    while (i < out.size() && j < expected.size()) {
        if (out[i] == expected[j]) {
            ++i, ++j;
        } else if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n' && expected[j] == '\n') {
            ++i; // the CR given to a lone LF
        } else {
            std::abort();
        }
    }
    if (j != expected.size())
        std::abort();
    // Then the end the last line lacked, and those of our lines it did not hold, in order,
    // each a line of its own.
    QByteArrayView rest = QByteArrayView(out).sliced(i);
    const QByteArrayView endGiven = expected.endsWith('\n') || expected.isEmpty() ? ""
                                    : expected.endsWith('\r')                     ? "\n"
                                                                                  : "\r\n";
    if (!rest.startsWith(endGiven))
        std::abort();
    rest = rest.sliced(endGiven.size());
    for (const QString &line : tav::AutoexecLines) {
        const QByteArray ours = win::fs::joinLines({line});
        if (rest.startsWith(ours))
            rest = rest.sliced(ours.size());
    }
    if (!rest.isEmpty())
        std::abort();
    // Each of our lines stands in the result, and rewriting again changes nothing.
    const QStringList lines = win::fs::splitLines(out);
    for (const QString &line : tav::AutoexecLines) {
        if (!std::any_of(lines.begin(), lines.end(), [&line](const QString &l) {
                return l.trimmed().compare(line, Qt::CaseInsensitive) == 0;
            }))
            std::abort();
    }
    if (tav::rewriteAutoexec(out) != out)
        std::abort();
    return 0;
}
