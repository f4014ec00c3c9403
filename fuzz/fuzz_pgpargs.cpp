// The command's arguments as any caller may pass them (NUL-separated here): the option parser
// takes or refuses every list, and each path it accepts resolves to an absolute host path,
// or to nothing for an unknown drive.
#include "fuzz/fuzzprefix.h"
#include "pgp/rules/names.h"
#include "pgp/rules/options.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = fuzzPrefix() + QStringLiteral("/drive_c/tavelin/trab");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList args;
    for (const QByteArray &arg : bytes.split('\0'))
        args << QString::fromLocal8Bit(arg);
    const pgpcmd::Options o = pgpcmd::parseOptions(args);
    if (!o.ok()) {
        if (o.error.isEmpty())
            std::abort();
        return 0;
    }
    // An empty key argument is taken here and refused by the key choice (no key matches it).
    if (o.action == pgpcmd::Action::EncryptSign && (o.source.isEmpty() || o.target.isEmpty()))
        std::abort();
    for (const QString *path : {&o.source, &o.target}) {
        if (path->isEmpty())
            continue;
        const QString host = pgpcmd::hostPathOf(*path, folder);
        if (!host.isEmpty() && !host.startsWith(u'/'))
            std::abort();
    }
    return 0;
}
