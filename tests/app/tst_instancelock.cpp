// One program per prefix: a second start on the same prefix is told so and gets no lock,
// another prefix is free, and the lock goes with the program, not with what it started.
#include "app/instancelock.h"
#include "app/launch.h"
#include "platform/paths/drives.h"
#include "platform/widgets/classicfont.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tavtest::ScriptedMessages;
using tavtest::TempPrefix;

class TestInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartRefused();
    void otherPrefixFree();
    void childrenDoNotKeepTheLock();
    void foreignFolderGetsNoLock();
    void linkInPlaceOfTheLockNotFollowed();
    void refusalInTheWindowsFont();
};

void TestInstanceLock::secondStartRefused()
{
    TempPrefix prefix;
    ScriptedMessages boxes;
    std::unique_ptr<tav::InstanceLock> first = tav::lockPrefix();
    QVERIFY(first);
    QVERIFY(boxes.boxes().isEmpty());

    boxes.expectOk();
    QVERIFY(!tav::lockPrefix());
    QCOMPARE(
        boxes.texts(),
        QStringList{QStringLiteral("O TAVELIN já está aberto com a pasta %1. Use a janela que já está "
                                   "aberta: dois TAVELIN na mesma pasta apagariam os arquivos um do outro.")
                        .arg(win::Drives::prefix())});

    // Once the first program has ended, the next start goes ahead.
    first.reset();
    QVERIFY(tav::lockPrefix());
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.unexpected().isEmpty());
}

void TestInstanceLock::otherPrefixFree()
{
    ScriptedMessages boxes;
    std::unique_ptr<tav::InstanceLock> first;
    {
        TempPrefix one;
        first = tav::lockPrefix();
        QVERIFY(first);
        TempPrefix two;
        QVERIFY(tav::lockPrefix());
    }
    QVERIFY(boxes.boxes().isEmpty());
}

void TestInstanceLock::childrenDoNotKeepTheLock()
{
    TempPrefix prefix;
    ScriptedMessages boxes;
    std::unique_ptr<tav::InstanceLock> lock = tav::lockPrefix();
    QVERIFY(lock);
    // A tool window the program started may outlive it.
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    lock.reset();

    const bool free = bool(tav::lockPrefix());
    child.kill();
    child.waitForFinished();
    QVERIFY(free);
    QVERIFY(boxes.boxes().isEmpty());
}

void TestInstanceLock::foreignFolderGetsNoLock()
{
    // TAVELIN_PREFIX names a folder of other files: the start ends there, leaving it as it was.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/projeto");
    QVERIFY(QDir().mkpath(folder));
    QFile notes(folder + QStringLiteral("/notas.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    const QByteArray saved = qgetenv("TAVELIN_PREFIX");
    qputenv("TAVELIN_PREFIX", QFile::encodeName(folder));
    win::Drives::reset();
    ScriptedMessages boxes;
    boxes.expectOk();
    const bool locked = bool(tav::lockPrefix());
    const QString problem = win::Drives::prefixProblem();
    qputenv("TAVELIN_PREFIX", saved);
    win::Drives::reset();

    QVERIFY(!locked);
    QVERIFY(!problem.isEmpty());
    QCOMPARE(boxes.texts(), QStringList{problem + QStringLiteral(" O TAVELIN não foi aberto.")});
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("notas.txt")});
    QVERIFY(boxes.unexpected().isEmpty());
}

void TestInstanceLock::linkInPlaceOfTheLockNotFollowed()
{
    // A link where the lock belongs, dangling or to a file of the user's: the start is refused
    // with a message, and nothing outside the prefix is made or locked.
    TempPrefix prefix;
    QTemporaryDir outside;
    const QString dangling = outside.path() + QStringLiteral("/nao-existe");
    const QString existing = outside.path() + QStringLiteral("/do-usuario");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("dados");
    file.close();
    for (const QString &target : {dangling, existing}) {
        QFile::remove(tav::instanceLockPath());
        QVERIFY(QFile::link(target, tav::instanceLockPath()));
        ScriptedMessages boxes;
        boxes.expectOk();
        QVERIFY(!tav::lockPrefix());
        QCOMPARE(
            boxes.texts(),
            QStringList{QStringLiteral("O arquivo de trava %1 é um link. Apague-o e abra o TAVELIN de novo. "
                                       "O TAVELIN não foi aberto.")
                            .arg(tav::instanceLockPath())});
        QVERIFY(boxes.unexpected().isEmpty());
    }
    QVERIFY(!QFileInfo::exists(dangling));
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("do-usuario")});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("dados"));
}

// The box that refuses a second start comes before the main menu: it must already speak in
// the windows' own font, not the desktop's.
void TestInstanceLock::refusalInTheWindowsFont()
{
    class FontSeen : public ScriptedMessages
    {
    public:
        int show(const QString &text, int style, const QString &title) override
        {
            family = QApplication::font().family();
            return ScriptedMessages::show(text, style, title);
        }
        QString family;
    };
    TempPrefix prefix;
    std::unique_ptr<tav::InstanceLock> first = tav::lockPrefix();
    QVERIFY(first);
    const QString classic = win::classicFamily(win::screenScale());
    QVERIFY2(!classic.isEmpty(), "fonts-wine gives the classic font");
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QVERIFY(QApplication::font().family() != classic);

    FontSeen boxes;
    boxes.expectOk();
    QVERIFY(!tav::startProgram());
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.family, classic);
    QCOMPARE(QApplication::font().pointSize(), 8);
}

QTEST_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
