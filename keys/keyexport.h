// The export of the signing key as a key copy NAME.asc, apart from the window that asks for
// it: the copy's path and the signing key, an old copy of that name replaced only after the
// user's Yes, the tool run hidden and waited for within a bound, and the copy looked for.
// Each step returns an outcome; Form3 turns outcomes into messages and panels.
#pragma once

#include "platform/process/process.h"
#include "tool/toolcalls.h"

#include <QString>

#include <functional>

namespace tav {

enum class KeyExportStep
{
    NoSigningKey,   // c:\tavelin\chaveorv is missing or empty: there is no key to export
    KeyUnreadable,  // error: why c:\tavelin\chaveorv is there but could not be read
    CopyExists,     // NAME.asc is there already: the user decides
    CopyNotRemoved, // error: why the old copy could not be deleted
    Ready,          // the tool may run
    TimedOut,       // the tool was ended after the wait; a half copy it left is gone
    Made,           // NAME.asc is there
    NotMade,        // the tool left no copy
};

struct KeyExportOutcome
{
    KeyExportStep step = KeyExportStep::Ready;
    QString error; // the system's reason, for the steps that have one
};

struct KeyExport
{
    QString signKey; // SignKeyId, read afresh
    QString base;    // the folder, PathSep and the name: what the tool is given
    QString copy;    // base and ".asc": what the tool writes
};

// The copy name in folder (the name's spaces trimmed by the caller) and the signing key:
// NoSigningKey, KeyUnreadable, CopyExists or Ready.
KeyExportOutcome prepareKeyExport(KeyExport &x, const QString &folder, const QString &name);
// The user's Yes to replacing the old copy: it is deleted, so that an export that fails can
// never leave it looking new. CopyNotRemoved or Ready.
KeyExportOutcome removeOldCopy(const KeyExport &x);
// The tool run through run (a test or benchmark may stand in for it), waited for at most
// timeoutMs, and the copy looked for: TimedOut, Made or NotMade.
KeyExportOutcome runKeyExport(const KeyExport &x, int timeoutMs,
                              const std::function<win::ProcessResult(const ToolCall &)> &run);

} // namespace tav
