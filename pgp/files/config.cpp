/*
 * Loads config.txt from the home and turns it into a Config, keeping a missing file (defaults)
 * apart from one that cannot be read (nullopt and a message). readConfig opens it through
 * openRegularFile, collects at most 64 KiB and passes them to parseConfig. There switchValue
 * judges the values, and a line it cannot make out changes nothing.
 */
#include "pgp/files/config.h"

#include "pgp/files/inputs.h"
#include "pgp/rules/reasons.h"
#include "platform/paths/names.h"

#include <QList>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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
    constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    // Left in place, the mark would stick to the first line's name, which trimmed() does not cure,
    // and that setting would match nothing.
    const QByteArray body = text.startsWith(byteOrderMark) ? text.sliced(byteOrderMark.size()) : text;
    for (QByteArray line : body.split('\n')) {
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = line.left(equals).trimmed().toLower();
        const std::optional<bool> on = switchValue(line.mid(equals + 1).trimmed());
        if (name == "encrypttoself" && on)
            config.encryptToSelf = *on;
    }
    return config;
}

std::optional<Config> readConfig(const QString &home, QString *error)
{
    const QString path = home + QStringLiteral("/config.txt");
    const QString shown = QStringLiteral("config.txt");
    struct stat st;
    // Only ENOENT means defaults; other stat failures go on to openRegularFile, which reports
    // them.
    if (::stat(win::hostBytes(path).constData(), &st) != 0 && errno == ENOENT)
        return Config{};
    const int fd = openRegularFile(path, shown, error);
    if (fd < 0)
        return std::nullopt;
    // A settings file is a few lines; a huge one is not ours to read through.
    QByteArray text(64 * 1024, Qt::Uninitialized);
    qsizetype got = 0;
    // One read may bring fewer bytes than asked for, so it repeats until the end or a full buffer.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QStringLiteral("não foi possível ler %1: %2")
                         .arg(shown, reasonText(GpgME::Error::fromErrno(errno)));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // The buffer began uninitialized: what lies past got is not file content.
    text.truncate(got);
    return parseConfig(text);
}

} // namespace pgpcmd
