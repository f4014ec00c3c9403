// The tool's own settings, read from config.txt in the home as the classic tool kept them:
// "Name = value" lines, names in any case, "#" starts a comment.
#pragma once

#include <QByteArray>
#include <QString>

namespace pgpcmd {

struct Config
{
    // Every encryption also goes to the signing key, so that the sender can open what it sent.
    bool encryptToSelf = false;
};

// The settings a config.txt holds; unknown names and unreadable values are left at their
// defaults, so that an old or hand-edited file never stops the tool.
Config parseConfig(const QByteArray &text);

// config.txt of the home; the defaults when there is none.
Config readConfig(const QString &home);

} // namespace pgpcmd
