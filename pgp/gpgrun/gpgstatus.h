// What gpg tells on its status descriptor while it decrypts or signs and encrypts a file for us,
// read one line at a time: the outcome in the words GPGME would have used (so the messages stay
// the ones the user knows), the stored file name, the signatures, the progress and the
// questions gpg asks on its command descriptor.
#pragma once

#include <gpgme++/error.h>
#include <gpgme++/verificationresult.h>

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace pgpcmd {

// One signature as gpg reported it.
struct SeenSignature
{
    // The signing key's fingerprint from VALIDSIG, else the key ID gpg gave.
    QByteArray fingerprint;
    // The user ID gpg names the signing key by (its primary one), as bytes; empty when gpg
    // named none.
    QByteArray userId;
    qint64 created = 0;
    // GPG_ERR_NO_ERROR for a good signature, else why it is not (GPG_ERR_BAD_SIGNATURE,
    // GPG_ERR_NO_PUBKEY, an expired or revoked key...).
    gpg_err_code_t status = GPG_ERR_GENERAL;
    GpgME::Signature::Validity validity = GpgME::Signature::Unknown;
};

class GpgStatus
{
public:
    enum class Operation
    {
        Decrypt,
        EncryptSign,
    };

    explicit GpgStatus(Operation operation) : operation_(operation) {}

    // One status line without its line end; anything that is not a "[GNUPG:] " line is ignored.
    void feed(QByteArrayView line);
    // One line of gpg's log (its standard error) without its line end. The status lines do not
    // tell that gpg could not write or read a file it was given as a descriptor ("error writing
    // to '-&6': No space left on device"), nor the system's reason for a failure; the log is
    // read for those. It only ever turns an outcome into a failure, never into a success.
    void feedLog(QByteArrayView line);

    // The keyword of the question gpg now waits to have answered on the command descriptor
    // ("passphrase.enter"), empty when none; answered() clears it.
    const QByteArray &question() const { return question_; }
    bool questionIsHidden() const { return hidden_; }
    void answered()
    {
        question_.clear();
        hidden_ = false;
    }
    // USERID_HINT's text, "LONGKEYID user id": what the passphrase prompt shows.
    const QByteArray &userIdHint() const { return userIdHint_; }

    // The last PROGRESS line's count and total (same units), total 0 before the first.
    qint64 progressDone() const { return progressDone_; }
    qint64 progressTotal() const { return progressTotal_; }
    // Whether the progress is the data's: while decrypting, only once the session key is open
    // (before that gpg reads the message's head, and reads to the end one it cannot open).
    bool progressIsData() const { return operation_ == Operation::EncryptSign || dataOpened_; }

    // The outcome once gpg has ended; exitCode is its exit status, or -1 when a signal ended it.
    GpgME::Error result(int exitCode) const;

    // PLAINTEXT's file name, percent-escaped as gpg writes it.
    const QByteArray &storedName() const { return storedName_; }
    const std::vector<SeenSignature> &signatures() const { return signatures_; }

private:
    void signatureLine(QByteArrayView keyword, const QList<QByteArray> &fields);

    Operation operation_;
    QByteArray question_;
    bool hidden_ = false;
    QByteArray userIdHint_;
    qint64 progressDone_ = 0;
    qint64 progressTotal_ = 0;
    QByteArray storedName_;
    std::vector<SeenSignature> signatures_;
    bool openedByNewsig_ = false; // the last signature awaits its verdict
    bool dataOpened_ = false;

    bool badPassphrase_ = false;
    gpg_err_code_t pkdecryptFailed_ = GPG_ERR_NO_ERROR;
    bool decryptionFailed_ = false;
    bool decryptionOkay_ = false;
    bool decryptionBegun_ = false; // ENC_TO or BEGIN_DECRYPTION: the file is a message
    bool anyStatus_ = false;
    bool plaintextSeen_ = false;
    bool noSecretKey_ = false;
    gpg_err_code_t failure_ = GPG_ERR_NO_ERROR;
    gpg_err_code_t invalidKey_ = GPG_ERR_NO_ERROR;
    bool signatureCreated_ = false;
    bool encryptionEnded_ = false;
    // An ERROR line of the data (two plaintexts, a keyring gpg could not open), NODATA.
    gpg_err_code_t statusError_ = GPG_ERR_NO_ERROR;
    bool noData_ = false;
    // A signature gpg counted as an error (ERRSIG, BADSIG): the one reason for a non-zero exit
    // after which the decrypted file is still whole.
    bool signatureError_ = false;
    // From the log: a failed read or write of a descriptor, the literal data not handled, and
    // the last system reason given for anything.
    gpg_err_code_t fileFailed_ = GPG_ERR_NO_ERROR;
    gpg_err_code_t plaintextFailed_ = GPG_ERR_NO_ERROR;
    gpg_err_code_t loggedReason_ = GPG_ERR_NO_ERROR;
};

} // namespace pgpcmd
