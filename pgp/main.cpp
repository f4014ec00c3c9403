// pgp: the classic command-line options of the encryption tool, done by GnuPG.
#include "pgp/commands/commands.h"
#include "platform/paths/names.h"

#include <QString>
#include <QStringList>

int main(int argc, char **argv)
{
    QStringList args;
    // A file name need not be UTF-8: its bytes are kept, to name the same file again.
    for (int i = 1; i < argc; ++i)
        args << win::hostName(argv[i]);
    return pgpcmd::run(args);
}
