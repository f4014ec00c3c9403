/*
 * Turns the bytes of config.txt into a Config: readConfig loads at most 64 KiB and parseConfig
 * goes through them line by line, with switchValue judging the values.
 */
#include "pgp/config.h"

#include <QFile>

#include <optional>

namespace pgpcmd {
namespace {

std::optional<bool> switchValue(const QByteArray &value)
{
    const QByteArray v = value.toLower();
    if (v == "on" || v == "yes" || v == "true" || v == "1")
        return true;
    if (v == "off" || v == "no" || v == "false" || v == "0")
        return false;
    return std::nullopt;
}

} // namespace

Config parseConfig(const QByteArray &text)
{
    Config config;
    for (QByteArray line : text.split('\n')) {
        // Cut before "=" is looked for, so "# EncryptToSelf = on" is skipped whole.
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = line.left(equals).trimmed().toLower();
        const std::optional<bool> on = switchValue(line.mid(equals + 1).trimmed());
        // An unreadable value changes nothing: "on" followed by "maybe" stays on. Of two readable
        // lines the last wins.
        if (name == "encrypttoself" && on)
            config.encryptToSelf = *on;
    }
    return config;
}

Config readConfig(const QString &home)
{
    QFile file(home + QStringLiteral("/config.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A settings file is a few lines; a huge one is not ours to read through.
    return parseConfig(file.read(64 * 1024));
}

} // namespace pgpcmd
