// The table of the command's options, one row each: the option, its usage line and words,
// whether it talks with the user on a terminal, and the function that does it. The usage
// text, the dispatch and the terminal's handling all come from here.
#pragma once

#include "pgp/rules/options.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pgpcmd {

struct Command
{
    QString name;  // the option, "-kv"
    Action action; // what the parser makes of it
    QString usage; // its line in the usage text, "pgp -kv [CHAVE]"
    QStringList help;
    // Asks the user something on a terminal: typed keys stay unseen for the whole run, and the
    // window waits for Enter at the end. The program runs these in a window it shows.
    bool interactive;
    int (*handler)(const Options &o);
};

const QList<Command> &commandTable();
// The row of action; nullptr for Action::Usage.
const Command *commandFor(Action action);

// The usage text shown for -h or refused arguments.
QString usageText();

} // namespace pgpcmd
