// The folder defaults file c:\tavelin\diretori: one line per default folder, a double quote,
// the keyword ("cripto", "decrip", "chaasc"), two spaces, the folder without its trailing
// backslash, a double quote. Lines of other content are passed over and carried along.
#pragma once

#include "platform/paths/winfs.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tav {

// The keywords as subdireto takes them: six letters and two spaces.
inline const QString CryptKeyword = QStringLiteral("cripto  ");
inline const QString PlainKeyword = QStringLiteral("decrip  ");
inline const QString KeyCopyKeyword = QStringLiteral("chaasc  ");

struct FolderDefaults
{
    QString crypt, plain, keyCopy; // each ends with one backslash; empty without a line
    int shortLines = 0;            // lines of fewer than two characters: no keyword in them
};

// The reader on the lines of a file (pure, for tests and fuzzing).
FolderDefaults parseFolderDefaults(const QStringList &lines);

// Reads c:\tavelin\diretori into CryptFolder, PlainFolder and KeyCopyFolder. A folder whose
// keyword has no line stays as it was (empty at start-up). A failure to read leaves all
// three as they were and is returned for the caller to report. The lines too short to hold
// a keyword are counted in *shortLines, for the caller to point out.
win::Status LoadFolderDefaults(int *shortLines = nullptr);

// The writer on the lines of a file (pure): the new lines, and how many lines named the
// keyword (each is replaced, and each gets its own message).
struct DefaultsRewrite
{
    QStringList lines;
    int replaced = 0;
};
DefaultsRewrite rewriteFolderDefaults(const QStringList &lines, const QString &Xdireto, const QString &xpath);

// Makes xpath the default of the keyword Xdireto in the defaults file. On return xpath holds
// the folder as the file stores it (a trailing backslash removed: C:\ becomes C:). Each
// line of the keyword is announced with "Quando reiniciar o TAVELIN o default será: ".
// diretor2 is written whole first and stays; diretori is then replaced in one rename, so a
// failure at any point leaves the old file or the new one, never none. A folder whose name
// CP1252 cannot hold is refused before anything is said or written. The caller then sets
// the folder in memory to xpath followed by one backslash.
win::Status subdireto(const QString &Xdireto, QString &xpath);

} // namespace tav
