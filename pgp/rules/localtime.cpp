/*
 * Rewrites a bare offset in TZ as a POSIX zone and has the C library take it up; posixTimeZone
 * only builds the text, adoptDosTimeZone changes the environment.
 */
#include "pgp/rules/localtime.h"

#include <QRegularExpression>

#include <ctime>

namespace pgpcmd {

QByteArray posixTimeZone(const QByteArray &tz)
{
    static const QRegularExpression bareOffset(QStringLiteral("^([+-]?)(\\d{1,2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = bareOffset.match(QString::fromLatin1(tz));
    if (!m.hasMatch())
        return {};
    const int hours = m.captured(2).toInt();
    const int minutes = m.captured(3).toInt();
    if (hours > 14 || minutes > 59)
        return {};
    // Zero has no direction, so "-0" gives "<+00>0" and not "<-00>0".
    const bool west = m.captured(1) == QLatin1String("-") && (hours != 0 || minutes != 0);
    // POSIX counts the other way round: positive is west of Greenwich.
    QByteArray name = (west ? "-" : "+") + QByteArray::number(hours).rightJustified(2, '0');
    QByteArray offset = (west ? "" : (hours || minutes ? "-" : "")) + QByteArray::number(hours);
    if (minutes) {
        const QByteArray mm = QByteArray::number(minutes).rightJustified(2, '0');
        name += mm;
        offset += ':' + mm;
    }
    return '<' + name + '>' + offset;
}

void adoptDosTimeZone()
{
    const QByteArray posix = posixTimeZone(qgetenv("TZ"));
    if (posix.isEmpty())
        return;
    // Set before tzset, which reads TZ from the environment; a second call finds "<-03>3", which
    // the pattern does not match, and changes nothing.
    qputenv("TZ", posix);
    ::tzset();
}

} // namespace pgpcmd
