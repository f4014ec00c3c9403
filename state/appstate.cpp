/*
 * Keeps the single AppState, built on first use; a reset assigns over it, so references from app()
 * stay valid.
 */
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

} // namespace tav
