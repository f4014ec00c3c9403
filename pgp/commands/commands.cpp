/*
 * Bad or empty command lines end in usage text before any setup call or handler runs; otherwise
 * the handler's status is returned, unless a fallback keyring was used, which replaces it with
 * that of fail().
 */
#include "pgp/commands/commands.h"

#include "pgp/commands/table.h"
#include "pgp/gnupg/fallbackkeyring.h"
#include "pgp/gnupg/session.h"
#include "pgp/rules/localtime.h"
#include "pgp/rules/options.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/title.h"

namespace pgpcmd {
namespace {

using console::say;

int dispatch(const Command *c, const Options &o)
{
    // c is null when the table has no row for the action; usage is then shown and counts as
    // success.
    if (c)
        return c->handler(o);
    console::prompt(usageText());
    return 0;
}

} // namespace

int run(const QStringList &args)
{
    const Options o = parseOptions(args);
    if (!o.ok()) {
        say(QStringLiteral("pgp: ") + o.error);
        console::prompt(usageText());
        return 2;
    }
    if (o.action == Action::Usage) {
        console::prompt(usageText());
        // With no arguments the status is 2, as for a parse error; usage asked for explicitly
        // gives 0.
        return args.isEmpty() ? 2 : 0;
    }
    console::keepSecretsOutOfDumps();
    console::installInterruptCleanup();
    showWindowTitle(o);
    adoptDosTimeZone();
    const Command *c = commandFor(o.action);
    const bool interactive = c && c->interactive;
    if (interactive)
        console::beginQuietRun();
    int status = dispatch(c, o);
    // Said last, as the cause under whatever the command made of the wrong keyring.
    if (fallbackKeyringsUsed())
        status = fail(fallbackKeyringReason());
    console::endLine();
    // Pairs with beginQuietRun() through the same flag, so a handler must return here rather than
    // exit.
    if (interactive) {
        console::holdWindow();
        console::endQuietRun();
    }
    return status;
}

} // namespace pgpcmd
