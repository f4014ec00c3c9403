// The passphrase loop that every operation asking for a passphrase goes through, on a table of
// what each try comes to, with a stand-in for the operation; and a passphrase the prompt was
// given wiped when it lets it go.
#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/passphrasetries.h"
#include "pgp/gnupg/prompt.h"

#include <QList>
#include <QTest>

#include <cstdlib>

using namespace pgpcmd;

namespace {

// A try that could not be made.
constexpr int kNotMade = -1;

} // namespace

Q_DECLARE_METATYPE(PassphraseOutcome)

class TestPassphraseTries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<QList<int>>("tries"); // what each try returns: an error code, or kNotMade
        QTest::addColumn<int>("allowed");
        QTest::addColumn<PassphraseOutcome>("outcome");
        QTest::addColumn<int>("made");
        QTest::addColumn<int>("lastError");
        const int bad = GPG_ERR_BAD_PASSPHRASE;
        QTest::newRow("right at once") << QList<int>{0} << 3 << PassphraseOutcome::Done << 1 << 0;
        QTest::newRow("wrong, then right") << QList<int>{bad, 0} << 3 << PassphraseOutcome::Done << 2 << 0;
        QTest::newRow("wrong every time")
            << QList<int>{bad, bad, bad} << 3 << PassphraseOutcome::WrongPassphrase << 3 << bad;
        QTest::newRow("one try allowed")
            << QList<int>{bad} << 1 << PassphraseOutcome::WrongPassphrase << 1 << bad;
        QTest::newRow("canceled after a wrong one")
            << QList<int>{bad, int(GPG_ERR_CANCELED)} << 3 << PassphraseOutcome::Canceled << 2
            << int(GPG_ERR_CANCELED);
        QTest::newRow("another error is not tried again")
            << QList<int>{int(GPG_ERR_NO_DATA)} << 3 << PassphraseOutcome::Failed << 1
            << int(GPG_ERR_NO_DATA);
        QTest::newRow("wrong, then another error")
            << QList<int>{bad, int(GPG_ERR_NO_SECKEY)} << 3 << PassphraseOutcome::Failed << 2
            << int(GPG_ERR_NO_SECKEY);
        QTest::newRow("a try that could not be made")
            << QList<int>{bad, kNotMade} << 3 << PassphraseOutcome::NotTried << 2 << bad;
    }

    void outcomes()
    {
        QFETCH(QList<int>, tries);
        QFETCH(int, allowed);
        QFETCH(PassphraseOutcome, outcome);
        QFETCH(int, made);
        QFETCH(int, lastError);

        PassphrasePrompt prompt;
        prompt.setFixed(QByteArray("senha"));
        int madeSoFar = 0;
        bool countersReset = true;
        const PassphraseAttempt attempt = [&]() -> std::optional<GpgME::Error> {
            // Each try starts with the counters of the prompt at zero, then asks once.
            countersReset = countersReset && prompt.asked() == 0;
            bool canceled = false;
            std::free(prompt.getPassphrase("0123456789ABCDEF Ana", "", false, canceled));
            const int code = tries.value(madeSoFar++, 0);
            if (code == kNotMade)
                return std::nullopt;
            return GpgME::Error::fromCode(unsigned(code));
        };
        GpgME::Error err;
        QCOMPARE(withPassphraseTries(prompt, allowed, attempt, isBadPassphrase, &err), outcome);
        QCOMPARE(madeSoFar, made);
        QCOMPARE(int(err.code()), lastError);
        QVERIFY(countersReset);
    }

    void fixedPassphraseWiped()
    {
        QByteArray passphrase("senha da chave nova");
        const QByteArray holder = passphrase;
        const char *buffer = holder.constData();
        {
            PassphrasePrompt prompt;
            prompt.setFixed(std::move(passphrase));
            prompt.setFixed({});
        }
        QCOMPARE(QByteArray(buffer, 19), QByteArray(19, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestPassphraseTries)
#include "tst_passphrasetries.moc"
