// The calls the program makes to its outside tool, in one place: each says the arguments
// `pgp` gets, the window it runs in, and whether the program waits for it (and how long).
// The other end of this protocol is the command's option parser (pgp/rules/options.h).
#pragma once

#include "platform/process/process.h"

#include <QString>
#include <QStringList>

namespace tav {

inline const QString ToolProgram = QStringLiteral("pgp");

enum class KeyKind
{
    Public,
    Secret
};

struct ToolCall
{
    QString program = ToolProgram; // or the Windows path of a listing script
    QStringList arguments;
    win::WindowMode mode = win::WindowMode::Hidden;
    bool wait = false;
    int timeoutMs = -1; // for a waited run: end it after this long (-1: never)
    // For a waited hidden run: how much of the end of its standard error to keep, for the
    // message that tells why it failed (0: none).
    qsizetype errorTailBytes = 0;
};

namespace toolcall {

// Encrypts source for recipient and signs it with signer's key, into target. The tool asks in
// its window before replacing an existing target, unless replaceTarget (the user has agreed
// already); either way the old target stays whole until the new one takes its place.
ToolCall encryptAndSign(const QString &source, const QString &recipient, const QString &signer,
                        const QString &target, bool replaceTarget = false);
// Decrypts file beside itself; the program waits, then looks at what it left.
ToolCall decrypt(const QString &file);
// Writes userId's public key, armoured, to base + ".asc"; waited for at most timeoutMs.
ToolCall exportKey(const QString &userId, const QString &base, int timeoutMs);
ToolCall addKeys(const QString &file);
ToolCall removeKey(const QString &userId);
// A new key pair, with the recommended settings.
ToolCall makeKeyPair();
// The listing script of the kind (c:\tavelin\atualiza.bat or atualsec.bat), run hidden and
// waited for; it writes c:\tavelin\chaves.
ToolCall listKeys(KeyKind kind);
// The arguments the listing script of the kind gives `pgp`.
QStringList listingArguments(KeyKind kind);

} // namespace toolcall
} // namespace tav
