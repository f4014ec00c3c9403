#include "app/state/folderdefaults.h"

#include "app/state/appstate.h"
#include "app/state/fixedpaths.h"
#include "platform/paths/cp1252.h"
#include "platform/widgets/messages.h"

namespace tav {
namespace {

// The text between the line's two quotes, spaces trimmed; null for a line too short to
// hold the quotes.
QString innerText(const QString &line)
{
    if (line.size() < 2)
        return {};
    return trimSpaces(QStringView(line).mid(1, line.size() - 2));
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

FolderDefaults parseFolderDefaults(const QStringList &lines)
{
    FolderDefaults out;
    for (const QString &line : lines) {
        if (line.size() < 2) {
            ++out.shortLines;
            continue;
        }
        const QString text = innerText(line);
        const QStringView key = QStringView(text).left(6);
        QString *target = key == u"cripto"   ? &out.crypt
                          : key == u"decrip" ? &out.plain
                          : key == u"chaasc" ? &out.keyCopy
                                             : nullptr;
        if (!target)
            continue;
        const QString folder = trimSpaces(QStringView(text).mid(qMin<qsizetype>(8, text.size())));
        // A keyword with an empty folder names nothing: keep what an earlier line gave.
        if (!folder.isEmpty())
            *target = folder + u'\\';
    }
    return out;
}

win::Status LoadFolderDefaults(int *shortLines)
{
    win::Status status;
    const auto lines = win::fs::readLines(paths::Defaults, &status);
    if (!lines)
        return status;
    const FolderDefaults d = parseFolderDefaults(*lines);
    if (shortLines)
        *shortLines = d.shortLines;
    AppState &s = app();
    if (!d.crypt.isEmpty())
        s.CryptFolder = d.crypt;
    if (!d.plain.isEmpty())
        s.PlainFolder = d.plain;
    if (!d.keyCopy.isEmpty())
        s.KeyCopyFolder = d.keyCopy;
    return {};
}

DefaultsRewrite rewriteFolderDefaults(const QStringList &lines, const QString &Xdireto, const QString &xpath)
{
    DefaultsRewrite out;
    for (const QString &line : lines) {
        if (line.size() < 2) {
            out.lines.append(line); // holds nothing we could read: carried as it stands
            continue;
        }
        const QString text = innerText(line);
        if (QStringView(text).left(8) == Xdireto) {
            out.lines.append(quoted(Xdireto + xpath));
            ++out.replaced;
        } else {
            out.lines.append(quoted(text));
        }
    }
    return out;
}

win::Status subdireto(const QString &Xdireto, QString &xpath)
{
    if (xpath.endsWith(u'\\'))
        xpath = trimSpaces(QStringView(xpath).chopped(1));
    // The file is CP1252: a character it cannot hold would be stored as '?', naming a folder
    // that the next start would not find.
    if (!win::fitsCp1252(xpath))
        return win::Status::failure(QStringLiteral("o nome da pasta ") + xpath +
                                    QStringLiteral(" tem caracteres que o arquivo não pode guardar; "
                                                   "escolha uma pasta de nome sem eles"));

    win::Status status;
    const auto lines = win::fs::readLines(paths::Defaults, &status);
    if (!lines)
        return status;
    const DefaultsRewrite rewrite = rewriteFolderDefaults(*lines, Xdireto, xpath);
    for (int i = 0; i < rewrite.replaced; ++i)
        win::msgBox(QStringLiteral("Quando reiniciar o TAVELIN o default será: ") + xpath);

    status = win::fs::writeLines(paths::DefaultsCopy, rewrite.lines);
    if (!status)
        return status;
    // The copy goes beside diretori and is renamed over it: there is no moment without one.
    return win::fs::copy(paths::DefaultsCopy, paths::Defaults);
}

} // namespace tav
