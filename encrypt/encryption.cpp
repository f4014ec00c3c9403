#include "encrypt/encryption.h"

#include "platform/paths/names.h"
#include "platform/paths/winfs.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/mainkeyfiles.h"
#include "tool/keylisting.h"

namespace tav {
namespace {

// Names of 13 characters or more do not fit the 8.3 names the partner's side still uses.
constexpr int kLongestName = 12;

EncryptionOutcome stop(EncryptionStep step, const QString &error = {})
{
    return {step, error};
}

// The name ahead of its first dot, spaces trimmed: rel.ano.doc gives rel.
QString baseOf(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    return trimSpaces(dot < 0 ? QStringView(name) : QStringView(name).left(dot));
}

// The classic program deleted the older output at the user's Yes, and a file it could not
// delete (read-only, in a folder closed to the user) stopped the work there. The tool's rename
// replaces it now, later; what the delete would have refused is still refused.
EncryptionOutcome replaceable(const QString &winPath, EncryptionStep otherwise)
{
    const win::Status status = win::fs::replaceable(winPath);
    return status ? stop(otherwise) : stop(EncryptionStep::NotReplaceable, status.error);
}

} // namespace

QString encryptedFileOf(const QString &base)
{
    return app().CryptFolder + base + QStringLiteral(".pgp");
}

EncryptionOutcome chooseDocument(EncryptionChoice &choice, const QString &name, const QString &folder)
{
    if (name.size() > kLongestName)
        return stop(EncryptionStep::NameTooLong);
    choice.SelectedFile = name;
    choice.SelectedBase = baseOf(name);
    choice.SelectedFolder = folder;
    SetPathSeparator(choice.SelectedFolder);
    choice.ReplaceAgreed.clear();
    const bool older = win::fs::exists(encryptedFileOf(choice.SelectedBase), win::fs::Kind::File);
    return stop(older ? EncryptionStep::OlderOutput : EncryptionStep::Chosen);
}

EncryptionOutcome agreeToReplaceOlder(EncryptionChoice &choice)
{
    const QString older = encryptedFileOf(choice.SelectedBase);
    const EncryptionOutcome outcome = replaceable(older, EncryptionStep::Chosen);
    // Not deleted here: the tool replaces it, in one rename, once the new file is whole.
    if (outcome.step == EncryptionStep::Chosen)
        choice.ReplaceAgreed = older;
    return outcome;
}

EncryptionOutcome checkMainKeys(Encryption &e)
{
    win::Status signRead, destRead;
    e.signStored = firstLine(paths::SignKeyFile, &signRead).value_or(QString());
    e.destStored = firstLine(paths::DestKeyFile, &destRead).value_or(QString());
    // A main-key file that is there but cannot be read (too big, not a regular file) is said
    // to be so, rather than taken for a key not chosen yet.
    for (const auto &[file, read] :
         {std::pair{paths::SignKeyFile, signRead}, std::pair{paths::DestKeyFile, destRead}}) {
        if (!read && win::fs::exists(file)) {
            e.keyFile = file;
            return stop(EncryptionStep::KeyFileUnreadable, read.error);
        }
    }
    e.sign = trimSpaces(e.signStored);
    e.dest = trimSpaces(e.destStored);
    if (e.sign.isEmpty() || e.dest.isEmpty())
        return stop(EncryptionStep::KeysNotChosen);
    // Over key lines: a user ID that is both keys counts once, one on two lines twice.
    int found = 0;
    for (const QString &id : ReadKeyListing(KeyKind::Public)) {
        if (id == e.sign || id == e.dest)
            ++found;
    }
    return stop(found == 2 ? EncryptionStep::KeysListed : EncryptionStep::KeyDeleted);
}

EncryptionOutcome checkDocument(Encryption &e, const EncryptionChoice &choice, const QString &folder)
{
    SetPathSeparator(folder);
    const QString separator = app().PathSep;
    if (choice.SelectedFile.isEmpty())
        return stop(EncryptionStep::NoDocument);
    e.file = trimSpaces(choice.SelectedFile);
    e.source = folder + separator + e.file;
    e.target = encryptedFileOf(trimSpaces(choice.SelectedBase));
    e.existing = app().CryptFolder + choice.SelectedBase + QStringLiteral(".PGP");
    e.replacing = win::fs::exists(e.existing, win::fs::Kind::File);
    // A Yes to the question when the document was chosen stands for this very file: the
    // classic program had deleted it then, and asked nothing more here.
    return stop(e.replacing && choice.ReplaceAgreed != e.target ? EncryptionStep::OutputExists
                                                                : EncryptionStep::Ready);
}

EncryptionOutcome startEncryption(const Encryption &e, EncryptionChoice &choice,
                                  const std::function<void(const ToolCall &)> &run)
{
    if (e.replacing) {
        if (const EncryptionOutcome checked = replaceable(e.existing, EncryptionStep::Ready);
            checked.step != EncryptionStep::Ready)
            return checked;
    }
    // The older output is never deleted ahead of the tool: a tool given up, killed or failing
    // must leave it whole. With the user's Yes the tool replaces it without asking again, and
    // only by renaming its complete new file over it.
    choice.ReplaceAgreed.clear();
    run(toolcall::encryptAndSign(e.source, e.destStored, e.signStored, e.target, e.replacing));
    return stop(EncryptionStep::Started);
}

} // namespace tav
