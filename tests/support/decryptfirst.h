// A decryption run ahead of a window test, as in a clerk's day: it enters the work folder and
// then the plain-files folder, so that drive C's own current folder is no longer where a
// window's folder list stands. A header only: the tests that use it link tavelin_decrypt.
#pragma once

#include "decrypt/decryption.h"
#include "platform/paths/drives.h"
#include "state/fixedpaths.h"

#include <QFile>
#include <QString>

namespace tavtest {

// Decrypts the .pgp file `name` of sourceFolder into PlainFolder; the tool stands in as the
// plain file plainName written beside the work copy. True when the plain file arrived.
inline bool decryptOnce(const QString &sourceFolder, const QString &name, const QString &plainName)
{
    tav::Decryption d;
    const tav::DecryptionOutcome ran =
        tav::decryptIntoWorkFolder(d, name, sourceFolder, [&plainName](const tav::ToolCall &) {
            QFile plain(win::toHost(tav::paths::WorkPrefix + plainName));
            if (plain.open(QIODevice::WriteOnly))
                plain.write("plain\r\n");
        });
    if (ran.step != tav::DecryptionStep::ToolRan ||
        tav::findPlainFile(d).step != tav::DecryptionStep::Decrypted)
        return false;
    return bool(tav::copyPlainFileOut(d.plainName, d.targetFolder + d.plainName));
}

} // namespace tavtest
