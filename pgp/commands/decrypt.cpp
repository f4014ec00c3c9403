// -p: a message decrypted into the current folder and its signatures checked.
#include "pgp/commands/handlers.h"

#include "pgp/files/beside.h"
#include "pgp/gnupg/context.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/keys.h"
#include "pgp/gnupg/session.h"
#include "pgp/gpgrun/gpgrun.h"
#include "pgp/rules/listing.h"
#include "pgp/rules/names.h"
#include "pgp/rules/reasons.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"
#include "platform/paths/names.h"

#include <gpgme.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "pgp/commands/messagework.h"
#include <algorithm>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

using console::say;

// Says what the signatures are; false when one of them is bad.
bool reportSignatures(Session &s, const std::vector<SeenSignature> &signatures)
{
    if (signatures.empty()) {
        say(QStringLiteral("O arquivo não estava assinado."));
        return true;
    }
    // gpg names the signer on its status line; a key it named nobody by is looked up, all in
    // one listing (a look-up of its own, GPGME's key(), would start gpg twice more).
    QStringList fingerprints;
    for (const SeenSignature &sig : signatures) {
        if (sig.userId.isEmpty() && !sig.fingerprint.isEmpty() && sig.status != GPG_ERR_NO_PUBKEY)
            fingerprints << QString::fromLatin1(sig.fingerprint);
    }
    QString listError;
    const std::vector<GpgME::Key> signerKeys =
        fingerprints.isEmpty() || !s.openContext(&listError)
            ? std::vector<GpgME::Key>()
            : listKeys(*s.ctx, KeySet::Public, &listError, fingerprints);
    bool allGood = true;
    for (const SeenSignature &sig : signatures) {
        const QString fpr = QString::fromLatin1(sig.fingerprint);
        // The date and its time stay together on one line.
        const QString when = QDateTime::fromSecsSinceEpoch(sig.created)
                                 .toString(QStringLiteral("yyyy/MM/dd hh:mm"))
                                 .replace(QLatin1Char(' '), kNoBreak);
        // A key gpg does not have is known by its ID.
        const auto key = std::find_if(signerKeys.cbegin(), signerKeys.cend(), [&](const GpgME::Key &k) {
            for (const GpgME::Subkey &sub : k.subkeys()) {
                if (!fpr.isEmpty() && utf8(sub.fingerprint()).endsWith(fpr, Qt::CaseInsensitive))
                    return true;
            }
            return false;
        });
        const QString who = !sig.userId.isEmpty() ? QString::fromUtf8(sig.userId)
                            : key == signerKeys.cend() || key->numUserIDs() == 0
                                ? QStringLiteral("0x") + fpr.right(8)
                                : utf8(key->userID(0).id());
        switch (sig.status) {
        case GPG_ERR_NO_ERROR:
            say(QStringLiteral("Assinatura correta de \"%1\", feita em %2.").arg(printableUserId(who), when));
            if (sig.validity < GpgME::Signature::Full)
                say(QStringLiteral("ATENÇÃO: a chave que assinou não está certificada."));
            break;
        case GPG_ERR_BAD_SIGNATURE:
            allGood = false;
            say(QStringLiteral(
                    "ATENÇÃO: a assinatura de \"%1\" NÃO confere: o arquivo foi alterado ou não veio "
                    "dessa chave.")
                    .arg(printableUserId(who)));
            break;
        case GPG_ERR_NO_PUBKEY:
            say(QStringLiteral(
                    "Assinado por uma chave desconhecida (ID 0x%1): a assinatura não pôde ser conferida.")
                    .arg(fpr.right(8).toUpper()));
            break;
        default:
            say(QStringLiteral("Assinatura de \"%1\" com problema: %2.")
                    .arg(printableUserId(who), reason(GpgME::Error::fromCode(sig.status))));
            break;
        }
    }
    return allGood;
}

} // namespace

int decrypt(const Options &o)
{
    OpenedInput in;
    // gpg does the whole work and names the signers itself: GPGME is needed only for a key it
    // did not name.
    in.contextLater = true;
    QString error;
    if (!in.open(o.source, &error))
        return fail(error);
    const QString &message = in.input;
    Session &s = in.session;

    const QString folder = QDir::currentPath();
    BesideFile out(folder);
    if (!out.open(&error))
        return fail(error);
    GpgStatus seen(GpgStatus::Operation::Decrypt);
    const DataPass decryptAndVerify = [&](int cipher, int plain, console::ProgressBar &bar) {
        seen = GpgStatus(GpgStatus::Operation::Decrypt);
        return runGpg(decryptArguments(in.size, bar.shown()), cipher, plain, in.size, s.passphrase, bar,
                      seen);
    };
    const auto failure = [](const GpgME::Error &err) {
        return QStringLiteral("não foi possível decriptografar: %1; nada foi gravado")
            .arg(reasonText(err, Doing::Decrypting));
    };
    if (const int status = passData(in, out, decryptAndVerify, failure))
        return status;
    if (!reportSignatures(s, seen.signatures()))
        return fail(
            QStringLiteral("o arquivo decriptografado não foi gravado, porque a assinatura não confere"));

    QString name = outputName(storedNameText(seen.storedName()), o.source);
    if (sameFile(message, folder + QLatin1Char('/') + name))
        name += QStringLiteral(".dec");
    const QString target = folder + QLatin1Char('/') + name;
    if (!mayWrite(target, name, &error))
        return fail(error);
    if (!out.commit(target, &error))
        return fail(error);
    say(QStringLiteral("Arquivo decriptografado: %1").arg(terminalSafe(name)));
    return 0;
}

} // namespace pgpcmd
