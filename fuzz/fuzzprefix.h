// One temporary prefix for the life of a fuzz target, with c:\tavelin\trab made: the targets
// that resolve Windows paths or read the program's files need a drive map to do it in.
#pragma once

#include "platform/paths/drives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The host folder of the prefix.
inline const QString &fuzzPrefix()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        qputenv("TAVELIN_PREFIX", QFile::encodeName(dir.path()));
        win::Drives::reset();
        win::Drives::prefix();
        QDir().mkpath(dir.path() + QStringLiteral("/drive_c/tavelin/trab"));
        return dir.path();
    }();
    return path;
}
