/*
 * Carries one pgp command from its arguments to its exit status. run parses the options, answers
 * errors and usage requests at once, then prepares the console and time zone before dispatch hands
 * over to the command for the action. The command's status is kept while the window is finished
 * off, and returned last.
 */
#include "pgp/commands.h"

#include "pgp/keycommands.h"
#include "pgp/messagecommands.h"
#include "pgp/rules/localtime.h"
#include "pgp/rules/options.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/title.h"

namespace pgpcmd {
namespace {

using console::say;

// These actions run as a quiet run and hold the window at the end; the listings and the export do
// neither.
bool isInteractive(Action action)
{
    return action == Action::EncryptSign || action == Action::Decrypt || action == Action::KeyGen ||
           action == Action::AddKeys || action == Action::RemoveKey;
}

int dispatch(const Options &o)
{
    switch (o.action) {
    case Action::Usage:
        break;
    case Action::ListPublic:
        return listKeysCommand(o, false);
    case Action::ListSecret:
        return listKeysCommand(o, true);
    case Action::EncryptSign:
        return encryptSign(o);
    case Action::Decrypt:
        return decrypt(o);
    case Action::KeyGen:
        return generateKey(o);
    case Action::ExportArmor:
        return exportArmored(o);
    case Action::AddKeys:
        return addKeys(o);
    case Action::RemoveKey:
        return removeKey(o);
    }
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
        // Usage shown because nothing was given counts as an error, 2; usage that was asked for is
        // a success, 0.
        return args.isEmpty() ? 2 : 0;
    }
    // Has to precede dispatch, since the commands may read passphrases.
    console::keepSecretsOutOfDumps();
    console::installInterruptCleanup();
    showWindowTitle(o);
    adoptDosTimeZone();
    const bool interactive = isInteractive(o.action);
    if (interactive)
        console::beginQuietRun();
    const int status = dispatch(o);
    console::endLine();
    if (interactive) {
        console::holdWindow();
        console::endQuietRun();
    }
    return status;
}

} // namespace pgpcmd
