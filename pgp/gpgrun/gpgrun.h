// gpg run by us on the files themselves for the bulk of -p and -es. GPGME 1.18 can only feed gpg
// through pipes and relays every byte through us; here gpg reads the already opened source and
// writes the temporary file beside the target, and we only read its status lines and answer its
// passphrase question. Keys, choices and questions stay with GPGME.
#pragma once

#include "pgp/gpgrun/gpgstatus.h"
#include "pgp/terminal/console.h"

#include <gpgme++/context.h>
#include <gpgme++/error.h>
#include <gpgme++/interfaces/passphraseprovider.h>
#include <gpgme++/key.h>

#include <QByteArray>
#include <QList>

#include <vector>

namespace pgpcmd {

// What -es hands gpg besides the data.
struct EncryptSignRequest
{
    QList<QByteArray> recipients; // fingerprints
    QByteArray signer;            // fingerprint
    QByteArray storedName;        // the name stored in the message
    bool alwaysTrust = false;     // the user accepted a key nobody certified
    bool compress = true;
};

// The request for the keys chosen and the flags GPGME would have had (AlwaysTrust, NoCompress).
EncryptSignRequest encryptSignRequest(const std::vector<GpgME::Key> &recipients, const GpgME::Key &signer,
                                      GpgME::Context::EncryptionFlags flags, const QByteArray &storedName);

// The arguments after the program name. gpg gets its status descriptor as 3, its command
// descriptor as 4, the input as 5 and the output as 6. Only with progress does gpg count the
// bytes for a progress bar, which costs it a copy of all of them.
QList<QByteArray> decryptArguments(qint64 inputSize, bool progress);
QList<QByteArray> encryptSignArguments(const EncryptSignRequest &request, qint64 inputSize, bool progress);

// One gpg run over input (from its current offset) into output: the gpg GPGME uses, with the home
// GPGME uses (GNUPGHOME). Its questions for a passphrase go to passphrase, as GPGME would put
// them; its progress moves bar, which counts inputSize bytes. The outcome as GPGME would give
// it; canceled when the passphrase was not given.
GpgME::Error runGpg(const QList<QByteArray> &arguments, int input, int output, qint64 inputSize,
                    GpgME::PassphraseProvider &passphrase, console::ProgressBar &bar, GpgStatus &seen);

} // namespace pgpcmd
