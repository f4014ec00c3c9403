#include "state/appstate.h"

namespace tav {

AppState &app()
{
    static AppState state;
    return state;
}

void resetAppState()
{
    app() = AppState{};
}

void SetPathSeparator(const QString &folder)
{
    app().PathSep = folder.endsWith(u'\\') ? QString() : QStringLiteral("\\");
}

QString trimSpaces(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b).toString();
}

} // namespace tav
