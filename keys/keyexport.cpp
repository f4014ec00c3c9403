#include "keys/keyexport.h"

#include "platform/paths/winfs.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/mainkeyfiles.h"

namespace tav {

KeyExportOutcome prepareKeyExport(KeyExport &x, const QString &folder, const QString &name)
{
    SetPathSeparator(folder);
    win::Status read;
    x.signKey = trimSpaces(firstLine(paths::SignKeyFile, &read).value_or(QString()));
    x.base = folder + app().PathSep + name;
    x.copy = x.base + QStringLiteral(".asc");
    // A key file that is there but cannot be read is said to be so, not taken for no key.
    if (!read && win::fs::exists(paths::SignKeyFile))
        return {KeyExportStep::KeyUnreadable, read.error};
    // An export with an empty user ID would hand the tool a meaningless request.
    if (x.signKey.isEmpty())
        return {KeyExportStep::NoSigningKey, {}};
    return {win::fs::exists(x.copy, win::fs::Kind::File) ? KeyExportStep::CopyExists : KeyExportStep::Ready,
            {}};
}

KeyExportOutcome removeOldCopy(const KeyExport &x)
{
    if (const win::Status removed = win::fs::remove(x.copy); !removed)
        return {KeyExportStep::CopyNotRemoved, removed.error};
    return {KeyExportStep::Ready, {}};
}

KeyExportOutcome runKeyExport(const KeyExport &x, int timeoutMs,
                              const std::function<win::ProcessResult(const ToolCall &)> &run)
{
    const win::ProcessResult ran = run(toolcall::exportKey(x.signKey, x.base, timeoutMs));
    // A tool ended for taking too long may have left a file behind that it never finished:
    // no copy stood there before the run, so whatever is there now is that half copy.
    if (ran.timedOut) {
        win::fs::remove(x.copy);
        return {KeyExportStep::TimedOut, {}};
    }
    return {win::fs::exists(x.copy, win::fs::Kind::File) ? KeyExportStep::Made : KeyExportStep::NotMade, {}};
}

} // namespace tav
