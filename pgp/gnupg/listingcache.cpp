#include "pgp/gnupg/listingcache.h"

#include "pgp/gnupg/context.h"

#include <gpgme++/context.h>
#include <gpgme++/engineinfo.h>
#include <gpgme++/key.h>
#include <gpgme.h>

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

constexpr QByteArrayView kMagic("TAVELIN-PGP-LISTING 1\n");
// BLAKE2b: several times faster than Qt's SHA-256, which would cost a hit milliseconds on a big
// keyring. It tells damage; whoever could forge it could change the keyrings themselves.
constexpr int kChecksumSize = 32;
constexpr qint64 kNsPerSecond = 1000000000;
// File systems keep change times to a second or two (FAT, some network shares) or to the
// kernel's tick: a file changed twice within that can show the same marks both times. A view
// whose files changed so recently is not kept.
constexpr qint64 kSettleNs = 2 * kNsPerSecond;
// Far beyond any listing the command makes; a bigger file is no entry of ours.
constexpr qint64 kMaxFileSize = qint64(1) << 30;

qint64 nowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

qint64 ns(const timespec &ts)
{
    return qint64(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

void putNumber(QByteArray &out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

bool takeNumber(QByteArrayView bytes, qsizetype *at, quint64 *value)
{
    if (bytes.size() - *at < 8)
        return false;
    *value = qFromLittleEndian<quint64>(bytes.data() + *at);
    *at += 8;
    return true;
}

// The key of a view: one line for each thing, values hex-encoded or numbers, so that no
// value can pass for another line.
struct KeyBuilder
{
    QByteArray out;
    qint64 newest = 0; // the latest change time among the files looked at

    void value(const char *name, QByteArrayView v)
    {
        out += name;
        out += '\t';
        out += v.toByteArray().toHex();
        out += '\n';
    }

    void file(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        value("file", name);
        struct stat st;
        if (::stat(name.constData(), &st) != 0) {
            out += "absent\t" + QByteArray::number(errno) + '\n';
            return;
        }
        out += "mark\t" + QByteArray::number(quint64(st.st_dev)) + '\t' +
               QByteArray::number(quint64(st.st_ino)) + '\t' + QByteArray::number(qint64(st.st_size)) + '\t' +
               QByteArray::number(ns(st.st_mtim)) + '\t' + QByteArray::number(ns(st.st_ctim)) + '\t' +
               QByteArray::number(quint32(st.st_mode)) + '\n';
        newest = std::max({newest, ns(st.st_mtim), ns(st.st_ctim)});
    }
};

// The gpg GPGME starts; a key is made of it even when PATH has none.
QString gpgForKey()
{
    const QString gpg = gpgOnPath();
    return gpg.isEmpty() ? QStringLiteral("/usr/bin/gpg") : gpg;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The library that reads gpg's listing for us; an update may read it differently.
QString gpgmeLibrary()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&gpgme_new), &info) == 0 || !info.dli_fname)
        return {};
    return QFile::decodeName(info.dli_fname);
}

// The home's entries whose names begin with prefix, in order: gpg reads gpg.conf-2.2 and the
// like before gpg.conf.
QStringList entriesStartingWith(const QString &home, const char *prefix)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(home).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrncmp(entry->d_name, prefix, qstrlen(prefix)) == 0)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
}

QString cacheFileName(bool secret)
{
    return secret ? QStringLiteral("/.pgp-listing-kvs") : QStringLiteral("/.pgp-listing-kv");
}

} // namespace

QByteArray encodeEntry(const ListingEntry &entry)
{
    QByteArray out;
    out.reserve(entry.key.size() + entry.listing.size() + 128);
    out += kMagic;
    putNumber(out, quint64(entry.key.size()));
    out += entry.key;
    putNumber(out, quint64(entry.madeAt));
    putNumber(out, quint64(entry.validUntil));
    putNumber(out, quint64(entry.listing.size()));
    out += entry.listing;
    out += QCryptographicHash::hash(out, QCryptographicHash::Blake2b_256);
    return out;
}

std::optional<ListingEntry> decodeEntry(QByteArrayView bytes)
{
    if (!bytes.startsWith(kMagic) || bytes.size() < kMagic.size() + kChecksumSize)
        return std::nullopt;
    const QByteArrayView body = bytes.first(bytes.size() - kChecksumSize);
    qsizetype at = kMagic.size();
    ListingEntry entry;
    quint64 keySize = 0, madeAt = 0, validUntil = 0, listingSize = 0;
    if (!takeNumber(body, &at, &keySize) || keySize > quint64(body.size() - at))
        return std::nullopt;
    entry.key = body.sliced(at, qsizetype(keySize)).toByteArray();
    at += qsizetype(keySize);
    if (!takeNumber(body, &at, &madeAt) || !takeNumber(body, &at, &validUntil) ||
        !takeNumber(body, &at, &listingSize) || listingSize != quint64(body.size() - at))
        return std::nullopt;
    if (QCryptographicHash::hash(body, QCryptographicHash::Blake2b_256) != bytes.last(kChecksumSize))
        return std::nullopt;
    entry.listing = body.sliced(at).toByteArray();
    entry.madeAt = qint64(madeAt);
    entry.validUntil = qint64(validUntil);
    return entry;
}

qint64 earliestAfter(const std::vector<qint64> &times, qint64 now)
{
    // In whole seconds, as gpg compares them: a key that ends at second t has ended for any
    // clock reading within that second. A time past what ns can count is never reached.
    const qint64 second = now / kNsPerSecond;
    const qint64 never = std::numeric_limits<qint64>::max();
    qint64 earliest = never;
    for (const qint64 t : times) {
        if (t > second && t < never / kNsPerSecond && t * kNsPerSecond < earliest)
            earliest = t * kNsPerSecond;
    }
    return earliest;
}

std::optional<std::vector<QString>> configuredFiles(QByteArrayView config, const QString &home)
{
    std::vector<QString> files;
    for (const QByteArray &raw : config.toByteArray().split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith("--"))
            line = line.mid(2);
        qsizetype cut = 0;
        while (cut < line.size() && !std::isspace(uchar(line[cut])) && line[cut] != '=')
            ++cut;
        const QByteArray name = line.left(cut).toLower();
        QByteArray value = line.mid(cut).trimmed();
        if (value.startsWith('='))
            value = value.mid(1).trimmed();
        if (name == "homedir" || name == "use-keyboxd" || name == "keyboxd-program")
            return std::nullopt;
        if (name != "keyring" && name != "primary-keyring" && name != "trustdb-name")
            continue;
        // A keyring may name its format, once, and with a name after it; anything else with a
        // ':' gpg refuses. The trust database's name is a file name as it stands.
        if (name != "trustdb-name") {
            bool typed = false;
            for (const char *engine : {"gnupg-ring:", "gnupg-kbx:"}) {
                const qsizetype length = qstrlen(engine);
                if (!typed && value.startsWith(engine) && value.size() > length) {
                    value = value.mid(length);
                    typed = true;
                }
            }
            if (!typed && value.contains(':'))
                return std::nullopt;
        }
        // gpg takes a bare name in the home and a path with a folder as it stands, after
        // expanding "~" and quotes: only the plain forms are followed here, and only a name
        // whose bytes our file names give back as they are.
        if (value.isEmpty() || value.contains('"') || value.startsWith('~') ||
            QFile::encodeName(QFile::decodeName(value)) != value)
            return std::nullopt;
        if (value.startsWith('/'))
            files.push_back(QFile::decodeName(value));
        else if (value.contains('/'))
            return std::nullopt;
        else
            files.push_back(home + u'/' + QFile::decodeName(value));
    }
    return files;
}

ListingCache::ListingCache(const QString &home, bool secret, const QString &filter, const QString &shownRing)
    : file_(home + cacheFileName(secret)), gpg_(gpgForKey())
{
    madeAt_ = nowNs();
    KeyBuilder k;
    k.value("command", secret ? "-kvs" : "-kv");
    k.value("filter", filter.toUtf8());
    k.value("home", QFile::encodeName(home));
    k.value("ring", shownRing.toUtf8());
    // Dates are shown in UTC today; the zone is part of the view all the same, so that a
    // listing in local time could never outlive a change of zone.
    k.value("tz", qgetenv("TZ"));
    k.value("tzdir", qgetenv("TZDIR"));
    k.file(QStringLiteral("/etc/localtime"));
    // The programs that make the listing: this command, the library that reads gpg, gpg.
    k.file(QStringLiteral("/proc/self/exe"));
    k.file(gpgmeLibrary());
    k.file(gpg_);

    bool resolvable = true;
    QStringList configs;
    for (const QString &name : entriesStartingWith(home, "gpg.conf"))
        configs << home + u'/' + name;
    configs << home + QStringLiteral("/gpg.conf") << home + QStringLiteral("/common.conf")
            << QStringLiteral("/etc/gnupg/gpg.conf") << QStringLiteral("/etc/gnupg/common.conf");
    configs.removeDuplicates();
    std::vector<QString> named;
    for (const QString &config : std::as_const(configs)) {
        k.file(config);
        const std::optional<std::vector<QString>> files = configuredFiles(readSmallFile(config), home);
        if (!files)
            resolvable = false;
        else
            named.insert(named.end(), files->begin(), files->end());
    }
    for (const char *name : {"/pubring.pgp", "/pubring.kbx", "/pubring.gpg", "/trustdb.gpg", "/secring.gpg",
                             "/.gpg-v21-migrated"})
        k.file(home + QLatin1String(name));
    for (const QString &file : named)
        k.file(file);
    if (secret)
        k.file(home + QStringLiteral("/private-keys-v1.d"));
    key_ = k.out;
    storable_ = resolvable && k.newest < madeAt_ - kSettleNs;
}

std::optional<QByteArray> ListingCache::lookup() const
{
    const int fd =
        ::open(QFile::encodeName(file_).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Only a file of ours that nobody else could have written is read at all.
    struct stat st;
    QFile file;
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
        st.st_size > 0 && st.st_size < kMaxFileSize && file.open(fd, QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    ::close(fd);
    const std::optional<ListingEntry> entry = decodeEntry(bytes);
    if (!entry || entry->key != key_)
        return std::nullopt;
    // A clock set back to before the entry was made could stand before a key's start.
    const qint64 now = nowNs();
    if (now < entry->madeAt || now >= entry->validUntil)
        return std::nullopt;
    return entry->listing;
}

void ListingCache::store(const QByteArray &listing, const std::vector<GpgME::Key> &keys,
                         GpgME::Context &ctx) const
{
    const char *used = ctx.engineInfo().fileName();
    if (!storable_ || !used || !sameFile(QFile::decodeName(used), gpg_))
        return;
    std::vector<qint64> times;
    for (const GpgME::Key &key : keys) {
        for (const GpgME::Subkey &sub : key.subkeys()) {
            times.push_back(qint64(sub.creationTime()));
            times.push_back(qint64(sub.expirationTime()));
        }
    }
    ListingEntry entry;
    entry.key = key_;
    entry.madeAt = madeAt_;
    entry.validUntil = earliestAfter(times, madeAt_);
    entry.listing = listing;
    const QByteArray bytes = encodeEntry(entry);

    // Written beside and renamed over: a reader sees the old entry or the new one, whole.
    QByteArray temp = QFile::encodeName(file_) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    QFile file;
    const bool written =
        file.open(fd, QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    file.close();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.constData(), QFile::encodeName(file_).constData()) != 0)
        ::unlink(temp.constData());
}

} // namespace pgpcmd
