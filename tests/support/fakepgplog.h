// Reads back what the fake tool recorded: one entry per start.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tavtest {

struct ToolCall
{
    QStringList args;
    QString cwd;
    QString mode; // "hidden", "normal" or "maximized"
    bool stdinTty = false;
    QMap<QString, QString> env;
};

QList<ToolCall> readToolCalls(const QString &logPath);

} // namespace tavtest
