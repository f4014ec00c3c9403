// The decryption of one .pgp file, apart from the window that shows it: the file is copied
// into the private work folder c:\tavelin\trab, the tool decrypts it there, and the plain
// file it leaves is found and copied out to the plain-files folder. Each step returns an
// outcome; the window turns outcomes into messages and modes.
#pragma once

#include "platform/paths/winfs.h"
#include "tool/toolcalls.h"

#include <QString>

#include <functional>

namespace tav {

enum class DecryptionStep
{
    NoFile,               // no file chosen: nothing to do
    NameTooLong,          // more than 12 characters
    NoPlainFolder,        // PlainFolder is not set
    SourceInWorkFolder,   // the file lies in the work folder, emptied at each decryption
    PlainInWorkFolder,    // PlainFolder is the work folder
    SourceUnreadable,     // error: why
    WorkFolderNotMade,    // error: why
    WorkFolderNotEmptied, // error: why
    NotCopiedIn,          // error: why
    WorkFolderNotEntered,
    ToolRan,           // the tool has run in the work folder (or could not start)
    CopyNotRemoved,    // error: why
    WorkFolderNotRead, // error: why; what the tool left there could not be looked for
    NothingDecrypted,  // the tool left no plain file: a key problem, or the user gave up
    Decrypted,         // the plain file is in the work folder, under plainName
};

struct DecryptionOutcome
{
    DecryptionStep step = DecryptionStep::NoFile;
    QString error; // the system's reason, for the steps that have one
};

struct Decryption
{
    QString name;         // the chosen file, spaces trimmed
    QString sourceFolder; // the folder it is in
    QString source;       // sourceFolder and name
    QString workCopy;     // its copy in the work folder
    QString targetFolder; // PlainFolder as the decryption began, with its backslash
    QString plainName;    // the plain file the tool left (no folder part); empty: none
};

// Everything up to and including the tool's run: the checks, the work folder emptied, the
// copy into it, and the tool (run, a test or benchmark may stand in for it) started there.
// Ends at ToolRan, or at the step that stopped it.
DecryptionOutcome decryptIntoWorkFolder(Decryption &d, const QString &listedName, const QString &sourceFolder,
                                        const std::function<void(const ToolCall &)> &run);

// After the tool: the copy removed and the plain file looked for. Decrypted or
// NothingDecrypted set d.plainName; CopyNotRemoved leaves it as it was.
DecryptionOutcome findPlainFile(Decryption &d);

// The plain file copied from the work folder to target, which it replaces only once whole.
win::Status copyPlainFileOut(const QString &plainName, const QString &target);

} // namespace tav
