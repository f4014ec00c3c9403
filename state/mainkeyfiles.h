// The two main-key files of the installation folder: c:\tavelin\chaveorv holds the signing
// key's user ID, c:\tavelin\chavedet the destination key's; one line each, CR LF.
#pragma once

#include "platform/paths/winfs.h"

#include <optional>
#include <QString>

namespace tav {

// The first line of a file as stored (nothing trimmed); nullopt, with the reason in *status,
// when it cannot be read; an empty string for an empty file.
std::optional<QString> firstLine(const QString &winPath, win::Status *status = nullptr);

// SignKeyId and DestKeyId: the first line, spaces trimmed; empty when the file is missing
// or empty (no key has been chosen yet).
QString SignKeyId();
QString DestKeyId();

// Replace a main-key file with one line, atomically.
win::Status writeMainKey(const QString &winPath, const QString &userId);

} // namespace tav
