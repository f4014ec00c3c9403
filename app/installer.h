// The installation of the prefix, done at every launch before the main menu loads: a drive C
// without c:\tavelin gets the template of drive C, and c:\tavelin\pgp is made a link to the
// pgp command that came with the program, so that "pgp" is found there first. At the first
// run, a visible folder in the home folder leads to the clerk's folders of c:\tavelin.
#pragma once

#include "platform/paths/winfs.h"

#include <QString>
#include <QStringList>

namespace tav {

struct InstallSources
{
    QStringList templateFolders; // host folders holding the template of drive C, best first
    QStringList pgpPrograms;     // host paths of the pgp command, best first
};

// Beside the installed program first; the source and build trees first when the program runs
// from the build tree.
InstallSources defaultInstallSources();

// The first of the paths that exists (a folder for templates, a file for programs), or empty.
QString firstExisting(const QStringList &hostPaths, bool folders);

// Copies the template into drive C, leaving every file already there untouched. The marker
// files that only keep empty template folders in the repository (".keep") are not copied.
win::Status copyTemplate(const QString &templateFolder, const QString &driveCHost);

// Makes host path `link` a symbolic link to `target`, replacing in one rename a link that
// points elsewhere or nowhere, or a stale file. A folder there is left alone (an error).
win::Status linkTool(const QString &target, const QString &link);

// The whole installation step; problems are reported in OK boxes and the program goes on.
void installPrefix(const InstallSources &sources);

// Where a clerk finds the folders of c:\tavelin (the .pgp files to send, the key copies)
// without knowing the hidden prefix: ~/TAVELIN, for the prefix under ~/.local/share alone. Empty when the
// prefix is one named by TAVELIN_PREFIX, whose owner knows where it is (a second office, a test).
QString defaultHomeLink();

// Where the clerk finds the files to send and those received: host path `home` becomes a
// folder holding the links cripto, decrip and chaasc to those folders of c:\tavelin, and
// nothing else: c:\tavelin itself holds the keyrings and GnuPG's own files. Made at the first
// run (no c:\tavelin\trab yet), unless something of that name is there already (a folder, a
// file, a link, even a broken one), which is left as it is; at any run, the link to
// c:\tavelin that earlier versions made there is replaced by the folder. Nothing to do is
// no failure.
win::Status makeHomeFolder(const QString &home);

} // namespace tav
