/*
 * Builds ToolCall values that describe runs of the tool or its listing scripts, without starting
 * anything. runTool later hands their fields to StartProcess. Calls built with wait false give the
 * caller no finished output to rely on when the start returns.
 */
#include "tool/toolcalls.h"

#include "state/fixedpaths.h"

namespace tav::toolcall {

using win::WindowMode;

ToolCall encryptAndSign(const QString &source, const QString &recipient, const QString &signer,
                        const QString &target, bool replaceTarget)
{
    QStringList arguments{QStringLiteral("-es"), source, recipient, QStringLiteral("-u"), signer,
                          QStringLiteral("-o"),  target};
    // PGP asks before overwriting an existing file; +force answers in advance, so without it the
    // question comes up in the tool's window.
    if (replaceTarget)
        arguments << QStringLiteral("+force");
    return {ToolProgram, arguments, WindowMode::Maximized, false};
}

ToolCall decrypt(const QString &file)
{
    // Waited for, so the caller resumes only once the run has ended.
    return {ToolProgram, {QStringLiteral("-p"), file}, WindowMode::Normal, true};
}

ToolCall exportKey(const QString &userId, const QString &base, int timeoutMs)
{
    // The hidden window leaves the user nothing to answer, so timeoutMs bounds the wait.
    return {ToolProgram, {QStringLiteral("-kxa"), userId, base}, WindowMode::Hidden, true, timeoutMs};
}

ToolCall addKeys(const QString &file)
{
    return {ToolProgram, {QStringLiteral("-ka"), file}, WindowMode::Normal, false};
}

ToolCall removeKey(const QString &userId)
{
    return {ToolProgram, {QStringLiteral("-kr"), userId}, WindowMode::Maximized, false};
}

ToolCall makeKeyPair()
{
    return {ToolProgram, {QStringLiteral("-kg"), QStringLiteral("1")}, WindowMode::Maximized, false};
}

ToolCall listKeys(KeyKind kind)
{
    // The listing asks nothing and is told no secret, so its last words can be shown: the
    // tool names the keyring it could not read there.
    return {kind == KeyKind::Public ? paths::PublicScript : paths::SecretScript,
            {},
            WindowMode::Hidden,
            true,
            -1,
            4096};
}

QStringList listingArguments(KeyKind kind)
{
    // Secret differs from Public only by the final s.
    return {kind == KeyKind::Public ? QStringLiteral("-kv") : QStringLiteral("-kvs")};
}

} // namespace tav::toolcall
