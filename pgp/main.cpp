// pgp: the classic command-line options of the encryption tool, done by GnuPG.
#include "pgp/commands.h"

#include <QString>
#include <QStringList>

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return pgpcmd::run(args);
}
