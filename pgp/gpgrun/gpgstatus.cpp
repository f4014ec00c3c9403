#include "pgp/gpgrun/gpgstatus.h"

#include <gpgme.h>

#include <QList>

#include <algorithm>
#include <cstring>
#include <locale.h>
#include <vector>

namespace pgpcmd {
namespace {

// An error code as gpg writes it: a number, or a number, '_' and the code's name ("89_BAD_DATA").
gpg_err_code_t codeOf(const QByteArray &field)
{
    const qsizetype underscore = field.indexOf('_');
    bool ok = false;
    const qulonglong value = (underscore < 0 ? field : field.left(underscore)).toULongLong(&ok);
    return ok ? gpg_err_code(gpg_error_t(value)) : GPG_ERR_GENERAL;
}

// The system error whose text is text, as gpg's log gives it (strerror in the locale gpg runs
// in, which is ours, or in C); GPG_ERR_NO_ERROR when none is.
gpg_err_code_t systemErrorNamed(QByteArrayView text)
{
    struct Named
    {
        QByteArray text;
        gpg_err_code_t code;
    };
    static const std::vector<Named> known = [] {
        std::vector<Named> table;
        for (const char *name : {"C", ""}) {
            const locale_t locale = ::newlocale(LC_ALL_MASK, name, locale_t(nullptr));
            if (locale == locale_t(nullptr))
                continue;
            for (int e = 1; e < 200; ++e) {
                const gpg_err_code_t code = gpgme_err_code_from_errno(e);
                if (code != GPG_ERR_UNKNOWN_ERRNO)
                    table.push_back({QByteArray(::strerror_l(e, locale)), code});
            }
            ::freelocale(locale);
        }
        return table;
    }();
    for (const Named &n : known) {
        if (n.text == text)
            return n.code;
    }
    return GPG_ERR_NO_ERROR;
}

GpgME::Signature::Validity trustOf(QByteArrayView keyword)
{
    if (keyword == "TRUST_ULTIMATE")
        return GpgME::Signature::Ultimate;
    if (keyword == "TRUST_FULLY")
        return GpgME::Signature::Full;
    if (keyword == "TRUST_MARGINAL")
        return GpgME::Signature::Marginal;
    if (keyword == "TRUST_NEVER")
        return GpgME::Signature::Never;
    return GpgME::Signature::Unknown;
}

} // namespace

void GpgStatus::feed(QByteArrayView line)
{
    constexpr QByteArrayView prefix("[GNUPG:] ");
    if (!line.startsWith(prefix))
        return;
    line = line.sliced(prefix.size());
    if (line.endsWith('\r'))
        line.chop(1);
    anyStatus_ = true;
    const qsizetype space = line.indexOf(' ');
    const QByteArrayView keyword = space < 0 ? line : line.first(space);
    const QByteArray rest = space < 0 ? QByteArray() : line.sliced(space + 1).toByteArray();
    const QList<QByteArray> f = rest.split(' ');
    auto field = [&](qsizetype i) { return i < f.size() ? f[i] : QByteArray(); };

    // The session key opened the message: what gpg reads from now on is decrypted.
    if (keyword == "DECRYPTION_INFO" || keyword == "PLAINTEXT")
        dataOpened_ = true;

    if (keyword == "PROGRESS") {
        // PROGRESS <what> <char> <cur> <total> [<units>]
        const qint64 total = field(3).toLongLong();
        if (total > 0) {
            progressDone_ = field(2).toLongLong();
            progressTotal_ = total;
        }
    } else if (keyword == "GET_HIDDEN" || keyword == "GET_LINE" || keyword == "GET_BOOL") {
        question_ = field(0);
        hidden_ = keyword == "GET_HIDDEN";
    } else if (keyword == "USERID_HINT") {
        userIdHint_ = rest;
    } else if (keyword == "BAD_PASSPHRASE") {
        badPassphrase_ = true;
    } else if (keyword == "GOOD_PASSPHRASE") {
        badPassphrase_ = false;
    } else if (keyword == "ERROR") {
        // Only a failed unlock of the session key says more than DECRYPTION_FAILED will.
        const gpg_err_code_t code = codeOf(field(1));
        if (field(0) == "pkdecrypt_failed" && (code == GPG_ERR_CANCELED || code == GPG_ERR_FULLY_CANCELED))
            pkdecryptFailed_ = GPG_ERR_CANCELED;
        else if (field(0) == "pkdecrypt_failed" && code == GPG_ERR_BAD_PASSPHRASE)
            pkdecryptFailed_ = code;
        // Any other (two plaintexts in one message, a keyring gpg could not open) leaves the
        // data in doubt.
        else if (field(0) != "pkdecrypt_failed" && code != GPG_ERR_NO_ERROR &&
                 statusError_ == GPG_ERR_NO_ERROR)
            statusError_ = code;
    } else if (keyword == "NODATA") {
        // Where a packet was expected something else was found: data after the message's end.
        noData_ = true;
    } else if (keyword == "FAILURE") {
        // gpg-exit only repeats that something failed, which the other lines tell better.
        if (field(0) != "gpg-exit" && failure_ == GPG_ERR_NO_ERROR)
            failure_ = codeOf(field(1));
    } else if (keyword == "INV_RECP" || keyword == "INV_SGNR") {
        // As GPGME tells it: the reason gpg gives is in its own log.
        if (invalidKey_ == GPG_ERR_NO_ERROR)
            invalidKey_ = keyword == "INV_RECP" ? GPG_ERR_UNUSABLE_PUBKEY : GPG_ERR_UNUSABLE_SECKEY;
    } else if (keyword == "ENC_TO" || keyword == "BEGIN_DECRYPTION") {
        decryptionBegun_ = true;
    } else if (keyword == "DECRYPTION_FAILED") {
        decryptionFailed_ = true;
    } else if (keyword == "DECRYPTION_OKAY") {
        decryptionOkay_ = true;
    } else if (keyword == "NO_SECKEY") {
        noSecretKey_ = true;
    } else if (keyword == "SIG_CREATED") {
        signatureCreated_ = true;
    } else if (keyword == "END_ENCRYPTION") {
        encryptionEnded_ = true;
    } else if (keyword == "PLAINTEXT") {
        // PLAINTEXT <format> <timestamp> [<filename>]
        storedName_ = field(2);
        plaintextSeen_ = true;
    } else {
        signatureLine(keyword, f);
    }
}

void GpgStatus::feedLog(QByteArrayView line)
{
    constexpr QByteArrayView prefix("gpg: ");
    if (!line.startsWith(prefix))
        return;
    line = line.sliced(prefix.size());
    if (line.endsWith('\r'))
        line.chop(1);
    // "...: <the system's reason>" ends every report of a failed system call.
    const qsizetype colon = line.lastIndexOf(": ");
    const gpg_err_code_t reason = colon < 0 ? GPG_ERR_NO_ERROR : systemErrorNamed(line.sliced(colon + 2));
    if (reason != GPG_ERR_NO_ERROR)
        loggedReason_ = reason;
    // The files gpg was given are descriptors, which it names "-&6" or "[fd 6]": "error writing
    // to '-&6': ...", "[fd 6]: write error: ...", "error closing '-&6': ...". Only gpg's own
    // words begin a line; a user ID or a name from a message comes after them, quoted.
    const QByteArrayView head = colon < 0 ? line : line.first(colon);
    const bool aboutDescriptor =
        head.startsWith("[fd ") ||
        ((head.startsWith("error ") || head.startsWith("Error ")) && head.contains("'-&"));
    if (aboutDescriptor && colon >= 0 && fileFailed_ == GPG_ERR_NO_ERROR)
        fileFailed_ = reason != GPG_ERR_NO_ERROR ? reason : GPG_ERR_EIO;
    // The literal data was not written whole (a write failed, the data ended early); no
    // signature after it was checked.
    if (line.startsWith("handle plaintext failed: ") || line.startsWith("problem reading source")) {
        if (plaintextFailed_ == GPG_ERR_NO_ERROR)
            plaintextFailed_ = reason != GPG_ERR_NO_ERROR ? reason : GPG_ERR_TRUNCATED;
    }
}

void GpgStatus::signatureLine(QByteArrayView keyword, const QList<QByteArray> &f)
{
    auto field = [&](qsizetype i) { return i < f.size() ? f[i] : QByteArray(); };
    // NEWSIG opens a signature; a verdict without one (older gpg) opens its own.
    auto verdict = [&](gpg_err_code_t status) {
        if (signatures_.empty() || !openedByNewsig_)
            signatures_.emplace_back();
        openedByNewsig_ = false;
        SeenSignature &sig = signatures_.back();
        sig.status = status;
        sig.fingerprint = field(0);
        return &sig;
    };
    // <keyid> <user ID>: the user ID to the end of the line, with '%' and control characters
    // percent-escaped; "[?]" when the key has none.
    auto named = [&](gpg_err_code_t status) {
        const QByteArray userId = QByteArray::fromPercentEncoding(f.mid(1).join(' '));
        verdict(status)->userId = userId == "[?]" ? QByteArray() : userId;
    };
    if (keyword == "NEWSIG") {
        signatures_.emplace_back();
        openedByNewsig_ = true;
    } else if (keyword == "GOODSIG") {
        named(GPG_ERR_NO_ERROR);
    } else if (keyword == "EXPSIG") {
        named(GPG_ERR_SIG_EXPIRED);
    } else if (keyword == "EXPKEYSIG") {
        named(GPG_ERR_KEY_EXPIRED);
    } else if (keyword == "REVKEYSIG") {
        named(GPG_ERR_CERT_REVOKED);
    } else if (keyword == "BADSIG") {
        named(GPG_ERR_BAD_SIGNATURE);
        signatureError_ = true;
    } else if (keyword == "ERRSIG") {
        signatureError_ = true;
        // ERRSIG <keyid> <pkalgo> <hashalgo> <class> <time> <rc> [<fpr>]
        const QByteArray rc = field(5);
        SeenSignature *sig = verdict(rc == "9"   ? GPG_ERR_NO_PUBKEY
                                     : rc == "4" ? GPG_ERR_UNSUPPORTED_ALGORITHM
                                                 : GPG_ERR_GENERAL);
        sig->created = field(4).toLongLong();
        if (!field(6).isEmpty() && field(6) != "-")
            sig->fingerprint = field(6);
    } else if (keyword == "VALIDSIG" && !signatures_.empty()) {
        // VALIDSIG <fpr> <date> <timestamp> ...
        signatures_.back().fingerprint = field(0);
        signatures_.back().created = field(2).toLongLong();
    } else if (keyword.startsWith("TRUST_") && !signatures_.empty()) {
        signatures_.back().validity = trustOf(keyword);
    }
}

GpgME::Error GpgStatus::result(int exitCode) const
{
    auto error = [](gpg_err_code_t code) { return GpgME::Error::fromCode(code); };
    // Why gpg failed when no status line says: the system's reason it logged, if any.
    const gpg_err_code_t unexplained = loggedReason_ != GPG_ERR_NO_ERROR ? loggedReason_ : GPG_ERR_GENERAL;
    if (badPassphrase_)
        return error(GPG_ERR_BAD_PASSPHRASE);
    // A file gpg could not write (a full disk) or read is the cause of whatever followed.
    if (fileFailed_ != GPG_ERR_NO_ERROR)
        return error(fileFailed_);
    if (operation_ == Operation::Decrypt) {
        // As GPGME weighs them: why the session key failed, then whose key was missing.
        if (decryptionFailed_ && pkdecryptFailed_ != GPG_ERR_NO_ERROR)
            return error(pkdecryptFailed_);
        // A keyring gpg could not open is why it found no key; two plaintexts, why it failed.
        if (statusError_ != GPG_ERR_NO_ERROR)
            return error(statusError_);
        if (decryptionFailed_)
            return error(noSecretKey_ ? GPG_ERR_NO_SECKEY : GPG_ERR_DECRYPT_FAILED);
        // After a bad signature gpg stops short of DECRYPTION_OKAY, although all was decrypted:
        // that is for the signature report to refuse. A file gpg began to decrypt is a message,
        // whatever stopped gpg; so may be one it said nothing of before it failed.
        const bool badSignature =
            std::any_of(signatures_.cbegin(), signatures_.cend(),
                        [](const SeenSignature &s) { return s.status == GPG_ERR_BAD_SIGNATURE; });
        if (!decryptionOkay_ && !(plaintextSeen_ && badSignature))
            return error(loggedReason_ != GPG_ERR_NO_ERROR                    ? loggedReason_
                         : decryptionBegun_ || (!anyStatus_ && exitCode != 0) ? GPG_ERR_GENERAL
                                                                              : GPG_ERR_NO_DATA);
        if (failure_ != GPG_ERR_NO_ERROR)
            return error(failure_);
        if (plaintextFailed_ != GPG_ERR_NO_ERROR)
            return error(plaintextFailed_);
        if (noData_)
            return error(GPG_ERR_BAD_DATA);
        if (exitCode < 0)
            return error(GPG_ERR_GENERAL);
        // gpg says DECRYPTION_OKAY once the data is decrypted, even when it could not write it
        // or found the message malformed; its exit status tells. A signature it could not check
        // (or a bad one, refused later) is the one error after which the file is whole.
        if (exitCode != 0 && !signatureError_)
            return error(unexplained);
        return {};
    }
    if (invalidKey_ != GPG_ERR_NO_ERROR)
        return error(invalidKey_);
    if (failure_ != GPG_ERR_NO_ERROR)
        return error(failure_);
    if (exitCode != 0 || !signatureCreated_ || !encryptionEnded_)
        return error(unexplained);
    return {};
}

} // namespace pgpcmd
