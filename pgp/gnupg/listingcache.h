// The key listing kept in the home, so that asking again of a home that has not changed costs
// no gpg run (gpg's start and its reading of the keyring are nearly all of a listing's time).
// An entry is shown only while everything the listing depends on is as it was when it was
// made: the keyrings, the trust database and the configuration (each file's device, inode,
// size and change times, or its absence), the programs that make it, the request and the
// time zone, and a clock before the next moment at which a key of the home starts or ends.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace GpgME {
class Context;
class Key;
} // namespace GpgME

namespace pgpcmd {

struct ListingEntry
{
    QByteArray key;        // what the listing was made from (ListingCache::key)
    qint64 madeAt = 0;     // ns since the epoch, when the files were looked at
    qint64 validUntil = 0; // ns since the epoch; the entry is stale from then on
    QByteArray listing;    // the bytes the command writes
};

// The cache file's bytes for an entry, ending with a checksum of all before it.
QByteArray encodeEntry(const ListingEntry &entry);
// The entry the bytes hold, or nullopt when they are not one whole entry of this format.
std::optional<ListingEntry> decodeEntry(QByteArrayView bytes);

// The earliest of times (seconds since the epoch; 0 is none) after now (ns), in ns; the end of
// time when there is none.
qint64 earliestAfter(const std::vector<qint64> &times, qint64 now);

// The files named by the options of a GnuPG configuration file that hold keys or trust
// (keyring, primary-keyring, trustdb-name), as host paths in home; nullopt when the
// configuration takes keys from somewhere no file stands for (another home, the keybox
// daemon) or names them in a form we do not resolve as gpg would: such a home is never cached.
std::optional<std::vector<QString>> configuredFiles(QByteArrayView config, const QString &home);

class ListingCache
{
public:
    // Looks at everything the listing of home depends on; secret selects -kvs, filter is the
    // user ID argument, shownRing the "Key ring:" path as the listing shows it.
    ListingCache(const QString &home, bool secret, const QString &filter, const QString &shownRing);

    // The listing kept for exactly this view, or nullopt.
    std::optional<QByteArray> lookup() const;
    // Keeps listing, made by ctx's gpg from keys (the whole keyring), for this view. Does
    // nothing when the home changed just before (a change within the file system's time
    // resolution could leave the same marks), or when ctx runs another gpg than the one looked at.
    void store(const QByteArray &listing, const std::vector<GpgME::Key> &keys, GpgME::Context &ctx) const;

private:
    QString file_;
    QString gpg_;
    QByteArray key_;
    qint64 madeAt_ = 0;
    bool storable_ = false;
};

} // namespace pgpcmd
