#include "pgp/commands/messagework.h"

#include "pgp/files/beside.h"
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/passphrasetries.h"
#include "pgp/gnupg/prompt.h"
#include "pgp/gnupg/session.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"
#include "platform/paths/names.h"

#include <gpgme.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {
namespace {

using console::say;

// A wrong passphrase shows as "Bad passphrase", or, when decrypting, as a key that could
// not be used although we were asked for its passphrase.
bool wrongPassphrase(const GpgME::Error &err, const PassphrasePrompt &prompt)
{
    if (isBadPassphrase(err))
        return true;
    return prompt.asked() > 0 && (err.code() == GPG_ERR_NO_SECKEY || err.code() == GPG_ERR_DECRYPT_FAILED);
}

} // namespace

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(win::hostBytes(a).constData(), &sa) == 0 &&
           ::stat(win::hostBytes(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Why -es or -p wrote nothing, after an operation that asked for a passphrase; failed tells
// any other failure.
int nothingWritten(PassphraseOutcome outcome, const QString &failed)
{
    switch (outcome) {
    case PassphraseOutcome::Canceled:
        return fail(QStringLiteral("cancelado; nada foi gravado"));
    case PassphraseOutcome::WrongPassphrase:
        return fail(QStringLiteral("senha incorreta; nada foi gravado"));
    case PassphraseOutcome::Done:
    case PassphraseOutcome::Failed:
    case PassphraseOutcome::NotTried:
        break;
    }
    return fail(failed);
}

// The data phase of -es and -p: pass runs from the start of the input into an emptied out,
// shown on the progress bar, and again after a wrong passphrase. 0, or the exit status after
// saying why nothing was written; failed words an error other than the passphrase.
int passData(OpenedInput &in, BesideFile &out, const DataPass &pass,
             const std::function<QString(const GpgME::Error &)> &failed)
{
    QString error;
    const PassphraseAttempt attempt = [&]() -> std::optional<GpgME::Error> {
        if (!out.reset(&error))
            return std::nullopt;
        console::ProgressBar bar(in.size);
        ::lseek(in.source.fd, 0, SEEK_SET);
        const GpgME::Error err = pass(in.source.fd, out.fd(), bar);
        if (!err)
            bar.complete();
        bar.finish();
        return err;
    };
    const WrongPassphraseTest wrong = [&](const GpgME::Error &err) {
        return wrongPassphrase(err, in.session.passphrase);
    };
    GpgME::Error err;
    const PassphraseOutcome outcome =
        withPassphraseTries(in.session.passphrase, kPassphraseTries, attempt, wrong, &err);
    if (outcome == PassphraseOutcome::Done)
        return 0;
    return nothingWritten(outcome, outcome == PassphraseOutcome::NotTried ? error : failed(err));
}

// Ask before replacing a file, unless the caller already has the user's word (+force); a
// folder in the way is never replaced.
bool mayWrite(const QString &hostPath, const QString &shown, QString *error, bool force)
{
    // By the name's own bytes: a name that is no UTF-8 would be looked up as another one.
    const QByteArray host = win::hostBytes(hostPath);
    struct stat st;
    if (::lstat(host.constData(), &st) != 0)
        return true;
    if (::stat(host.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("%1 é uma pasta").arg(terminalSafe(shown));
        return false;
    }
    if (force)
        return true;
    if (!console::askYesNo(QStringLiteral("O arquivo %1 já existe. Substituir").arg(terminalSafe(shown)))) {
        *error = QStringLiteral("o arquivo %1 não foi substituído").arg(terminalSafe(shown));
        return false;
    }
    return true;
}

} // namespace pgpcmd
