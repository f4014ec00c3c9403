#include "pgp/terminaltext.h"

#include "platform/paths/names.h"

namespace pgpcmd {

QString terminalSafe(QStringView text)
{
    // One rule for the terminal and for the program's lists.
    return win::visibleText(text);
}

} // namespace pgpcmd
