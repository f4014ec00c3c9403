// The command line of pgp: exactly the classic options the program issues, parsed into one
// request. Parsing is separate from doing so that every accepted and refused form is testable.
#pragma once

#include <QString>
#include <QStringList>

namespace pgpcmd {

enum class Action
{
    Usage,       // no arguments or -h: print the usage
    ListPublic,  // -kv [USERID]
    ListSecret,  // -kvs [USERID]: our own option, the listing of the keys with a secret part
    EncryptSign, // -es SOURCE USERID -u SIGNUSERID -o TARGET [+force]
    Decrypt,     // -p FILE
    KeyGen,      // -kg [1]
    ExportArmor, // -kxa USERID PATH (PATH without ".asc")
    AddKeys,     // -ka FILE
    RemoveKey,   // -kr USERID
};

struct Options
{
    Action action = Action::Usage;
    QString source;           // -es SOURCE; -p, -ka FILE
    QString userId;           // -es recipient; -kxa, -kr key; -kv/-kvs filter
    QString signUserId;       // -es -u
    QString target;           // -es -o; -kxa PATH
    bool recommended = false; // -kg 1
    bool force = false;       // -es +force: replace an existing TARGET without asking
    QString error;            // non-empty: the arguments were refused, with this reason

    bool ok() const { return error.isEmpty(); }
};

// args excludes the program name. Options compare in lower case, as the classic tool did
// ("-KV" is "-kv"); the values are kept exactly as given.
Options parseOptions(const QStringList &args);

} // namespace pgpcmd
