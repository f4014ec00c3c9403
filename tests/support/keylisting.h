// Key listings as the tool prints them in the classic layout, for the fake tool to serve and
// for the reader's tests: CP1252 with CR LF, as the listing scripts leave them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavtest {

// One key line: the kind ("pub" or "sec"), the key's size and ID and its date fill characters
// 1 to 30, and the user ID begins at character 31.
QByteArray keyLine(const char *kind, const QString &userId);

// The same with the user ID's bytes as given, for bytes that no text in CP1252 gives.
QByteArray keyLineBytes(const char *kind, const QByteArray &userId);

// A whole listing: the keyring line, the column titles, one key line of `kind` per user ID,
// and the count.
QByteArray keyListing(const char *kind, const QStringList &userIds);

} // namespace tavtest
