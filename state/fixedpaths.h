// The fixed paths of the installation folder, written as the program has always written
// them: file names compare without regard to case, so "c:\tavelin\trab" and
// "C:\TAVELIN\TRAB\" name one folder.
#pragma once

#include <QString>

namespace tav::paths {

inline const QString SecRing = QStringLiteral("c:\\tavelin\\secring.pgp");
inline const QString PubRing = QStringLiteral("c:\\tavelin\\pubring.pgp");
inline const QString InstallFolder = QStringLiteral("c:\\tavelin");
inline const QString WorkFolder = QStringLiteral("c:\\tavelin\\trab");
inline const QString WorkPrefix = QStringLiteral("c:\\tavelin\\trab\\");
inline const QString WorkAllFiles = QStringLiteral("C:\\TAVELIN\\trab\\*.*");
inline const QString WorkTakeOut = QStringLiteral("C:\\TAVELIN\\TRAB\\");
inline const QString HelpFile = QStringLiteral("c:\\tavelin\\lihelp");
inline const QString Defaults = QStringLiteral("c:\\tavelin\\diretori");
inline const QString DefaultsCopy = QStringLiteral("c:\\tavelin\\diretor2");
inline const QString KeyListing = QStringLiteral("c:\\tavelin\\chaves");
inline const QString SignKeyFile = QStringLiteral("c:\\tavelin\\chaveorv");
inline const QString DestKeyFile = QStringLiteral("c:\\tavelin\\chavedet");
inline const QString PublicScript = QStringLiteral("c:\\tavelin\\atualiza.bat");
inline const QString SecretScript = QStringLiteral("c:\\tavelin\\atualsec.bat");
inline const QString AutoexecBat = QStringLiteral("c:\\autoexec.bat");
inline const QString AutoexecCri = QStringLiteral("c:\\autoexec.cri");

} // namespace tav::paths
