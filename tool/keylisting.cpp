#include "tool/keylisting.h"

#include "platform/paths/names.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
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

QString listingFailureReason(const QByteArray &errorTail)
{
    constexpr qsizetype Longest = 300;
    const QList<QByteArray> lines = errorTail.split('\n');
    QByteArray chosen;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QByteArray text = line->trimmed();
        if (text.startsWith("Erro: ")) {
            chosen = text.mid(6);
            break;
        }
        if (chosen.isEmpty())
            chosen = text;
    }
    QString reason = win::visibleText(QString::fromUtf8(chosen).trimmed());
    if (reason.size() > Longest)
        reason = reason.left(Longest - 1) + u'…';
    return reason;
}

QStringList ReadKeyListing(KeyKind kind)
{
    const ToolCall listing = toolcall::listKeys(kind);
    const QString &script = listing.program;
    const auto tell = [](const QString &text) {
        win::tell(text);
        return QStringList();
    };
    // The listing on disk is what we go by, so an earlier one (perhaps of the other kind)
    // must be gone before the script runs: a run that writes nothing then shows as such.
    if (win::fs::exists(paths::KeyListing, win::fs::Kind::Any)) {
        if (const win::Status removed = win::fs::remove(paths::KeyListing); !removed)
            return tell(QStringLiteral("Não foi possível apagar a lista de chaves anterior ") +
                        paths::KeyListing + QStringLiteral(" (") + removed.error +
                        QStringLiteral("); a lista não foi atualizada."));
    }
    const win::ProcessResult run = runTool(listing);
    if (run.started && run.exitCode != 0) {
        QString text = QStringLiteral("A lista de chaves ") + paths::KeyListing +
                       QStringLiteral(" não foi gerada: ") + script +
                       QStringLiteral(" terminou com erro (código %1).").arg(run.exitCode);
        // What the tool itself said is wrong, so that the user knows what to mend.
        if (const QString reason = listingFailureReason(run.errorTail); !reason.isEmpty())
            text += QStringLiteral(" Motivo: ") + reason;
        return tell(text);
    }

    win::Status status;
    const std::optional<QByteArray> bytes = win::fs::readBytes(paths::KeyListing, &status);
    if (!bytes)
        return tell(win::fs::exists(paths::KeyListing, win::fs::Kind::File)
                        ? win::withReason(QStringLiteral("Não foi possível ler a lista de chaves ") +
                                              paths::KeyListing,
                                          status)
                        : QStringLiteral("A lista de chaves ") + paths::KeyListing +
                              QStringLiteral(" não foi encontrada: o programa de criptografia não a gerou."));
    return parseKeyListing(*bytes, kind);
}

} // namespace tav
