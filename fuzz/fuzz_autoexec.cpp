// The old c:\autoexec.bat is whatever the machine had: any bytes. The rewrite must keep every
// byte of it, end every line with CR LF and add our three lines as lines of their own.
#include "app/startup.h"
#include "platform/paths/winfs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray old(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray out = tav::rewriteAutoexec(old);
    const QByteArray ours = win::fs::joinLines(tav::AutoexecLines);
    if (!out.endsWith(ours))
        std::abort();
    const QByteArray kept = out.first(out.size() - ours.size());
    // Our lines start a line: whatever came before is empty or ends with CR LF.
    if (!kept.isEmpty() && !kept.endsWith("\r\n"))
        std::abort();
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
    while (i < kept.size() && j < expected.size()) {
        if (kept[i] == expected[j]) {
            ++i, ++j;
        } else if (kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n' && expected[j] == '\n') {
            ++i; // the CR given to a lone LF
        } else {
            std::abort();
        }
    }
    if (j != expected.size())
        std::abort();
    const QByteArray added = kept.mid(i);
    const bool endGiven = expected.endsWith('\n') || expected.isEmpty() ? added.isEmpty()
                          : expected.endsWith('\r')                     ? added == "\n"
                                                                        : added == "\r\n";
    if (!endGiven)
        std::abort();
    // Rewriting twice adds the lines twice and changes nothing else.
    if (tav::rewriteAutoexec(out) != out + ours)
        std::abort();
    return 0;
}
