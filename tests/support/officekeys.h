// An office with keys for the end-to-end tests: the office's key pair and its partner's, made
// once per test program (making keys is the slow part), each side holding the other's public
// key, not certified. Each test lays the office's home into its own c:\tavelin; the partner
// keeps one home for the whole program. The agents started are stopped when the object goes.
#pragma once

#include "tests/support/gnupghome.h"
#include "tests/support/runprocess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tavtest {

class OfficeKeys
{
public:
    static inline const QString OfficeUserId = QStringLiteral("Ana Souza <ana@x.com.br>");
    static inline const QString OfficeEmail = QStringLiteral("ana@x.com.br");
    static inline const QByteArray OfficePassphrase = "senha da Ana";
    static inline const QString PartnerUserId = QStringLiteral("Bruno Lima <bruno@y.com>");
    static inline const QByteArray PartnerPassphrase = "senha do Bruno";

    // Makes both pairs: the office's by the built pgp (-kg 1, as "Supervisor" makes it), the
    // partner's by stock gpg; then each takes the other's public key in. A failed step fails
    // the calling test (initTestCase), saying which.
    void make();

    // Copies the office's home into `folder` (c:\tavelin of a test's prefix): its keyrings,
    // secret keys, trust database and gpg.conf, with their attributes. False when any of it
    // failed.
    bool installOffice(const QString &folder) const;

    // Stock gpg as the partner, in the partner's home (a passphrase, if asked, from input's
    // first line).
    ProcessRun partnerGpg(const QStringList &args, const QByteArray &input = {}) const;
    QString partnerHome() const { return m_partner.path(); }

private:
    QTemporaryDir m_work; // the exchanged copies, and the folder pgp runs in
    GnuPGHome m_office;
    GnuPGHome m_partner;
};

} // namespace tavtest
