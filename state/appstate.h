// The application state, one instance from start-up to the end of the program, and the
// three styles in which the program asks and informs.
#pragma once

#include "platform/paths/names.h"

#include <QString>

namespace tav {

struct AppState
{
    QString CryptFolder;   // encrypted files (NAME.pgp); ends with one backslash once loaded
    QString PlainFolder;   // plain documents
    QString KeyCopyFolder; // exported key copies (NAME.asc)
    QString PathSep;       // "" or "\": what the last SetPathSeparator computed
    QString HelpText;
};

AppState &app();
// Back to the empty state of a program start (tests run several starts in one process).
void resetAppState();

// PathSep becomes empty after a folder that ends with a backslash, else one backslash.
void SetPathSeparator(const QString &folder);

// The windows trim as the pgp command's listing does.
using win::trimSpaces;

// Yes and No, stop icon, No the default button; always with the title "Alerta".
inline constexpr int ConfirmStyle = 276;
// Yes and No, no icon, Yes the default; each use gives its own title.
inline constexpr int PlainYesNoStyle = 4;
// OK alone, given no title.
inline constexpr int OkStyle = 0;
inline const QString AlertTitle = QStringLiteral("Alerta");

// The plain documents the program deals with, sixteen extensions: the encryption panel and the
// file viewer list the same ones.
inline const QString PlainFilePattern =
    QStringLiteral("*.doc;*.txt;*.tex;*.bat;*.xlc;*.html;*.htm;*.dot;*.ini;*.prg;*.rtf;*.mws;*.eml;"
                   "*.msg;*.log;*.wri");

} // namespace tav
