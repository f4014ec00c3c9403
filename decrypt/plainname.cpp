/*
 * Refuses a name at the first character Windows forbids; "." and ".." need no case of their own,
 * since the trailing-dot test already catches them.
 */
#include "decrypt/plainname.h"

namespace tav {

bool isPlainFileName(QStringView name)
{
    if (name.isEmpty() || name.endsWith(u'.'))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return false;
        switch (c.unicode()) {
        case u'\\':
        case u'/':
        case u'<':
        case u'>':
        case u':':
        case u'"':
        case u'|':
        case u'?':
        case u'*':
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace tav
