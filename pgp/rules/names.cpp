#include "pgp/rules/names.h"

#include "platform/paths/cp1252.h"
#include "platform/paths/drives.h"
#include "platform/paths/names.h"

#include <QDir>

#include <QStringDecoder>

namespace pgpcmd {
namespace {

QString lastComponent(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

QString storedNameText(const QByteArray &escaped)
{
    const QByteArray stored = QByteArray::fromPercentEncoding(escaped);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(stored);
    if (!utf8.hasError())
        return text;
    return win::fromCp1252(stored);
}

QString bareName(const QString &stored)
{
    QString name = lastComponent(stored);
    name.removeIf(win::isBidiControl);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // A temporary file's name would be taken for a leftover and removed by a later run.
    if (!win::isValidFileName(name) || name == QLatin1String("_CONSOLE") || win::isToolTemporaryName(name))
        return {};
    return name;
}

QString outputName(const QString &stored, const QString &messagePath)
{
    const QString fromMessage = bareName(stored);
    if (!fromMessage.isEmpty())
        return fromMessage;
    QString base = lastComponent(messagePath);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base.truncate(dot);
    const QString fromFile = bareName(base);
    return fromFile.isEmpty() ? QStringLiteral("saida") : fromFile;
}

QString hostPathOf(const QString &argument, const QString &currentFolder)
{
    if (!win::driveOf(argument).isNull() || argument.startsWith(QLatin1Char('\\')) ||
        argument.startsWith(QLatin1Char('/')))
        return win::toHost(argument);
    QString relative = argument;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Joined by hand: QDir takes a name that begins with ':' for one of Qt's resources and
    // would hand it back as it is, which no file call of ours then finds where it should.
    return QDir::cleanPath(currentFolder + QLatin1Char('/') + relative);
}

} // namespace pgpcmd
