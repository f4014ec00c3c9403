#include "pgp/files/keyring.h"

#include "pgp/files/inputs.h"
#include "pgp/rules/reasons.h"

#include <gpgme.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

constexpr int kSecretKeyTag = 5;
constexpr int kPublicKeyTag = 6;
constexpr int kRingTrustTag = 12;

// Reads a big-endian number of n bytes at at; false past the end.
bool readNumber(QByteArrayView bytes, qsizetype at, int n, quint64 *value)
{
    if (at < 0 || n > bytes.size() - at)
        return false;
    *value = 0;
    for (int i = 0; i < n; ++i)
        *value = (*value << 8) | quint8(bytes[at + i]);
    return true;
}

// gpg takes NAME.lock for the whole of its write, and what it leaves beside the keyring is its
// own then. The lock file names the process that made it ("%10d\n" and the host); one left by
// a killed gpg names a process that is gone, and gpg itself takes such a lock over.
bool keyringLockHeld(const QByteArray &lock)
{
    QFile file(QFile::decodeName(lock));
    if (!file.exists() && !QFileInfo(file).isSymLink())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    bool ok = false;
    const int pid = file.read(11).trimmed().toInt(&ok);
    if (!ok || pid <= 0)
        return true;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // A gpg killed with the tool that started it is nobody's child until init reaps it, which
    // may take seconds: until then it is there, a zombie, and holds nothing.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const qsizetype afterName = fields.lastIndexOf(") ");
    return afterName < 0 || fields.mid(afterName + 2, 1) != "Z";
}

QString cutShort(qsizetype at)
{
    return QStringLiteral("cortado no meio do pacote do byte %1").arg(at);
}

} // namespace

std::optional<QString> keyringDamage(QByteArrayView bytes)
{
    qsizetype at = 0;
    bool first = true;
    while (at < bytes.size()) {
        const qsizetype packet = at;
        const quint8 ctb = quint8(bytes[at++]);
        if (!(ctb & 0x80))
            return QStringLiteral("byte inválido (0x%1) no byte %2")
                .arg(ctb, 2, 16, QLatin1Char('0'))
                .arg(packet);
        int tag = 0;
        quint64 length = 0;
        bool toEnd = false;
        if (ctb & 0x40) {
            tag = ctb & 0x3f;
            // New format: one, two or five length bytes, or partial lengths chained up to a
            // last plain length.
            for (;;) {
                quint64 o1 = 0;
                if (!readNumber(bytes, at, 1, &o1))
                    return cutShort(packet);
                ++at;
                quint64 part = 0;
                bool partial = false;
                if (o1 < 192) {
                    part = o1;
                } else if (o1 < 224) {
                    quint64 o2 = 0;
                    if (!readNumber(bytes, at, 1, &o2))
                        return cutShort(packet);
                    ++at;
                    part = ((o1 - 192) << 8) + o2 + 192;
                } else if (o1 == 255) {
                    if (!readNumber(bytes, at, 4, &part))
                        return cutShort(packet);
                    at += 4;
                } else {
                    part = quint64(1) << (o1 & 0x1f);
                    partial = true;
                }
                if (part > quint64(bytes.size() - at))
                    return cutShort(packet);
                if (!partial) {
                    length = part;
                    break;
                }
                at += qsizetype(part);
            }
        } else {
            tag = (ctb >> 2) & 0x0f;
            const int lengthType = ctb & 0x03;
            if (lengthType == 3) {
                toEnd = true;
            } else {
                const int n = 1 << lengthType;
                if (!readNumber(bytes, at, n, &length))
                    return cutShort(packet);
                at += n;
            }
        }
        if (tag == 0)
            return QStringLiteral("pacote de tipo 0 no byte %1").arg(packet);
        // GnuPG keeps its ring-trust packets in the keyring, and leaves them alone there once
        // every key is removed: a keyring of them is empty, and the first of anything else
        // must be a key.
        if (first && tag != kRingTrustTag && tag != kPublicKeyTag && tag != kSecretKeyTag)
            return QStringLiteral("não começa por uma chave");
        first = first && tag == kRingTrustTag;
        if (toEnd)
            break;
        if (length > quint64(bytes.size() - at))
            return cutShort(packet);
        at += qsizetype(length);
    }
    return std::nullopt;
}

bool checkKeyring(const QString &hostPath, const QString &shown, QString *error)
{
    if (!QFile::exists(hostPath) && !QFileInfo(hostPath).isSymLink())
        return true;
    QString why;
    const int fd = openRegularFile(hostPath, shown, &why);
    if (fd < 0) {
        *error = QStringLiteral("o chaveiro não pode ser lido: %1").arg(why);
        return false;
    }
    QFile file;
    const bool read = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const QByteArray bytes = read ? file.readAll() : QByteArray();
    if (!read || file.error() != QFileDevice::NoError) {
        if (!read)
            ::close(fd);
        *error = QStringLiteral("o chaveiro %1 não pode ser lido: %2").arg(shown, file.errorString());
        return false;
    }
    if (const std::optional<QString> damage = keyringDamage(bytes)) {
        *error = QStringLiteral("o chaveiro %1 está danificado (%2); nada foi feito. Restaure-o de uma "
                                "cópia de segurança.")
                     .arg(shown, *damage);
        return false;
    }
    return true;
}

QString systemTextInPortuguese(const QByteArray &text)
{
    // GnuPG words a system error as the C library does in its locale; the common ones read
    // as the rest of our reasons do.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    for (const int err : {ENOSPC, EACCES, EPERM, EIO, ENOENT, EROFS, EDQUOT}) {
        if (c && text == ::strerror_l(err, c))
            return reasonText(GpgME::Error(gpg_error(gpgme_err_code_from_errno(err))));
    }
    return QString::fromUtf8(text);
}

bool recoverKeyring(const QString &hostPath)
{
    const QByteArray ring = QFile::encodeName(hostPath);
    const QByteArray backup = ring + '~';
    const QByteArray unfinished = ring + ".tmp";
    if (keyringLockHeld(ring + ".lock"))
        return false;
    struct stat st;
    if (::lstat(unfinished.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(unfinished.constData());
    if (::lstat(ring.constData(), &st) == 0 || errno != ENOENT)
        return false;
    if (::lstat(backup.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // A link keeps the backup where GnuPG looks for it; a file system without links gets it
    // moved back instead.
    return ::link(backup.constData(), ring.constData()) == 0 ||
           ::rename(backup.constData(), ring.constData()) == 0;
}

QString keyringReadFailure(QByteArrayView diagnostics)
{
    bool failed = false;
    for (const QByteArray &line : diagnostics.toByteArray().split('\n')) {
        const QByteArray text = line.trimmed();
        // "can't open '...'" comes before the line that says why.
        const bool opening = text.contains("can't open");
        const bool reading = text.contains("keydb_search") || text.contains("read error") ||
                             text.contains("keyblock resource");
        if (!opening && !reading)
            continue;
        failed = true;
        const qsizetype cut = text.lastIndexOf(": ");
        if (reading && cut >= 0)
            return systemTextInPortuguese(text.mid(cut + 2));
        // "Fatal: can't open '.../trustdb.gpg': Input/output error" gives its reason itself.
        const qsizetype quoted = text.lastIndexOf("': ");
        if (opening && quoted >= 0)
            return systemTextInPortuguese(text.mid(quoted + 3));
    }
    return failed ? QStringLiteral("o GnuPG não conseguiu ler o chaveiro") : QString();
}

QString keyringWriteFailure(QByteArrayView diagnostics)
{
    const QList<QByteArray> lines = diagnostics.toByteArray().split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray text = line.trimmed();
        // The trust database is written beside the keyring whenever a key is made or added.
        const bool writing = text.contains("error writing keyring") ||
                             (text.contains("keyring") && text.contains("failed")) ||
                             (text.contains("trustdb") && text.contains("failed"));
        // The keyring's lock is a file gpg makes beside it first.
        const bool creating = text.contains("can't create") || text.contains("failed to create") ||
                              text.contains("No space left");
        // The new keyring renamed into place, or a key deleted from it.
        const bool replacing = (text.contains("renaming") && text.contains("failed")) ||
                               text.contains("keyblock failed") || text.contains("delete key failed");
        if (!writing && !creating && !replacing)
            continue;
        const qsizetype cut = text.lastIndexOf(": ");
        return systemTextInPortuguese(cut >= 0 ? text.mid(cut + 2) : text);
    }
    return {};
}

} // namespace pgpcmd
