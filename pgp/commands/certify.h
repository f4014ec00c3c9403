// Fingerprints and certification: the user compares a new key's fingerprint with its owner
// and signs it with the user's own key, after which GnuPG takes it as the owner's and
// encryptions to it no longer warn.
#pragma once

#include "pgp/gnupg/session.h"

#include <gpgme++/error.h>
#include <gpgme++/interfaces/passphraseprovider.h>
#include <gpgme++/key.h>

#include <QString>

namespace pgpcmd {

// "Impressão digital: 0123 4567 89AB CDEF 0123  4567 89AB CDEF 0123 4567": groups of four,
// the two halves apart, as it is read aloud over the phone.
QString fingerprintText(const char *fingerprint);

// Certifies every user ID of key with signer (exportable, no expiry). A passphrase is asked
// through provider; the retries after a wrong one are the caller's.
GpgME::Error certifyKey(const GpgME::Key &key, const GpgME::Key &signer, GpgME::PassphraseProvider &provider);

// Offers to certify a key the user has just added; false when the certification failed.
bool offerCertification(Session &s, const GpgME::Key &key);

} // namespace pgpcmd
