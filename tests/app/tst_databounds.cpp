// The start-up reads its data files only as far as each may go: a huge help file or folder
// defaults file, or one that is a link to an endless device, is reported and the program goes
// on, within a memory cap far below what reading such a file whole would take.
#include "app/startup.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "tests/support/windowtest.h"

#include <QFile>
#include <QTest>

#include <sys/resource.h>

using tavtest::TempPrefix;

namespace {

constexpr qint64 Huge = qint64(3) << 30; // 3 GiB, sparse: no disk is spent on it

#if defined(__SANITIZE_ADDRESS__)
#define TAVELIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVELIN_ADDRESS_SANITIZER 1
#endif
#endif

// Caps the address space at what the process uses now plus 512 MiB, so that a read of the
// whole file fails here (std::bad_alloc) rather than strain the machine. The sanitizer's
// shadow memory would not fit under a cap: there the test runs without one.
class MemoryCap
{
public:
    MemoryCap()
    {
#ifndef TAVELIN_ADDRESS_SANITIZER
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly) || ::getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("VmSize:"))
                continue;
            const qint64 kib = line.mid(7).trimmed().split(' ').value(0).toLongLong();
            struct rlimit cap = m_old;
            cap.rlim_cur = rlim_t(kib * 1024 + (qint64(512) << 20));
            m_set = ::setrlimit(RLIMIT_AS, &cap) == 0;
        }
#endif
    }
    ~MemoryCap()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_old);
    }
    MemoryCap(const MemoryCap &) = delete;
    MemoryCap &operator=(const MemoryCap &) = delete;

private:
    struct rlimit m_old
    {
    };
    bool m_set = false;
};

} // namespace

class TestDataBounds : public tavtest::WindowTest
{
    Q_OBJECT

public:
    TestDataBounds() : WindowTest(tavtest::WorkFolderOnly) {}

private Q_SLOTS:
    void oversizedFiles_data();
    void oversizedFiles();
};

void TestDataBounds::oversizedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("device"); // a link to /dev/zero rather than a huge sparse file
    QTest::addColumn<QString>("message");

    QTest::newRow("help file of 3 GiB")
        << tav::paths::HelpFile << false
        << QStringLiteral("O arquivo de help c:\\tavelin\\lihelp tem 3221225472 bytes, mais que o limite de "
                          "32767: o help on-line usará só o começo do arquivo.");
    QTest::newRow("help file linked to /dev/zero")
        << tav::paths::HelpFile << true
        << QStringLiteral("Não foi possível ler o arquivo de help c:\\tavelin\\lihelp; o help on-line ficará "
                          "vazio (não é um arquivo comum).");
    QTest::newRow("folder defaults of 3 GiB")
        << tav::paths::Defaults << false
        << QStringLiteral(
               "Não foi possível ler as pastas default em c:\\tavelin\\diretori; elas ficam vazias "
               "até que o arquivo seja restaurado (arquivo grande demais: mais de 16777216 bytes).");
    QTest::newRow("folder defaults linked to /dev/zero")
        << tav::paths::Defaults << true
        << QStringLiteral(
               "Não foi possível ler as pastas default em c:\\tavelin\\diretori; elas ficam vazias "
               "até que o arquivo seja restaurado (não é um arquivo comum).");
}

void TestDataBounds::oversizedFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, device);
    QFETCH(QString, message);

    prefix->write(tav::paths::HelpFile, "*enviar* x*fim*\r\n");
    prefix->write(tav::paths::Defaults,
                  "\"cripto  C:\\CRIP\"\r\n\"decrip  C:\\PLAIN\"\r\n\"chaasc  C:\\ASC\"\r\n");
    prefix->makeUnreadable(file, device, Huge);
    boxes->expectOk();
    {
        const MemoryCap cap;
        tav::loadHelpText();
        tav::reportFolderDefaults();
    }

    QCOMPARE(boxes->texts(), QStringList{message});
    if (file == tav::paths::HelpFile) {
        // The help text is the file's beginning, cut as any too-long help file is.
        QCOMPARE(tav::app().HelpText, device ? QString() : QString(32765, QChar(0)));
        QCOMPARE(tav::app().PlainFolder, QStringLiteral("C:\\PLAIN\\"));
    } else {
        QCOMPARE(tav::app().HelpText, QStringLiteral("*enviar* x*fim*"));
        QVERIFY(tav::app().PlainFolder.isEmpty());
    }
    QVERIFY(boxes->unexpected().isEmpty());
}

QTEST_MAIN(TestDataBounds)
#include "tst_databounds.moc"
