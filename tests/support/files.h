// Whole files by host path, for what a test sets up beside the program and what it reads back.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace tavtest {

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Writes the file whole, making the folders above it, and gives it `permissions` when some are
// named (a private file: QFile::ReadOwner | QFile::WriteOwner); false when any of it failed.
bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

} // namespace tavtest
