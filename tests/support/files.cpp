/*
 * Reads and writes whole files in one call, reporting failure through the return value alone.
 */
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavtest {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    // The result of mkpath is not checked: without the folder, the open below fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() &&
           (permissions == QFileDevice::Permissions() || f.setPermissions(permissions));
}

} // namespace tavtest
