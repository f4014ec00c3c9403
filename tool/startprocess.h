// How the program starts its outside tool and the listing scripts: a program ("pgp", found
// through PATH with c:\tavelin first, or the Windows path of a script), its arguments, a
// window mode and whether to wait. The tool gets what the start-up file would have set:
// PGPPATH = the host folder of c:\tavelin, that folder first on PATH, TZ=-3, and
// TAVELIN_PREFIX. It runs in the current folder of the current drive.
#pragma once

#include "platform/process/process.h"
#include "tool/toolcalls.h"

#include <QString>
#include <QStringList>

namespace tav {

using win::WindowMode;

// Starts one process. A program or terminal that cannot be started is reported in a
// message box naming what is missing; the caller then goes on as after a failed tool run.
// timeoutMs bounds a waited run (-1: no bound); a run that passes it is ended. A waited hidden
// run keeps the last errorTailBytes of its standard error in the result.
win::ProcessResult StartProcess(const QString &program, const QStringList &arguments, WindowMode mode,
                                bool wait, int timeoutMs = -1, qsizetype errorTailBytes = 0);

// Starts one of the program's tool calls (tool/toolcalls.h), as StartProcess does.
win::ProcessResult runTool(const ToolCall &call);

// The environment every tool start gets (for tests and the launcher).
QProcessEnvironment toolEnvironment();

} // namespace tav
