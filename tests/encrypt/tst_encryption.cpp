// The encryption of a document as an operation, without the main menu: the choice, the tests
// of "Criptografar" and the start, with the tool's call taken where the window would start it.
#include "encrypt/encryption.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/menufixture.h"

#include <QTest>

#include <optional>

using namespace tavtest;

namespace {

const QString Ana = QStringLiteral("Ana Souza <ana@x.com.br>");
const QString Beto = QStringLiteral("Beto Araújo <beto@y.com.br>");

} // namespace

class TestEncryption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void agreementReachesTheTool();
    void olderOutputNotReplaceable();

private:
    std::unique_ptr<TempPrefix> m_prefix;
};

void TestEncryption::init()
{
    m_prefix = std::make_unique<TempPrefix>(true);
    m_prefix->installFakePgp();
    m_prefix->serveListing(TempPrefix::Listing::Public, keyListing(QStringLiteral("pub"), {Beto, Ana}));
    writeKeyFile(*m_prefix, tav::paths::SignKeyFile, Ana);
    writeKeyFile(*m_prefix, tav::paths::DestKeyFile, Beto);
    m_prefix->write(QStringLiteral("C:\\DADOS\\carta.doc"), "carta");
    m_prefix->write(QStringLiteral("C:\\CRIPTO\\carta.pgp"), "older");
    tav::app().CryptFolder = QStringLiteral("C:\\CRIPTO\\");
}

void TestEncryption::cleanup()
{
    m_prefix.reset();
}

// A Yes when the document is chosen is remembered: "Criptografar" asks no more, the tool is
// told to replace the older file, which stays whole until then, and the Yes is spent.
void TestEncryption::agreementReachesTheTool()
{
    tav::EncryptionChoice choice;
    QCOMPARE(tav::chooseDocument(choice, QStringLiteral("carta.doc"), QStringLiteral("C:\\DADOS")).step,
             tav::EncryptionStep::OlderOutput);
    QCOMPARE(choice.SelectedBase, QStringLiteral("carta"));
    QCOMPARE(tav::agreeToReplaceOlder(choice).step, tav::EncryptionStep::Chosen);
    QCOMPARE(choice.ReplaceAgreed, QStringLiteral("C:\\CRIPTO\\carta.pgp"));

    tav::Encryption e;
    QCOMPARE(tav::checkMainKeys(e).step, tav::EncryptionStep::KeysListed);
    QCOMPARE(tav::checkDocument(e, choice, choice.SelectedFolder).step, tav::EncryptionStep::Ready);
    QVERIFY(e.replacing);
    std::optional<tav::ToolCall> started;
    QCOMPARE(tav::startEncryption(e, choice, [&started](const tav::ToolCall &call) { started = call; }).step,
             tav::EncryptionStep::Started);

    QVERIFY(started);
    QCOMPARE(started->arguments,
             QStringList({QStringLiteral("-es"), QStringLiteral("C:\\DADOS\\carta.doc"), Beto,
                          QStringLiteral("-u"), Ana, QStringLiteral("-o"),
                          QStringLiteral("C:\\CRIPTO\\carta.pgp"), QStringLiteral("+force")}));
    QCOMPARE(started->mode, win::WindowMode::Maximized);
    QVERIFY(!started->wait);
    QCOMPARE(m_prefix->read(QStringLiteral("C:\\CRIPTO\\carta.pgp")), QByteArray("older"));
    QVERIFY(choice.ReplaceAgreed.isEmpty());
    // The next "Criptografar" for the same file asks again.
    tav::Encryption again;
    QCOMPARE(tav::checkMainKeys(again).step, tav::EncryptionStep::KeysListed);
    QCOMPARE(tav::checkDocument(again, choice, choice.SelectedFolder).step,
             tav::EncryptionStep::OutputExists);
}

// A read-only older encrypted file, which the classic delete refused: the Yes is refused with
// the reason, nothing is remembered, and the tool never starts.
void TestEncryption::olderOutputNotReplaceable()
{
    QVERIFY(QFile::setPermissions(m_prefix->host(QStringLiteral("C:\\CRIPTO\\carta.pgp")),
                                  QFileDevice::ReadOwner));

    tav::EncryptionChoice choice;
    QCOMPARE(tav::chooseDocument(choice, QStringLiteral("carta.doc"), QStringLiteral("C:\\DADOS")).step,
             tav::EncryptionStep::OlderOutput);
    const tav::EncryptionOutcome agreed = tav::agreeToReplaceOlder(choice);
    QCOMPARE(agreed.step, tav::EncryptionStep::NotReplaceable);
    QCOMPARE(agreed.error, QStringLiteral("arquivo somente leitura"));
    QVERIFY(choice.ReplaceAgreed.isEmpty());

    tav::Encryption e;
    QCOMPARE(tav::checkMainKeys(e).step, tav::EncryptionStep::KeysListed);
    QCOMPARE(tav::checkDocument(e, choice, choice.SelectedFolder).step, tav::EncryptionStep::OutputExists);
    bool ran = false;
    const tav::EncryptionOutcome started =
        tav::startEncryption(e, choice, [&ran](const tav::ToolCall &) { ran = true; });
    QCOMPARE(started.step, tav::EncryptionStep::NotReplaceable);
    QCOMPARE(started.error, QStringLiteral("arquivo somente leitura"));
    QVERIFY(!ran);
    QCOMPARE(m_prefix->read(QStringLiteral("C:\\CRIPTO\\carta.pgp")), QByteArray("older"));
}

QTEST_MAIN(TestEncryption)
#include "tst_encryption.moc"
