// The keys through GPGME: listed from the home, seen as the listing and the key matching see
// them, and chosen by a key argument.
#pragma once

#include "pgp/rules/keymatch.h"
#include "pgp/rules/listing.h"

#include <gpgme++/context.h>
#include <gpgme++/key.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pgpcmd {

enum class KeySet
{
    Public,           // every key of the public keyring
    PublicWithSecret, // the same, each marked whether its secret part is here (one gpg run)
    Secret,           // only the keys with a secret part
};
// With patterns, only the keys gpg finds for any of them (gpg's own search, one run).
std::vector<GpgME::Key> listKeys(GpgME::Context &ctx, KeySet set, QString *error,
                                 const QStringList &patterns = {});

// Whether gpg's search for query surely finds every key matchKey would take for it, so that
// listing only those is the same as listing all.
bool gpgSearchFindsAll(const QString &query);

ListedKey toListed(const GpgME::Key &key);
KeyDates toDates(const GpgME::Key &key);
KeyCandidate toCandidate(const GpgME::Key &key);
QString utf8(const char *text);

// The keys a key argument names, by the rules of matchKey: none, one, or several.
std::vector<GpgME::Key> matchingKeys(const std::vector<GpgME::Key> &keys, const QString &query);
// A key's listing lines followed by its long key ID and its fingerprint: what tells apart two
// keys of the same user ID.
QStringList keyDetailLines(const GpgME::Key &key, bool secret);

// Resolve a key argument among keys; on failure the message names the candidates, each with
// its key ID, which identifies it exactly.
std::optional<GpgME::Key> chooseKey(const std::vector<GpgME::Key> &keys, const QString &query, bool secret,
                                    QString *error);

} // namespace pgpcmd
