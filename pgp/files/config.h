// The tool's own settings, read from config.txt in the home as the classic tool kept them:
// "Name = value" lines, names in any case, "#" starts a comment.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pgpcmd {

struct Config
{
    // Every encryption also goes to the signing key, so that the sender can open what it sent.
    bool encryptToSelf = false;
};

// The settings a config.txt holds; unknown names and unreadable values are left at their
// defaults, so that an old or hand-edited file never stops the tool. A byte-order mark before
// the first line (Notepad writes one) is no part of it.
Config parseConfig(const QByteArray &text);

// config.txt of the home; the defaults when there is none. nullopt, with why in *error, when
// there is one that cannot be read (no permission, a read error) or is no regular file (a FIFO
// would hang the reading): its settings would otherwise be silently left out.
std::optional<Config> readConfig(const QString &home, QString *error);

} // namespace pgpcmd
