/*
 * Reads and writes the one-line files that hold the main keys' user IDs.
 */
#include "state/mainkeyfiles.h"

#include "state/appstate.h"
#include "state/fixedpaths.h"

namespace tav {

std::optional<QString> firstLine(const QString &winPath, win::Status *status)
{
    const auto lines = win::fs::readLines(winPath, status);
    if (!lines)
        return std::nullopt;
    return lines->isEmpty() ? QString() : lines->first();
}

QString SignKeyId()
{
    // An unreadable file and an empty one both end as an empty ID; firstLine with a status tells
    // them apart.
    return trimSpaces(firstLine(paths::SignKeyFile).value_or(QString()));
}

QString DestKeyId()
{
    return trimSpaces(firstLine(paths::DestKeyFile).value_or(QString()));
}

win::Status writeMainKey(const QString &winPath, const QString &userId)
{
    return win::fs::writeLines(winPath, {userId});
}

} // namespace tav
