// The export of the signing key as an operation, without the window: the copy's path, the old
// copy, and what the run left, with the tool's call taken where the window would start it.
#include "keys/keyexport.h"
#include "platform/paths/cp1252.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/tempprefix.h"

#include <QFile>
#include <QTest>

#include <memory>

using tavtest::TempPrefix;

namespace {

const QString SignKey = QStringLiteral("Escritório ORV <orv@exemplo.invalid>");

} // namespace

class TestKeyExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void noSigningKey_data();
    void noSigningKey();
    void oldCopyReplacedOnlyWhenDeleted();
    void whatTheRunLeft_data();
    void whatTheRunLeft();

private:
    std::unique_ptr<TempPrefix> m_prefix;
};

void TestKeyExport::init()
{
    m_prefix = std::make_unique<TempPrefix>(true);
    m_prefix->write(tav::paths::SignKeyFile, win::toCp1252(QStringLiteral("  ") + SignKey) + "\r\n");
    m_prefix->makeFolder(QStringLiteral("C:\\CHAVES"));
}

void TestKeyExport::cleanup()
{
    m_prefix.reset();
}

void TestKeyExport::noSigningKey_data()
{
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<tav::KeyExportStep>("step");
    QTest::newRow("missing") << "missing" << tav::KeyExportStep::NoSigningKey;
    QTest::newRow("empty") << "empty" << tav::KeyExportStep::NoSigningKey;
    // Not a key not chosen: a file the disk cannot give (a folder stands for it here, as the
    // suite runs as root, whom no permission stops).
    QTest::newRow("there but unreadable") << "folder" << tav::KeyExportStep::KeyUnreadable;
}

void TestKeyExport::noSigningKey()
{
    QFETCH(QString, keyFile);
    QFETCH(tav::KeyExportStep, step);
    const QString host = m_prefix->host(tav::paths::SignKeyFile);
    QFile::remove(host);
    if (keyFile == QLatin1String("empty"))
        m_prefix->write(tav::paths::SignKeyFile, {});
    else if (keyFile == QLatin1String("folder"))
        m_prefix->makeFolder(tav::paths::SignKeyFile);
    tav::KeyExport x;
    const tav::KeyExportOutcome prepared =
        tav::prepareKeyExport(x, QStringLiteral("C:\\CHAVES"), QStringLiteral("ORV"));
    QCOMPARE(prepared.step, step);
    QCOMPARE(prepared.error.isEmpty(), step == tav::KeyExportStep::NoSigningKey);
    QVERIFY(x.signKey.isEmpty());
}

// The old copy goes at the user's Yes, before the run; one that cannot go stops the export.
void TestKeyExport::oldCopyReplacedOnlyWhenDeleted()
{
    m_prefix->write(QStringLiteral("C:\\CHAVES\\ORV.asc"), "old copy");
    tav::KeyExport x;
    QCOMPARE(tav::prepareKeyExport(x, QStringLiteral("C:\\CHAVES"), QStringLiteral("ORV")).step,
             tav::KeyExportStep::CopyExists);
    QCOMPARE(x.copy, QStringLiteral("C:\\CHAVES\\ORV.asc"));

    const QString host = m_prefix->host(x.copy);
    QVERIFY(QFile::setPermissions(host, QFileDevice::ReadOwner));
    const tav::KeyExportOutcome refused = tav::removeOldCopy(x);
    QCOMPARE(refused.step, tav::KeyExportStep::CopyNotRemoved);
    QCOMPARE(refused.error, QStringLiteral("arquivo somente leitura"));
    QCOMPARE(m_prefix->read(x.copy), QByteArray("old copy"));

    QVERIFY(QFile::setPermissions(host, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(tav::removeOldCopy(x).step, tav::KeyExportStep::Ready);
    QVERIFY(!m_prefix->exists(x.copy));
}

void TestKeyExport::whatTheRunLeft_data()
{
    QTest::addColumn<QByteArray>("written"); // what the tool wrote to NAME.asc; null: nothing
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<tav::KeyExportStep>("step");
    QTest::addColumn<bool>("copyStays");

    QTest::newRow("copy made") << QByteArray("-----BEGIN PGP PUBLIC KEY BLOCK-----") << false
                               << tav::KeyExportStep::Made << true;
    QTest::newRow("no copy") << QByteArray() << false << tav::KeyExportStep::NotMade << false;
    // Ended after the wait: what it wrote was never finished, and goes.
    QTest::newRow("half copy, ended")
        << QByteArray("-----BEGIN PGP") << true << tav::KeyExportStep::TimedOut << false;
    QTest::newRow("nothing, ended") << QByteArray() << true << tav::KeyExportStep::TimedOut << false;
}

void TestKeyExport::whatTheRunLeft()
{
    QFETCH(QByteArray, written);
    QFETCH(bool, timedOut);
    QFETCH(tav::KeyExportStep, step);
    QFETCH(bool, copyStays);

    // At a drive root PathSep is empty: the copy is the root and the name.
    tav::KeyExport x;
    QCOMPARE(tav::prepareKeyExport(x, QStringLiteral("C:\\"), QStringLiteral("ORV")).step,
             tav::KeyExportStep::Ready);
    QCOMPARE(x.signKey, SignKey);
    QCOMPARE(x.base, QStringLiteral("C:\\ORV"));
    std::optional<tav::ToolCall> ran;
    const tav::KeyExportOutcome outcome = tav::runKeyExport(x, 1500, [&](const tav::ToolCall &call) {
        ran = call;
        if (!written.isNull())
            m_prefix->write(x.copy, written);
        win::ProcessResult result;
        result.started = true;
        result.timedOut = timedOut;
        return result;
    });

    QCOMPARE(outcome.step, step);
    QVERIFY(ran);
    QCOMPARE(ran->arguments, QStringList({QStringLiteral("-kxa"), SignKey, QStringLiteral("C:\\ORV")}));
    QCOMPARE(ran->mode, win::WindowMode::Hidden);
    QVERIFY(ran->wait);
    QCOMPARE(ran->timeoutMs, 1500);
    QCOMPARE(m_prefix->exists(x.copy), copyStays);
}

QTEST_MAIN(TestKeyExport)
#include "tst_keyexport.moc"
