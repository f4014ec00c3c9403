// The key listing c:\tavelin\chaves and its reader. A key line begins with "pub" (public
// listing) or "sec" (secret listing); its user ID is characters 31 to 90, spaces trimmed.
#pragma once

#include "tool/toolcalls.h"

#include <QByteArray>
#include <QStringList>

namespace tav {

// The user IDs of the key lines of `kind` in a listing's bytes (CP1252), in file order;
// duplicates and empty IDs kept.
QStringList parseKeyListing(const QByteArray &listing, KeyKind kind);

// The one-line reason in the end of a failed listing's standard error: the tool's last "Erro: "
// line without those words, else the last line with anything on it; its controls made
// visible and at most 300 characters. Empty when there is none.
QString listingFailureReason(const QByteArray &errorTail);

// Runs the kind's listing script (c:\tavelin\atualiza.bat or atualsec.bat) hidden, waits for
// it, then reads c:\tavelin\chaves, which it removes before the run. A script that fails and a
// listing that cannot be read are reported in a message box and give an empty list, never
// the listing of an earlier run. A failed run's message says what the tool said was wrong.
QStringList ReadKeyListing(KeyKind kind);

} // namespace tav
