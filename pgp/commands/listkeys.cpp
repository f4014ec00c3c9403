// -kv and -kvs: the listings, in the classic layout on standard output.
#include "pgp/commands/handlers.h"

#include "pgp/files/beside.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/fallbackkeyring.h"
#include "pgp/gnupg/gpgmehandles.h"
#include "pgp/gnupg/home.h"
#include "pgp/gnupg/keys.h"
#include "pgp/gnupg/listingcache.h"
#include "pgp/gnupg/session.h"
#include "pgp/rules/listing.h"
#include "pgp/terminal/console.h"
#include "platform/paths/cp1252.h"

#include <gpgme++/data.h>
#include <gpgme++/importresult.h>
#include <gpgme.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

using console::say;

bool writeAllStdout(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The listing goes to a file through standard output (the listing scripts): a full disk
// must be named as such, not taken for a fault of the listing.
QString listingNotWritten()
{
    const int err = errno;
    return QStringLiteral("não foi possível escrever a listagem: %1")
        .arg(reason(GpgME::Error(gpg_error(gpgme_err_code_from_errno(err ? err : EIO)))));
}

} // namespace

int listKeysCommand(const Options &o, bool secret)
{
    QString error;
    const std::optional<QString> home = prepareHome(&error);
    if (!home)
        return fail(error);
    const QString ring =
        *home + (secret ? QStringLiteral("/private-keys-v1.d") : QStringLiteral("/pubring.pgp"));
    // An unchanged home is listed from the cache without starting gpg at all.
    const ListingCache cache(*home, secret, o.userId, shownPath(ring));
    if (const std::optional<QByteArray> kept = cache.lookup())
        return writeAllStdout(*kept) ? 0 : fail(listingNotWritten());

    Session s;
    if (!s.open(&error, false))
        return fail(error);
    // The listing shows no validity. Under its own trust model gpg would weigh every key
    // against the trust database: a quarter of the listing of a big keyring.
    if (const GpgME::Error err = s.ctx->setFlag("trust-model", "always"))
        return fail(reason(err));
    std::vector<GpgME::Key> keys = listKeys(*s.ctx, secret ? KeySet::Secret : KeySet::Public, &error);
    if (!error.isEmpty())
        return fail(error);
    // Neither shown nor kept: the keys of a keyring that is not the office's.
    if (fallbackKeyringsUsed())
        return fail(fallbackKeyringReason());
    QList<ListedKey> listed;
    for (const GpgME::Key &key : keys) {
        ListedKey l = toListed(key);
        if (!o.userId.isEmpty()) {
            const bool hit = std::any_of(l.userIds.cbegin(), l.userIds.cend(), [&](const QString &uid) {
                return listedUserId(uid).contains(o.userId, Qt::CaseInsensitive);
            });
            if (!hit)
                continue;
        }
        listed << l;
    }
    const QByteArray bytes = win::toCp1252(listingText(shownPath(ring), listed, secret));
    if (!writeAllStdout(bytes))
        return fail(listingNotWritten());
    cache.store(bytes, keys, *s.ctx);
    return 0;
}

} // namespace pgpcmd
