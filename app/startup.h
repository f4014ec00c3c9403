// The start-up Form1 runs as its Load: the keyrings hidden, the first-run setup when the work
// folder is missing, the help text and the folder defaults. The byte-level pieces (the new
// c:\autoexec.bat, the help text cut from its file) are pure functions, for tests and fuzzing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tav {

// The three lines the first run adds to c:\autoexec.bat, in order.
inline const QStringList AutoexecLines = {
    QStringLiteral("set pgppath=c:\\tavelin"),
    QStringLiteral("set path=c:\\tavelin;%path%"),
    QStringLiteral("set tz=-3"),
};

inline const QString FirstRunQuestion = QStringLiteral(
    "Procedimento de instalação do programa: Inclui no AUTOEXEC.BAT algumas linhas. Você pode optar por "
    "fazer este procedimento depois de forma manual. Se continuar o atual será copiado para AUTOEXEC.CRI. "
    "continua???");
inline const QString ManualAutoexecMessage =
    QStringLiteral("Você deverá incluir no AUTOEXEC.BAT as linhas contidas no AUTOEXEC.MOD");

// The new c:\autoexec.bat from the old one: every byte of the old lines as it was (no
// recoding), each line ended by CR LF (an LF without its CR gets one; a last line without an
// end, or ended by a bare CR, gets what it lacks), then those of the three lines that it does
// not hold yet (compared without regard to case or surrounding blanks). A Ctrl-Z as the very
// last byte is the DOS end-of-file mark, not text: lines after it would never run, so it goes.
QByteArray rewriteAutoexec(const QByteArray &old);

// The help file holds at most 32,767 bytes (its length was a 16-bit count).
inline constexpr qint64 HelpFileLimit = 32767;

struct HelpCut
{
    enum class Problem
    {
        None,
        TooShort, // fewer than two bytes: no text at all
        TooBig,   // over the limit: the text is cut at the limit
    };
    QString text;
    Problem problem = Problem::None;
};

// The help text from the help file's bytes: all but the last two (the line end that closes
// the file), as CP1252 text. A file over the limit gives its first 32,765 bytes.
HelpCut cutHelpText(const QByteArray &bytes);

// The steps of the start-up, in the order Load runs them. Each reports its own failures in
// an OK box and lets the program go on.
void hideKeyrings();
// Runs the first-run setup when nothing named c:\tavelin\trab exists; true when it ran.
bool firstRunSetup();
void loadHelpText();
void loadFolderDefaults();

// Form1 Load: the four steps above.
void runStartup();

} // namespace tav
