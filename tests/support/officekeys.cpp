#include "tests/support/officekeys.h"

#include "tests/support/pgprun.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace tavtest {

void OfficeKeys::make()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_office.make("tvo") && m_partner.make("tvp"));
    // pgp on a home given by host path; no drive map is needed for that.
    const QProcessEnvironment env =
        pgpEnvironment(m_office.path(), m_work.path() + QStringLiteral("/prefixo"));
    const auto pgp = [&](const QStringList &args, const QByteArray &input = {}) {
        return runPgp(env, args, input, m_work.path());
    };

    ProcessRun r = pgp({QStringLiteral("-kg"), QStringLiteral("1")},
                       "Ana Souza\nana@x.com.br\n" + OfficePassphrase + '\n' + OfficePassphrase + '\n');
    QVERIFY2(r.code == 0, r.err.constData());
    r = partnerGpg({QStringLiteral("--quick-gen-key"), PartnerUserId, QStringLiteral("future-default"),
                    QStringLiteral("default"), QStringLiteral("never")},
                   PartnerPassphrase + '\n');
    QVERIFY2(r.code == 0, r.err.constData());

    // The partner's copy reaches the office as a file, taken in by pgp; the office's copy,
    // written by pgp, is taken in by the partner's gpg.
    const QString partnerCopy = m_work.path() + QStringLiteral("/parceiro.asc");
    r = partnerGpg({QStringLiteral("--armor"), QStringLiteral("--output"), partnerCopy,
                    QStringLiteral("--export"), u'=' + PartnerUserId});
    QVERIFY2(r.code == 0, r.err.constData());
    r = pgp({QStringLiteral("-ka"), partnerCopy});
    QVERIFY2(r.code == 0, r.err.constData());
    const QString officeCopy = m_work.path() + QStringLiteral("/escritorio");
    r = pgp({QStringLiteral("-kxa"), OfficeUserId, officeCopy});
    QVERIFY2(r.code == 0, r.err.constData());
    r = partnerGpg({QStringLiteral("--import"), officeCopy + QStringLiteral(".asc")});
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(!fingerprintOf(m_partner.path(), OfficeUserId).isEmpty());

    // No agent of the office's home is left to be copied with it.
    m_office.stopAgent();
}

bool OfficeKeys::installOffice(const QString &folder) const
{
    // cp keeps the DOS attributes pgp gave the keyrings (extended attributes) and the modes.
    return QProcess::execute(QStringLiteral("cp"),
                             {QStringLiteral("-a"), QStringLiteral("--no-preserve=ownership"),
                              m_office.path() + QStringLiteral("/."), folder}) == 0;
}

ProcessRun OfficeKeys::partnerGpg(const QStringList &args, const QByteArray &input) const
{
    return runGpg(m_partner.path(), args, input);
}

} // namespace tavtest
