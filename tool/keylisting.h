// The key listing c:\tavelin\chaves and its reader. A key line begins with "pub" (public
// listing) or "sec" (secret listing); its user ID is characters 31 to 90, spaces trimmed.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace tav {

enum class KeyKind
{
    Public,
    Secret
};

// The user IDs of the key lines of `kind` in a listing's bytes (CP1252), in file order;
// duplicates and empty IDs kept.
QStringList parseKeyListing(const QByteArray &listing, KeyKind kind);

// Runs the kind's listing script (c:\tavelin\atualiza.bat or atualsec.bat) hidden, waits for
// it, then reads c:\tavelin\chaves, which it removes before the run. A script that fails and a
// listing that cannot be read are reported in a message box and give an empty list, never
// the listing of an earlier run.
QStringList ReadKeyListing(KeyKind kind);

} // namespace tav
