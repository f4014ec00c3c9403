// Plain text must not be readable by other users of the machine: the prefix and the work
// folder are the user's alone (0700), and the plain file a decryption leaves in the work
// folder is 0600, whatever the umask.
#include "app/startup.h"
#include "decrypt/form2.h"
#include "platform/paths/drives.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "tests/support/controls.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

int modeOf(const QString &hostPath)
{
    struct stat st;
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

struct Umask
{
    mode_t old;
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
};

} // namespace

class TestPrivacy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prefix_data();
    void prefix();
    void workFolderAtFirstRun_data();
    void workFolderAtFirstRun();
    void workFolderRemade_data();
    void workFolderRemade();
};

void TestPrivacy::prefix_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("existing"); // the folder was there, made by someone else
    QTest::newRow("usual umask, new") << 022 << false;
    QTest::newRow("open umask, new") << 0 << false;
    QTest::newRow("open umask, existing 0777") << 0 << true;
}

void TestPrivacy::prefix()
{
    QFETCH(int, mask);
    QFETCH(bool, existing);
    Umask restore{mode_t(mask & 0777)};
    QTemporaryDir dir;
    const QString root = dir.path() + u"/tavelin"_s;
    if (existing) {
        QVERIFY(QDir().mkdir(root));
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0777) == 0);
    }
    qputenv("TAVELIN_PREFIX", QFile::encodeName(root));
    win::Drives::reset();
    QCOMPARE(win::Drives::prefix(), root);
    QCOMPARE(modeOf(root), 0700);
    qunsetenv("TAVELIN_PREFIX");
    win::Drives::reset();
}

void TestPrivacy::workFolderAtFirstRun_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("usual umask") << 022;
    QTest::newRow("open umask") << 0;
}

// The first run makes c:\tavelin\trab.
void TestPrivacy::workFolderAtFirstRun()
{
    QFETCH(int, mask);
    tavtest::TempPrefix prefix(true);
    Umask restore{mode_t(mask)};
    const QString trab = prefix.host(u"c:\\tavelin\\trab"_s);
    QVERIFY(QDir().rmdir(trab));
    tavtest::ScriptedMessages boxes;
    boxes.expectNo();
    boxes.expectOk();
    QVERIFY(tav::firstRunSetup());
    QVERIFY(boxes.unexpected().isEmpty());
    QCOMPARE(modeOf(trab), 0700);
}

void TestPrivacy::workFolderRemade_data()
{
    workFolderAtFirstRun_data();
}

// Someone removed the work folder: the decryption makes it again, private, and the plain file
// the tool leaves there (with the umask's mode) is made the user's alone.
void TestPrivacy::workFolderRemade()
{
    QFETCH(int, mask);
    tavtest::TempPrefix prefix(true);
    Umask restore{mode_t(mask)};
    prefix.installFakePgp();
    prefix.useFakeTerminal();
    prefix.write(u"C:\\CRIPTO\\carta.pgp"_s, "cifrado");
    prefix.makeFolder(u"C:\\PLANO"_s);
    const QString trab = prefix.host(u"c:\\tavelin\\trab"_s);
    QVERIFY(QDir().rmdir(trab));
    tav::app().CryptFolder = u"C:\\CRIPTO\\"_s;
    tav::app().PlainFolder = u"C:\\PLANO\\"_s;
    qputenv("FAKEPGP_PLAIN_NAME", "carta.doc");
    tavtest::ScriptedMessages boxes;
    boxes.expectOk();
    {
        tav::Form2 form;
        auto *file1 = tavtest::control<win::FileList>(&form, u"File1"_s);
        file1->refresh();
        QVERIFY(file1->activateFile(u"carta.pgp"_s));
    }
    QVERIFY(boxes.unexpected().isEmpty());
    QCOMPARE(modeOf(trab), 0700);
    QCOMPARE(modeOf(trab + u"/carta.doc"_s), 0600);
    QCOMPARE(modeOf(prefix.host(u"C:\\PLANO\\carta.doc"_s)), 0600);
}

QTEST_MAIN(TestPrivacy)
#include "tst_privacy.moc"
