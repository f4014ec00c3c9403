/*
 * Turns the fake tool's log, one JSON object per line, into ToolCall entries in the order the
 * lines stand.
 */
#include "tests/support/fakepgplog.h"

#include "platform/paths/names.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavtest {

QList<ToolCall> readToolCalls(const QString &logPath)
{
    QList<ToolCall> calls;
    QFile f(logPath);
    // A log that cannot be opened gives the same empty list as one with no starts.
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // Each record ends in a newline, so two starts split into three pieces, the last one
        // empty.
        if (line.trimmed().isEmpty())
            continue;
        // A line that does not parse still adds a call, with its fields empty.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        ToolCall c;
        // The exact bytes, read as the program reads a host name.
        for (const auto &a : o.value(QStringLiteral("argBytes")).toArray())
            c.args.append(win::hostName(QByteArray::fromHex(a.toString().toLatin1())));
        c.cwd = o.value(QStringLiteral("cwd")).toString();
        c.mode = o.value(QStringLiteral("mode")).toString();
        c.stdinTty = o.value(QStringLiteral("stdinTty")).toBool();
        const QJsonObject e = o.value(QStringLiteral("env")).toObject();
        for (auto it = e.begin(); it != e.end(); ++it)
            c.env.insert(it.key(), it.value().toString());
        calls.append(c);
    }
    return calls;
}

} // namespace tavtest
