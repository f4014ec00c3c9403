/*
 * Builds a window title from the chosen action and, where it has one, its file name or user ID.
 * The joined text goes whole through printableUserId, and reaches the console only when it is not
 * empty and standard error is a terminal.
 */
#include "pgp/terminal/title.h"

#include "pgp/rules/listing.h"
#include "pgp/terminal/console.h"

namespace pgpcmd {
namespace {

QString fileName(const QString &path)
{
    // The later of the two separators counts: "a\b/c.txt" gives "c.txt". With neither, both
    // searches give -1 and mid(0) is the whole path.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString operation(const Options &o)
{
    switch (o.action) {
    case Action::EncryptSign:
        return QStringLiteral("criptografar ") + fileName(o.source);
    case Action::Decrypt:
        return QStringLiteral("decriptografar ") + fileName(o.source);
    case Action::KeyGen:
        return QStringLiteral("criar par de chaves");
    case Action::ExportArmor:
        return QStringLiteral("copiar chave ") + o.userId;
    case Action::AddKeys:
        return QStringLiteral("adicionar chave ") + fileName(o.source);
    case Action::RemoveKey:
        return QStringLiteral("remover chave ") + o.userId;
    case Action::Usage:
    case Action::ListPublic:
    case Action::ListSecret:
        // These end in an empty string, which windowTitle turns into no title.
        break;
    }
    return {};
}

} // namespace

QString windowTitle(const Options &o)
{
    const QString what = operation(o);
    return what.isEmpty() ? QString() : QStringLiteral("TAVELIN - ") + printableUserId(what);
}

void showWindowTitle(const Options &o)
{
    const QString title = windowTitle(o);
    if (title.isEmpty() || !console::stderrIsTerminal())
        return;
    console::setWindowTitle(title);
}

} // namespace pgpcmd
