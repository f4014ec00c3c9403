// The gpg that -p and -es run on the files themselves: what its status lines mean (transcripts
// as gpg 2.2 writes them, for each outcome the user gets a message for) and the argument lists
// it is given.
//
// The tables are literals; this file lets char literals become QStrings.
#undef QT_NO_CAST_FROM_ASCII
#include "pgp/gpgrun/agentcache.h"
#include "pgp/gpgrun/gpgrun.h"
#include "pgp/gpgrun/gpgstatus.h"

#include <QTest>

using namespace pgpcmd;

namespace {

// The last 16 digits are the key ID 08FA5A2F5D6BEEDE, which the GOODSIG and BADSIG lines below
// carry. VALIDSIG gives the whole fingerprint.
const QByteArray kFpr = "8BACB5B9F9C725EA33A63A7908FA5A2F5D6BEEDE";

// The lines every decryption for our key begins with.
const QList<QByteArray> kAskedForPassphrase{
    "[GNUPG:] PROGRESS -&5 ? 0 300432 B",
    "[GNUPG:] ENC_TO 73F44C5BA1B8DD98 18 0",
    "[GNUPG:] USERID_HINT 73F44C5BA1B8DD98 Ana Souza <ana@x.com.br>",
    "[GNUPG:] NEED_PASSPHRASE 73F44C5BA1B8DD98 08FA5A2F5D6BEEDE 18 0",
    "[GNUPG:] INQUIRE_MAXLEN 100",
    "[GNUPG:] GET_HIDDEN passphrase.enter",
    "[GNUPG:] GOT_IT",
};

// Builds the transcript of a decryption that reached its end, with the signature lines between the
// plaintext and DECRYPTION_OKAY, where gpg reports them. An empty list gives an unsigned message.
// The stored name stays percent-escaped, and the rows expect it back in that form.
QList<QByteArray> decrypted(const QList<QByteArray> &signatureLines)
{
    return kAskedForPassphrase +
           QList<QByteArray>{"[GNUPG:] DECRYPTION_KEY 412662B8 " + kFpr + " u",
                             "[GNUPG:] BEGIN_DECRYPTION",
                             "[GNUPG:] DECRYPTION_INFO 2 9 0",
                             "[GNUPG:] PLAINTEXT 62 1797459720 Relat%C3%B3rio%20final.xls",
                             "[GNUPG:] PLAINTEXT_LENGTH 300000",
                             "[GNUPG:] PROGRESS -&5 ? 300432 300432 B"} +
           signatureLines +
           QList<QByteArray>{"[GNUPG:] DECRYPTION_OKAY", "[GNUPG:] GOODMDC", "[GNUPG:] END_DECRYPTION"};
}

// "status fingerprint created validity [user ID]" for each signature, to compare in one string.
QString signaturesText(const std::vector<SeenSignature> &signatures)
{
    QStringList out;
    // Each arg() fills the lowest marker left. The user ID goes in last, so a '%' in it cannot be
    // taken for the place of a later value.
    for (const SeenSignature &s : signatures)
        out << QStringLiteral("%1 %2 %3 %4 [%5]")
                   .arg(s.status)
                   .arg(QString::fromLatin1(s.fingerprint))
                   .arg(s.created)
                   .arg(s.validity)
                   .arg(QString::fromUtf8(s.userId));
    // With no signatures this is an empty string, which the rows write as QString().
    return out.join(" | ");
}

} // namespace

// The status tests feed a transcript line by line into a fresh GpgStatus and then ask it for the
// outcome, giving gpg's exit status as the last piece of evidence. Other tests look at its state
// between lines (the pending question, the progress), compare whole argument lists, or read an
// agent's answer. Qt Test runs each slot once for every row of the _data slot named after it.
class TestPgpGpgRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives an operation, its status lines and gpg's exit status, then the error code,
    // stored name and signatures expected. A name or signature seen before a failure is still
    // expected to be reported, so failing rows may have them too.
    void statusLines_data()
    {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("storedName");
        QTest::addColumn<QString>("signatures");

        // This arg() fills %1 with the fingerprint and leaves %2 and %3, which the rows fill with
        // the validity and the user ID by two more arg() calls. The leading 0 is the signature's
        // status, no error.
        const QString good = QStringLiteral("0 %1 1797459720 %2 [%3]").arg(QString::fromLatin1(kFpr));
        // One signature is put together from several lines: the user ID from GOODSIG, the
        // fingerprint and creation time from VALIDSIG, the validity from TRUST_ULTIMATE. They must
        // end up in one entry, not one for each line.
        QTest::newRow("decrypted, good signature of our own key")
            << true
            << decrypted({"[GNUPG:] NEWSIG", "[GNUPG:] SIG_ID kZZm 2026-12-16 1797459720",
                          "[GNUPG:] GOODSIG 08FA5A2F5D6BEEDE Ana Souza <ana@x.com.br>",
                          "[GNUPG:] VALIDSIG " + kFpr + " 2026-12-16 1797459720 0 4 0 22 10 00 " + kFpr,
                          "[GNUPG:] TRUST_ULTIMATE 0 pgp"})
            << 0 << int(GPG_ERR_NO_ERROR) << QByteArray("Relat%C3%B3rio%20final.xls")
            << good.arg(int(GpgME::Signature::Ultimate)).arg("Ana Souza <ana@x.com.br>");
        // TRUST_UNDEFINED is expected as Unknown. The signature is still good, with status 0; just
        // the trust in its key is missing.
        QTest::newRow("decrypted, good signature of a key nobody certified")
            << true
            << decrypted({"[GNUPG:] NEWSIG", "[GNUPG:] GOODSIG 08FA5A2F5D6BEEDE Bruno",
                          "[GNUPG:] VALIDSIG " + kFpr + " 2026-12-16 1797459720 0 4 0 22 10 00 " + kFpr,
                          "[GNUPG:] TRUST_UNDEFINED 0 pgp"})
            << 0 << int(GPG_ERR_NO_ERROR) << QByteArray("Relat%C3%B3rio%20final.xls")
            << good.arg(int(GpgME::Signature::Unknown)).arg("Bruno");
        // gpg escapes '%' and keeps the spaces and the UTF-8 bytes of the user ID.
        QTest::newRow("decrypted, good signature, user ID with a per cent sign")
            << true
            << decrypted({"[GNUPG:] NEWSIG",
                          "[GNUPG:] GOODSIG 08FA5A2F5D6BEEDE Zé 100%25 Sá: \"x\"  <z@x.br>",
                          "[GNUPG:] VALIDSIG " + kFpr + " 2026-12-16 1797459720 0 4 0 22 10 00 " + kFpr,
                          "[GNUPG:] TRUST_UNDEFINED 0 pgp"})
            << 0 << int(GPG_ERR_NO_ERROR) << QByteArray("Relat%C3%B3rio%20final.xls")
            << good.arg(int(GpgME::Signature::Unknown)).arg("Zé 100% Sá: \"x\"  <z@x.br>");
        // gpg puts [?] where it has no user ID. The signature must come back with an empty one,
        // not with the placeholder as a name.
        QTest::newRow("decrypted, good signature of a key without a user ID")
            << true
            << decrypted({"[GNUPG:] NEWSIG", "[GNUPG:] GOODSIG 08FA5A2F5D6BEEDE [?]",
                          "[GNUPG:] VALIDSIG " + kFpr + " 2026-12-16 1797459720 0 4 0 22 10 00 " + kFpr,
                          "[GNUPG:] TRUST_UNDEFINED 0 pgp"})
            << 0 << int(GPG_ERR_NO_ERROR) << QByteArray("Relat%C3%B3rio%20final.xls")
            << good.arg(int(GpgME::Signature::Unknown)).arg(QString());
        QTest::newRow("decrypted, not signed") << true << decrypted({}) << 0 << int(GPG_ERR_NO_ERROR)
                                               << QByteArray("Relat%C3%B3rio%20final.xls") << QString();
        // Exit status 2 is no error here, because the missing public key accounts for it and the
        // file was decrypted. ERRSIG supplies the key ID and the time, and with NO_PUBKEY after it
        // there is still one signature. Its status is GPG_ERR_NO_PUBKEY, its validity 0 and its
        // user ID empty.
        QTest::newRow("decrypted, signed by an unknown key (gpg exits with 2)")
            << true
            << decrypted({"[GNUPG:] NEWSIG", "[GNUPG:] ERRSIG 1122334455667788 22 10 00 1797459720 9 -",
                          "[GNUPG:] NO_PUBKEY 1122334455667788"})
            << 2 << int(GPG_ERR_NO_ERROR) << QByteArray("Relat%C3%B3rio%20final.xls")
            << QStringLiteral("%1 1122334455667788 1797459720 0 []").arg(int(GPG_ERR_NO_PUBKEY));
        // gpg stops after a bad signature: no DECRYPTION_OKAY, and the report refuses the file.
        QTest::newRow("bad signature")
            << true
            << (kAskedForPassphrase +
                QList<QByteArray>{"[GNUPG:] BEGIN_DECRYPTION", "[GNUPG:] PLAINTEXT 62 1797460196 aviso.txt",
                                  "[GNUPG:] NEWSIG", "[GNUPG:] BADSIG 08FA5A2F5D6BEEDE Bruno",
                                  "[GNUPG:] FAILURE gpg-exit 33554433"})
            << 1 << int(GPG_ERR_NO_ERROR) << QByteArray("aviso.txt")
            << QStringLiteral("%1 08FA5A2F5D6BEEDE 0 0 [Bruno]").arg(int(GPG_ERR_BAD_SIGNATURE));
        // A libgpg-error value keeps its source above bit 24 and its code in the low 16 bits:
        // 67108875 is 4 * 16777216 + 11, and 11 is GPG_ERR_BAD_PASSPHRASE. This first, precise
        // reason must outlast the vaguer DECRYPTION_FAILED after it.
        QTest::newRow("wrong passphrase")
            << true
            << (kAskedForPassphrase +
                QList<QByteArray>{"[GNUPG:] ERROR pkdecrypt_failed 67108875", "[GNUPG:] BEGIN_DECRYPTION",
                                  "[GNUPG:] DECRYPTION_FAILED", "[GNUPG:] END_DECRYPTION"})
            << 2 << int(GPG_ERR_BAD_PASSPHRASE) << QByteArray() << QString();
        // The same kind of value with another code: 67108963 - 67108864 = 99, GPG_ERR_CANCELED.
        // The user gave up, which must not be reported as a wrong passphrase.
        QTest::newRow("passphrase prompt cancelled")
            << true
            << (kAskedForPassphrase +
                QList<QByteArray>{"[GNUPG:] ERROR pkdecrypt_failed 67108963", "[GNUPG:] DECRYPTION_FAILED"})
            << 2 << int(GPG_ERR_CANCELED) << QByteArray() << QString();
        // Two vaguer lines follow NO_SECKEY: DECRYPTION_FAILED and a gpg-exit failure whose code,
        // 33554433 - 33554432 = 1, is just the general error. Neither may replace the missing
        // secret key as the reason.
        QTest::newRow("for someone else's key") << true
                                                << QList<QByteArray>{"[GNUPG:] ENC_TO 1122334455667788 18 0",
                                                                     "[GNUPG:] NO_SECKEY 1122334455667788",
                                                                     "[GNUPG:] BEGIN_DECRYPTION",
                                                                     "[GNUPG:] DECRYPTION_FAILED",
                                                                     "[GNUPG:] END_DECRYPTION",
                                                                     "[GNUPG:] FAILURE gpg-exit 33554433"}
                                                << 2 << int(GPG_ERR_NO_SECKEY) << QByteArray() << QString();
        // With no earlier reason, DECRYPTION_FAILED itself becomes the error.
        QTest::newRow("damaged message")
            << true << QList<QByteArray>{"[GNUPG:] BEGIN_DECRYPTION", "[GNUPG:] DECRYPTION_FAILED"} << 2
            << int(GPG_ERR_DECRYPT_FAILED) << QByteArray() << QString();
        // NODATA gives the reason, and the general gpg-exit failure after it must not hide it.
        QTest::newRow("not a message")
            << true << QList<QByteArray>{"[GNUPG:] NODATA 1", "[GNUPG:] FAILURE gpg-exit 33554433"} << 2
            << int(GPG_ERR_NO_DATA) << QByteArray() << QString();
        // The status lines tell of a full success, but -1 is not an exit status of 0 and no
        // unknown signer accounts for it, so the result is an error.
        QTest::newRow("gpg killed after decrypting") << true << decrypted({}) << -1 << int(GPG_ERR_GENERAL)
                                                     << QByteArray("Relat%C3%B3rio%20final.xls") << QString();
        // The failure comes after DECRYPTION_OKAY and END_DECRYPTION and still decides the
        // outcome, so reading cannot stop at the first sign of success. The code 32859 is 32768,
        // the bit libgpg-error sets for system errors, plus 91 for ENOSPC.
        QTest::newRow("disk full while writing")
            << true << (decrypted({}) + QList<QByteArray>{"[GNUPG:] FAILURE decrypt 32859"}) << 2
            << int(GPG_ERR_ENOSPC) << QByteArray("Relat%C3%B3rio%20final.xls") << QString();
        // The passphrase error must be found from this line too, without the pkdecrypt_failed line
        // of the earlier row.
        QTest::newRow("a BAD_PASSPHRASE line")
            << true << (kAskedForPassphrase + QList<QByteArray>{"[GNUPG:] BAD_PASSPHRASE 73F44C5BA1B8DD98"})
            << 2 << int(GPG_ERR_BAD_PASSPHRASE) << QByteArray() << QString();
        // A status line starts with "[GNUPG:]" and a space. None of these three does, so nothing
        // was seen to be decrypted, and exit status 0 alone does not make a success.
        QTest::newRow("lines that are not status lines are not read")
            << true << QList<QByteArray>{"gpg: DECRYPTION_OKAY", "DECRYPTION_OKAY", "[GNUPG:]DECRYPTION_OKAY"}
            << 0 << int(GPG_ERR_NO_DATA) << QByteArray() << QString();

        // The start shared by the signing rows. It stops before SIG_CREATED and END_ENCRYPTION, so
        // each row appends the ending it is about.
        const QList<QByteArray> signedAndEncrypted{
            "[GNUPG:] KEY_CONSIDERED " + kFpr + " 0", "[GNUPG:] PROGRESS -&5 ? 0 300000 B",
            "[GNUPG:] BEGIN_SIGNING H10", "[GNUPG:] BEGIN_ENCRYPTION 2 9",
            "[GNUPG:] PROGRESS -&5 ? 300000 300000 B"};
        // SIG_CREATED, END_ENCRYPTION and exit status 0 together make a success. The rows that
        // follow take one of them away or put a failure in its place. SIG_CREATED describes our
        // own new signature, so the list of signatures seen stays empty.
        QTest::newRow("signed and encrypted")
            << false
            << (signedAndEncrypted + QList<QByteArray>{"[GNUPG:] SIG_CREATED S 22 10 00 1797459757 " + kFpr,
                                                       "[GNUPG:] END_ENCRYPTION"})
            << 0 << int(GPG_ERR_NO_ERROR) << QByteArray() << QString();
        QTest::newRow("signing refused the passphrase")
            << false << (signedAndEncrypted + QList<QByteArray>{"[GNUPG:] FAILURE sign-encrypt 67108875"})
            << 2 << int(GPG_ERR_BAD_PASSPHRASE) << QByteArray() << QString();
        // The 53 in the failure line is GPG_ERR_UNUSABLE_PUBKEY without a source part, which must
        // be read just as well as the large values above.
        QTest::newRow("recipient not usable")
            << false << QList<QByteArray>{"[GNUPG:] INV_RECP 10 " + kFpr, "[GNUPG:] FAILURE sign-encrypt 53"}
            << 2 << int(GPG_ERR_UNUSABLE_PUBKEY) << QByteArray() << QString();
        // INV_SGNR has to set the error by itself, since no FAILURE line follows to name one.
        QTest::newRow("signer not usable, no failure line")
            << false << QList<QByteArray>{"[GNUPG:] INV_SGNR 9 " + kFpr} << 2 << int(GPG_ERR_UNUSABLE_SECKEY)
            << QByteArray() << QString();
        // Encryption ended and gpg exited with 0, yet no SIG_CREATED came. Accepting this would
        // pass off an unsigned file as a signed one.
        QTest::newRow("ended without a signature")
            << false << (signedAndEncrypted + QList<QByteArray>{"[GNUPG:] END_ENCRYPTION"}) << 0
            << int(GPG_ERR_GENERAL) << QByteArray() << QString();
        // The transcript is complete, so exit status 2 is the one sign of trouble, and it must be
        // enough.
        QTest::newRow("gpg failed without saying why")
            << false
            << (signedAndEncrypted + QList<QByteArray>{"[GNUPG:] SIG_CREATED S 22 10 00 1797459757 " + kFpr,
                                                       "[GNUPG:] END_ENCRYPTION"})
            << 2 << int(GPG_ERR_GENERAL) << QByteArray() << QString();
    }

    void statusLines()
    {
        QFETCH(bool, decrypt);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, exitCode);
        QFETCH(int, error);
        QFETCH(QByteArray, storedName);
        QFETCH(QString, signatures);
        // GpgStatus gathers state from line to line, so each row needs a new one. The operation
        // tells it which lines make up a success.
        GpgStatus seen(decrypt ? GpgStatus::Operation::Decrypt : GpgStatus::Operation::EncryptSign);
        for (const QByteArray &line : lines)
            seen.feed(line);
        // The exit status goes in after the last line, because the meaning of a 2 depends on what
        // was seen before it. code() drops the source part, leaving the bare code the rows hold.
        QCOMPARE(int(seen.result(exitCode).code()), error);
        QCOMPARE(seen.storedName(), storedName);
        QCOMPARE(signaturesText(seen.signatures()), signatures);
    }

    // gpg's exit status and its log, beside the status lines: gpg says DECRYPTION_OKAY (and
    // END_ENCRYPTION) even when it could not write the result, and says so only in its log
    // and its exit status. Transcripts of gpg 2.2.40 on a file size limit, on messages built
    // packet by packet, and on faults made in its calls.
    void exitAndLog_data()
    {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QList<QByteArray>>("lines");
        // The log is a separate input, fed through feedLog(), because its lines have no status
        // prefix and follow other rules.
        QTest::addColumn<QList<QByteArray>>("log");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("error");

        // A failed write of the plaintext ends the literal data: the signature after it is
        // never checked, and no status line tells.
        const QList<QByteArray> cut = decrypted({});
        // Two lines for one cause. '-&6' is the output descriptor given to gpg with --output, so
        // an error on it concerns the file being written.
        const QList<QByteArray> writeFailed{"gpg: error writing to '-&6': No space left on device",
                                            "gpg: handle plaintext failed: No space left on device"};
        // The transcript contains DECRYPTION_OKAY and no signature. Without the log this could
        // pass for a whole, unsigned file whose exit status says little; with it the user learns
        // that the disk is full.
        QTest::newRow("disk full, signature never checked")
            << true << cut << writeFailed << 2 << int(GPG_ERR_ENOSPC);
        // The same failure with no log line still has to be an error, though just a general one:
        // there is no unknown signer to account for the 2.
        QTest::newRow("disk full, nothing logged")
            << true << cut << QList<QByteArray>{} << 2 << int(GPG_ERR_GENERAL);
        // The log has no error number, so the code is found from the system's message in the line:
        // "Input/output error" gives EIO, as "File too large" gives EFBIG in the next row.
        QTest::newRow("input/output error")
            << true << cut << QList<QByteArray>{"gpg: error writing to '-&6': Input/output error"} << 2
            << int(GPG_ERR_EIO);
        QTest::newRow("file size limit") << true << cut
                                         << QList<QByteArray>{"gpg: error writing to '-&6': File too large",
                                                              "gpg: handle plaintext failed: File too large"}
                                         << 2 << int(GPG_ERR_EFBIG);
        // Data can fail to reach the disk as late as the close, so an error there counts like one
        // while writing.
        QTest::newRow("closing failed")
            << true << cut << QList<QByteArray>{"gpg: error closing '-&6': Input/output error"} << 2
            << int(GPG_ERR_EIO);
        // [fd 5] is the input descriptor. A read error has cut the message short, and
        // DECRYPTION_OKAY says nothing about that.
        QTest::newRow("the message could not be read")
            << true << cut << QList<QByteArray>{"gpg: [fd 5]: read error: Input/output error"} << 2
            << int(GPG_ERR_EIO);
        // After a refused write gpg hashes the rest without writing it, and checks the
        // signature: the exit status alone would pass for the unknown key's.
        QTest::newRow("unknown key, a write refused")
            << true
            << decrypted({"[GNUPG:] NEWSIG", "[GNUPG:] ERRSIG 1122334455667788 22 10 00 1797459720 9 -",
                          "[GNUPG:] NO_PUBKEY 1122334455667788"})
            << QList<QByteArray>{"gpg: error writing to '-&6': Permission denied"} << 2
            << int(GPG_ERR_EACCES);
        // The counterpart of the row above. These log lines start with "gpg: " too but report no
        // failed read or write, so the unknown key accounts for exit status 2 and the file is
        // accepted.
        QTest::newRow("unknown key, file whole")
            << true
            << decrypted({"[GNUPG:] NEWSIG", "[GNUPG:] ERRSIG 1122334455667788 22 10 00 1797459720 9 -",
                          "[GNUPG:] NO_PUBKEY 1122334455667788"})
            << QList<QByteArray>{"gpg: Signature made Fri Dec 18 10:17:57 2026 UTC",
                                 "gpg: Can't check signature: No public key"}
            << 2 << int(GPG_ERR_NO_ERROR);
        // A good signature gives gpg no cause to exit with 2. An unknown signer excuses that
        // status; a good one leaves a failure unexplained.
        QTest::newRow("good signature, gpg failed all the same")
            << true
            << decrypted({"[GNUPG:] NEWSIG", "[GNUPG:] GOODSIG 08FA5A2F5D6BEEDE Bruno",
                          "[GNUPG:] VALIDSIG " + kFpr + " 2026-12-16 1797459720 0 4 0 22 10 00 " + kFpr})
            << QList<QByteArray>{} << 2 << int(GPG_ERR_GENERAL);
        // One-pass signature and literal data but no signature: gpg logs an error and gives no
        // signature line; the file is not "not signed".
        QTest::newRow("signature gpg could not make out")
            << true << cut << QList<QByteArray>{"gpg: can't handle this ambiguous signature data"} << 2
            << int(GPG_ERR_GENERAL);

        // A decryption up to its plaintext but not to DECRYPTION_OKAY, so rows can put a fault in
        // the middle, add the usual ending, or stop here.
        const QList<QByteArray> begun = kAskedForPassphrase + QList<QByteArray>{
                                                                  "[GNUPG:] BEGIN_DECRYPTION",
                                                                  "[GNUPG:] DECRYPTION_INFO 2 9 0",
                                                                  "[GNUPG:] PLAINTEXT 62 1797589077 doc.txt",
                                                                  "[GNUPG:] PLAINTEXT_LENGTH 12",
                                                              };
        const QList<QByteArray> ended{"[GNUPG:] DECRYPTION_OKAY", "[GNUPG:] GOODMDC",
                                      "[GNUPG:] END_DECRYPTION"};
        // The code is written as 89_BAD_DATA, so the number must be read up to the underscore. It
        // stands although DECRYPTION_OKAY follows, and the "Unexpected error" in the log does not
        // replace it.
        QTest::newRow("two literal packets around a one-pass signature")
            << true << begun + QList<QByteArray>{"[GNUPG:] ERROR proc_pkt.plaintext 89_BAD_DATA"} + ended
            << QList<QByteArray>{"gpg: WARNING: multiple plaintexts seen",
                                 "gpg: handle plaintext failed: Unexpected error"}
            << 2 << int(GPG_ERR_BAD_DATA);
        // The status line alone must lead to the same code, without help from the log.
        QTest::newRow("two literal packets, nothing logged")
            << true << begun + QList<QByteArray>{"[GNUPG:] ERROR proc_pkt.plaintext 89_BAD_DATA"} + ended
            << QList<QByteArray>{} << 2 << int(GPG_ERR_BAD_DATA);
        // NODATA does not mean the same everywhere. In "not a message" NODATA 1 came first and
        // gave GPG_ERR_NO_DATA; here plaintext was already seen, and NODATA 3 means a damaged
        // message.
        QTest::newRow("garbage after the literal packet")
            << true
            << begun + QList<QByteArray>{"[GNUPG:] NODATA 3"} + ended + QList<QByteArray>{"[GNUPG:] NODATA 3"}
            << QList<QByteArray>{"gpg: [don't know]: invalid packet (ctb=20)"} << 2 << int(GPG_ERR_BAD_DATA);
        // The error comes before any decryption and the rest of the transcript looks like a
        // success, so an early ERROR must be kept to the end. The log says the same, but the code
        // is already in the status line.
        QTest::newRow("keyring gpg could not open")
            << true
            << QList<QByteArray>{"[GNUPG:] ERROR add_keyblock_resource " +
                                 QByteArray::number(gpg_error(GPG_ERR_EACCES))} +
                   cut
            << QList<QByteArray>{"gpg: keyblock resource '/h/pubring.pgp': Permission denied"} << 2
            << int(GPG_ERR_EACCES);
        // Lines gpg did not begin itself (an issuer's text from a message) say nothing of the
        // files, and gpg's own word, its exit status 0, stands.
        QTest::newRow("a message's words in the log")
            << true << cut
            << QList<QByteArray>{"gpg:                issuer \"[fd 6]: write error: Input/output error\"",
                                 "error writing to '-&6': No space left on device"}
            << 0 << int(GPG_ERR_NO_ERROR);

        // gpg ends at once, with 0, when it cannot write a status line.
        QTest::newRow("a status line not written")
            << true << begun << QList<QByteArray>{} << 0 << int(GPG_ERR_GENERAL);
        // The line ends in "Input/output error" but does not start with "gpg: ", so no cause is
        // taken from it and the result is the general error instead of EIO.
        QTest::newRow("gpg stopped before a word")
            << true << QList<QByteArray>{}
            << QList<QByteArray>{"FATAL: error reading `/proc/sys/crypto/fips_enabled' in libgcrypt: "
                                 "Input/output error"}
            << 2 << int(GPG_ERR_GENERAL);
        // The status lines break off without giving a reason, and the cause comes from the log
        // alone. The extra "(n=-1)" in the line must not keep the message after it from being
        // recognised.
        QTest::newRow("the trust database could not be read")
            << true << QList<QByteArray>{"[GNUPG:] ENC_TO 73F44C5BA1B8DD98 18 0"}
            << QList<QByteArray>{"gpg: trustdb: read failed (n=-1): Input/output error"} << 2
            << int(GPG_ERR_EIO);

        // Unlike the list of this name in statusLines_data(), this one already has SIG_CREATED and
        // END_ENCRYPTION. By its status lines every row below is a success, and just the log and
        // the exit status can differ.
        const QList<QByteArray> signedAndEncrypted{
            "[GNUPG:] KEY_CONSIDERED " + kFpr + " 0", "[GNUPG:] BEGIN_SIGNING H10",
            "[GNUPG:] BEGIN_ENCRYPTION 2 9", "[GNUPG:] SIG_CREATED S 22 10 00 1797589131 " + kFpr,
            "[GNUPG:] END_ENCRYPTION"};
        // When encrypting, the output is named [fd 6] instead of '-&6'. Both forms must be
        // recognised as a failed write.
        QTest::newRow("-es, disk full")
            << false << signedAndEncrypted
            << QList<QByteArray>{"gpg: [fd 6]: write error: No space left on device",
                                 "gpg: filter_flush failed on close: No space left on device"}
            << 2 << int(GPG_ERR_ENOSPC);
        // The failed write was to the trust database, not to the output, but it is the reason gpg
        // exited with 2 and so the one to report.
        QTest::newRow("-es, the trust database could not be written")
            << false << signedAndEncrypted
            << QList<QByteArray>{"gpg: trustdb: write failed (n=-1): No space left on device"} << 2
            << int(GPG_ERR_ENOSPC);
        QTest::newRow("-es, failed without a reason")
            << false << signedAndEncrypted << QList<QByteArray>{} << 2 << int(GPG_ERR_GENERAL);
        // An ordinary log line must not be taken for a failure.
        QTest::newRow("-es, done") << false << signedAndEncrypted
                                   << QList<QByteArray>{"gpg: using pgp trust model"} << 0
                                   << int(GPG_ERR_NO_ERROR);
    }

    void exitAndLog()
    {
        QFETCH(bool, decrypt);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<QByteArray>, log);
        QFETCH(int, exitCode);
        QFETCH(int, error);
        GpgStatus seen(decrypt ? GpgStatus::Operation::Decrypt : GpgStatus::Operation::EncryptSign);
        // The whole transcript goes in before the log, and result() is asked after both. A reason
        // from the log therefore has to prevail over a success already seen in the status lines.
        for (const QByteArray &line : lines)
            seen.feed(line);
        for (const QByteArray &line : log)
            seen.feedLog(line);
        QCOMPARE(int(seen.result(exitCode).code()), error);
    }

    // Of the three kinds of question just GET_HIDDEN is hidden, that is, its answer must not be
    // shown while typed. For GOT_IT no question is expected and hidden stays false.
    void questions_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("passphrase") << QByteArray("[GNUPG:] GET_HIDDEN passphrase.enter")
                                    << QByteArray("passphrase.enter") << true;
        QTest::newRow("yes or no") << QByteArray("[GNUPG:] GET_BOOL untrusted_key.override")
                                   << QByteArray("untrusted_key.override") << false;
        QTest::newRow("a line") << QByteArray("[GNUPG:] GET_LINE openfile.askoutname")
                                << QByteArray("openfile.askoutname") << false;
        QTest::newRow("no question") << QByteArray("[GNUPG:] GOT_IT") << QByteArray() << false;
    }

    void questions()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, question);
        QFETCH(bool, hidden);
        GpgStatus seen(GpgStatus::Operation::Decrypt);
        // gpg names the key before it asks, as in the transcript at the top. The hint has to
        // survive the next line, because the prompt is built when the question arrives. It is kept
        // whole, key ID and user ID together.
        seen.feed("[GNUPG:] USERID_HINT 73F44C5BA1B8DD98 Ana Souza <ana@x.com.br>");
        seen.feed(line);
        QCOMPARE(seen.question(), question);
        QCOMPARE(seen.questionIsHidden(), hidden);
        QCOMPARE(seen.userIdHint(), QByteArray("73F44C5BA1B8DD98 Ana Souza <ana@x.com.br>"));
        // Answering clears the question, so a caller that looks again before gpg's next line does
        // not send the same answer twice.
        seen.answered();
        QVERIFY(seen.question().isEmpty());
    }

    void progress()
    {
        GpgStatus seen(GpgStatus::Operation::Decrypt);
        // Before the first progress line the total is 0, so a caller must check it before dividing
        // by it to get a share.
        QCOMPARE(seen.progressTotal(), 0);
        // Big files are counted in larger units; count and total share them.
        seen.feed("[GNUPG:] PROGRESS -&5 ? 1024 262144 KiB");
        QCOMPARE(seen.progressDone(), 1024);
        QCOMPARE(seen.progressTotal(), 262144);
        // A progress line without a total leaves the last one.
        seen.feed("[GNUPG:] PROGRESS -&5 ? 2048 0");
        // The whole line is passed over: had its 2048 been taken with the old total of 262144, the
        // two might have been in different units.
        QCOMPARE(seen.progressDone(), 1024);
    }

    void arguments_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        // Despite the name, this column holds the complete expected list, common options included.
        QTest::addColumn<QList<QByteArray>>("tail");
        // The descriptors are fixed: 3 for status lines, 4 for answers, 5 for the input and 6 for
        // the output. --enable-special-filenames makes gpg read -&5 and -&6 as descriptors instead
        // of file names. Loopback pinentry sends the passphrase question through the status and
        // command descriptors, which is where the GET_HIDDEN lines above come from. The 1234 is
        // the size passed to the function.
        const QList<QByteArray> common{"--batch",
                                       "--no-tty",
                                       "--enable-special-filenames",
                                       "--pinentry-mode=loopback",
                                       "--disable-dirmngr",
                                       "--no-sk-comments",
                                       "--charset",
                                       "utf8",
                                       "--enable-progress-filter",
                                       "--exit-on-status-write-error",
                                       "--status-fd",
                                       "3",
                                       "--command-fd",
                                       "4",
                                       "--input-size-hint",
                                       "1234"};
        // The "--" ends the options, so what follows is taken as the input and not as another
        // option.
        QTest::newRow("-p") << decryptArguments(1234, true)
                            << common + QList<QByteArray>{"--decrypt", "--output", "-&6", "--", "-&5"};
        // No bar on the terminal: gpg need not count the bytes.
        QList<QByteArray> quiet = common;
        quiet.removeOne("--enable-progress-filter");
        QTest::newRow("-p, nothing to show progress on")
            << decryptArguments(1234, false)
            << quiet + QList<QByteArray>{"--decrypt", "--output", "-&6", "--", "-&5"};

        // One request serves both -es rows. The argument list is built as each row is added, so
        // the changes made further down do not reach the first row.
        EncryptSignRequest r;
        r.recipients = {"AAAA", "BBBB"};
        r.signer = "BBBB";
        // The name has spaces and something that looks like an option. It must stay a single
        // argument right after --set-filename, where gpg takes it as a value and does not see
        // another -r.
        r.storedName = "carta -r x.doc";
        // Each recipient gets its own -r, in the order of the request, and the signer goes to -u
        // even when it is a recipient too. With the request's defaults neither
        // --compress-algo=none nor --always-trust appears.
        QTest::newRow("-es, to the partner and ourselves")
            << encryptSignArguments(r, 1234, true) << common + QList<QByteArray>{"--encrypt",
                                                                                 "--sign",
                                                                                 "-r",
                                                                                 "AAAA",
                                                                                 "-r",
                                                                                 "BBBB",
                                                                                 "-u",
                                                                                 "BBBB",
                                                                                 "--output",
                                                                                 "-&6",
                                                                                 "--set-filename",
                                                                                 "carta -r x.doc",
                                                                                 "--",
                                                                                 "-&5"};
        // The signer is left out of the recipients here and must still be passed with -u. Nothing
        // may add it back as a recipient.
        r.recipients = {"AAAA"};
        // This adds --always-trust, without which gpg in batch mode refuses to encrypt to a key it
        // cannot trust. It belongs only with a key the user has accepted.
        r.alwaysTrust = true;
        r.compress = false;
        QTest::newRow("-es, uncertified key accepted, incompressible source")
            << encryptSignArguments(r, 1234, true) << common + QList<QByteArray>{"--encrypt",
                                                                                 "--sign",
                                                                                 "--compress-algo=none",
                                                                                 "--always-trust",
                                                                                 "-r",
                                                                                 "AAAA",
                                                                                 "-u",
                                                                                 "BBBB",
                                                                                 "--output",
                                                                                 "-&6",
                                                                                 "--set-filename",
                                                                                 "carta -r x.doc",
                                                                                 "--",
                                                                                 "-&5"};
    }

    void arguments()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(QList<QByteArray>, tail);
        // The lists must agree in length and order, so adding, dropping or moving an option in the
        // code means changing the tables too.
        QCOMPARE(args, tail);
    }

    void keyInfoSaysCached_data();
    void keyInfoSaysCached();
};

// -es skips its probe signature only when the agent says the passphrase is cached.
void TestPgpGpgRun::keyInfoSaysCached_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("cached");
    // The key asked about. keyInfoSaysCached() below passes the same value as a literal, so the
    // two must be changed together.
    const QByteArray grip = "88E9C20CDF34E756FB4CDE13B24F11BF2D047599";
    // After the grip come the type D, two dashes and then the cached field, where 1 means the
    // agent has the passphrase and a dash that it does not.
    QTest::newRow("cached") << "S KEYINFO " + grip + " D - - 1 P - - -\nOK\n" << true;
    QTest::newRow("not cached") << "S KEYINFO " + grip + " D - - - P - - -\nOK\n" << false;
    // The first line says 1, but for another key. A search for any cached key would skip the probe
    // wrongly; the grip has to match on the same line.
    QTest::newRow("other key cached")
        << QByteArray("S KEYINFO E807D71C0DDECB8090D63DFC58A65366E8891B99 D - - 1 P - - -\n"
                      "S KEYINFO ") +
               grip + " D - - - P - - -\nOK\n"
        << false;
    QTest::newRow("no such key") << QByteArray("ERR 67108891 Not found <GPG Agent>\n") << false;
    // No answer counts as not cached, as do an error and a short line. In doubt the answer is
    // false, and -es makes its probe signature.
    QTest::newRow("no agent") << QByteArray() << false;
    // The line ends before the cached field, so the number of fields must be checked before that
    // one is read.
    QTest::newRow("short line") << "S KEYINFO " + grip + " D -\n" << false;
}

void TestPgpGpgRun::keyInfoSaysCached()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, cached);
    QCOMPARE(pgpcmd::keyInfoSaysCached(answer, "88E9C20CDF34E756FB4CDE13B24F11BF2D047599"), cached);
}

QTEST_GUILESS_MAIN(TestPgpGpgRun)
#include "tst_pgpgpgrun.moc"
