#include "tool/keylisting.h"

#include "app/state/appstate.h"
#include "app/state/fixedpaths.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/messages.h"
#include "tool/startprocess.h"

namespace tav {
namespace {

// Where a key line's user ID lies: characters 31 to 90, counted from 1.
constexpr qsizetype IdStart = 30;
constexpr qsizetype IdLength = 60;

} // namespace

QStringList parseKeyListing(const QByteArray &listing, KeyKind kind)
{
    const QString prefix = kind == KeyKind::Public ? QStringLiteral("pub") : QStringLiteral("sec");
    QStringList ids;
    // CP1252 gives one character per byte, so the columns count bytes as the tool wrote them.
    const QStringList lines = win::fs::splitLines(listing);
    for (const QString &line : lines) {
        if (!line.startsWith(prefix, Qt::CaseSensitive))
            continue;
        ids.append(trimSpaces(QStringView(line).mid(IdStart, IdLength)));
    }
    return ids;
}

QStringList ReadKeyListing(KeyKind kind)
{
    const QString &script = kind == KeyKind::Public ? paths::PublicScript : paths::SecretScript;
    // Whatever the script did, the listing on disk is what we go by: a run that wrote nothing
    // leaves the previous listing to be read.
    StartProcess(script, {}, WindowMode::Hidden, true);

    win::Status status;
    const std::optional<QByteArray> bytes = win::fs::readBytes(paths::KeyListing, &status);
    if (!bytes) {
        const QString text =
            win::fs::exists(paths::KeyListing, win::fs::Kind::File)
                ? QStringLiteral("Não foi possível ler a lista de chaves ") + paths::KeyListing +
                      QStringLiteral(" (") + status.error + QStringLiteral(").")
                : QStringLiteral("A lista de chaves ") + paths::KeyListing +
                      QStringLiteral(" não foi encontrada: o programa de criptografia não a gerou.");
        win::msgBox(text, OkStyle);
        return {};
    }
    return parseKeyListing(*bytes, kind);
}

} // namespace tav
