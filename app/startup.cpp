/*
 * Runs the start-up steps of the main menu: it hides the keyrings, does the first-run setup, then
 * loads the help text and the default folders. A step that fails tells the user in an OK box and
 * returns normally, so the next one still runs. The work folder is the mark of an earlier run:
 * while it is absent, the user is asked about autoexec.bat. The bytes of that file pass through
 * rewriteAutoexec, and those of the help file through cutHelpText; both work on memory alone and
 * leave file access and messages to their callers.
 */
#include "app/startup.h"

#include "app/state/appstate.h"
#include "app/state/fixedpaths.h"
#include "app/state/folderdefaults.h"
#include "app/state/workfolder.h"
#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/messages.h"

#include <algorithm>

namespace tav {
namespace {

constexpr char CtrlZ = 0x1a;

void tell(const QString &text)
{
    win::msgBox(text, OkStyle);
}

// Adds the reason in brackets and the final full stop, so the text passed in must end without one.
QString withReason(const QString &text, const win::Status &status)
{
    return text + QStringLiteral(" (") + status.error + QStringLiteral(").");
}

// Yes with no c:\autoexec.bat to extend: the user asked for the lines, so the file is made
// with them alone (there is nothing to keep a copy of).
void createAutoexec()
{
    // With empty input no line counts as present, so the result is the whole of AutoexecLines.
    const win::Status written = win::fs::writeBytes(paths::AutoexecBat, rewriteAutoexec({}));
    if (!written) {
        tell(withReason(
            QStringLiteral("Não foi possível criar c:\\autoexec.bat; inclua nele as linhas contidas "
                           "no AUTOEXEC.MOD"),
            written));
        return;
    }
    tell(QStringLiteral("c:\\autoexec.bat não existia: foi criado com as linhas do TAVELIN."));
}

void extendAutoexec()
{
    if (!win::fs::exists(paths::AutoexecBat, win::fs::Kind::File)) {
        createAutoexec();
        return;
    }
    // The copy must succeed before the original is touched: it is both the user's backup and the
    // source of the rewrite below.
    const win::Status copied = win::fs::copy(paths::AutoexecBat, paths::AutoexecCri);
    if (!copied) {
        tell(withReason(QStringLiteral("Não foi possível copiar c:\\autoexec.bat para c:\\autoexec.cri; o "
                                       "AUTOEXEC.BAT não foi alterado. Inclua nele as linhas contidas no "
                                       "AUTOEXEC.MOD"),
                        copied));
        return;
    }
    // The lines come from the copy, as they always did; the new file replaces the old one in
    // one rename, so a failure leaves the old file whole.
    win::Status status;
    const auto old = win::fs::readBytes(paths::AutoexecCri, &status);
    if (old)
        status = win::fs::writeBytes(paths::AutoexecBat, rewriteAutoexec(*old));
    // Catches a failed read of the copy as well as a failed write, since both leave their reason
    // in status.
    if (!status)
        tell(
            withReason(QStringLiteral("Não foi possível gravar c:\\autoexec.bat; o arquivo não foi alterado. "
                                      "Inclua nele as linhas contidas no AUTOEXEC.MOD"),
                       status));
}

} // namespace

QByteArray rewriteAutoexec(const QByteArray &old)
{
    QByteArrayView text(old);
    // Ctrl-Z ends a text file under DOS, so lines added after it could be ignored. One mark at the
    // very end is dropped.
    if (text.endsWith(CtrlZ))
        text.chop(1);
    QByteArray out;
    // Each line feed may gain a carriage return; the 80 is spare room for the added lines.
    out.reserve(text.size() + text.count('\n') + 80);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only a bare line feed gains a carriage return: "A\nB" becomes "A\r\nB" here and
        // "A\r\nB\r\n" after the check below, so the first added line never joins the last old
        // one.
        if (c == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.append('\r');
        out.append(c);
    }
    if (!out.isEmpty() && !out.endsWith('\n'))
        out.append(out.endsWith('\r') ? "\n" : "\r\n");
    // A first run done again (the work folder was removed) must not add the lines once more.
    const QStringList present = win::fs::splitLines(out);
    QStringList missing;
    for (const QString &line : AutoexecLines) {
        const bool there = std::any_of(present.begin(), present.end(), [&line](const QString &held) {
            // Indentation, trailing blanks and letter case don't make a line count as missing.
            return held.trimmed().compare(line, Qt::CaseInsensitive) == 0;
        });
        if (!there)
            missing.append(line);
    }
    out.append(win::fs::joinLines(missing));
    return out;
}

HelpCut cutHelpText(const QByteArray &bytes)
{
    HelpCut cut;
    if (bytes.size() < 2) {
        cut.problem = HelpCut::Problem::TooShort;
        return cut;
    }
    qsizetype n = bytes.size();
    if (n > HelpFileLimit) {
        cut.problem = HelpCut::Problem::TooBig;
        n = HelpFileLimit;
    }
    // The last two bytes are always left out: 10 bytes give the first 8 as text, and exactly 2
    // give an empty text with no problem reported. The size check above keeps this length from
    // going negative.
    cut.text = win::fromCp1252(QByteArrayView(bytes).first(n - 2));
    return cut;
}

void hideKeyrings()
{
    for (const QString &ring : {paths::SecRing, paths::PubRing}) {
        // No keyring before the first key is made: nothing to hide, nothing to say.
        if (!win::fs::exists(ring, win::fs::Kind::File))
            continue;
        const win::Status hidden = win::fs::setAttributes(ring, win::fs::Hidden);
        if (!hidden)
            tell(withReason(QStringLiteral("Não foi possível ocultar ") + ring, hidden));
    }
}

bool firstRunSetup()
{
    const win::fs::SearchOptions anything{.files = true, .folders = true, .includeHidden = true};
    // Must come before makeWorkFolder, which would make each run look like a later one. Hidden
    // entries and plain files count too.
    if (!win::fs::search(paths::WorkFolder, anything).isEmpty())
        return false;

    const win::Status made = makeWorkFolder();
    if (!made)
        tell(withReason(QStringLiteral("Não foi possível criar a pasta c:\\tavelin\\trab, de que a "
                                       "decriptografia precisa. Verifique a instalação em c:\\tavelin"),
                        made));

    // Asked even if the folder could not be made. After a "no" the folder stays, so the next start
    // does not ask again.
    if (win::msgBox(FirstRunQuestion, ConfirmStyle, AlertTitle) != win::IdYes) {
        tell(ManualAutoexecMessage);
        return true;
    }
    extendAutoexec();
    return true;
}

void loadHelpText()
{
    const QString file = paths::HelpFile;
    if (!win::fs::exists(file, win::fs::Kind::File)) {
        tell(QStringLiteral("O arquivo de help c:\\tavelin\\lihelp não foi encontrado: o help on-line ficará "
                            "vazio. Copie-o de novo da instalação do TAVELIN."));
        return;
    }
    win::Status status;
    // One byte past the limit is enough to know that the file is too big.
    const auto bytes = win::fs::readPrefix(file, HelpFileLimit + 1, &status);
    if (!bytes) {
        tell(withReason(
            QStringLiteral("Não foi possível ler o arquivo de help c:\\tavelin\\lihelp; o help on-line "
                           "ficará vazio"),
            status));
        return;
    }
    const HelpCut cut = cutHelpText(*bytes);
    // Set before the problem is looked at, so a file that is too big still supplies its beginning.
    app().HelpText = cut.text;
    switch (cut.problem) {
    case HelpCut::Problem::None:
        break;
    case HelpCut::Problem::TooShort:
        tell(QStringLiteral(
            "O arquivo de help c:\\tavelin\\lihelp está vazio: o help on-line não terá textos."));
        break;
    case HelpCut::Problem::TooBig:
        tell(QStringLiteral(
                 "O arquivo de help c:\\tavelin\\lihelp tem %1 bytes, mais que o limite de 32767: o "
                 "help on-line usará só o começo do arquivo.")
                 .arg(win::fs::length(file)));
        // Asks for the length on disk, because bytes holds at most one byte more than the limit.
        break;
    }
}

void loadFolderDefaults()
{
    int shortLines = 0;
    const win::Status loaded = LoadFolderDefaults(&shortLines);
    if (!loaded) {
        tell(
            withReason(QStringLiteral("Não foi possível ler as pastas default em c:\\tavelin\\diretori; elas "
                                      "ficam vazias até que o arquivo seja restaurado"),
                       loaded));
        return;
    }
    if (shortLines > 0)
        tell(QStringLiteral("c:\\tavelin\\diretori tem %1 linha(s) com menos de dois caracteres, sem pasta "
                            "default: foram ignoradas. Corrija ou apague essas linhas.")
                 .arg(shortLines));
}

// Form1's constructor gets here through Load, so these boxes appear before the main menu is shown.
// makeHomeFolder has to run earlier, as openMainMenu does, because it too takes a missing work
// folder as the sign of a first run.
void runStartup()
{
    hideKeyrings();
    firstRunSetup();
    loadHelpText();
    loadFolderDefaults();
}

} // namespace tav
