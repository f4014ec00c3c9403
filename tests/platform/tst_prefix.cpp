// Which folder named by TAVELIN_PREFIX becomes a prefix: a missing or empty one is made a
// prefix (mode 0700, the default drives), an existing prefix is used, and a folder holding
// other things is left exactly as it was, with the reason.
#include "platform/paths/drives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using win::Drives;

// Each row puts the folder p into one state inside a new temporary directory, names it in
// TAVELIN_PREFIX and resets Drives, so that the next call looks at the variable again. The listing
// and the mode are fixed before that. prefixExists() is asked both before and after
// Drives::prefix(), and what changed between the two answers is what the row tests.
class TestPrefix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each row, a failed one too, so no row starts with the folder of the
    // row before.
    void cleanup()
    {
        qunsetenv("TAVELIN_PREFIX");
        Drives::reset();
    }

    void folderKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("used");
        QTest::newRow("missing") << QStringLiteral("missing") << true;
        QTest::newRow("empty") << QStringLiteral("empty") << true;
        QTest::newRow("prefix with drive_c") << QStringLiteral("drive_c") << true;
        QTest::newRow("prefix with dosdevices") << QStringLiteral("dosdevices") << true;
        QTest::newRow("a folder of other files") << QStringLiteral("foreign") << false;
        QTest::newRow("hidden files only") << QStringLiteral("hidden") << false;
    }

    void folderKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, used);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path() + QStringLiteral("/p");
        if (kind != QStringLiteral("missing")) {
            QVERIFY(QDir().mkpath(root));
            // What mkpath gives depends on the umask. From a known 0755, a later 0700 proves a
            // change and a later 0755 proves there was none.
            QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
        }
        // Here the kind is also the name of the subfolder to make.
        if (kind == QStringLiteral("drive_c") || kind == QStringLiteral("dosdevices"))
            QVERIFY(QDir().mkpath(root + u'/' + kind));
        if (kind == QStringLiteral("foreign") || kind == QStringLiteral("hidden")) {
            QFile f(root + (kind == QStringLiteral("hidden") ? QStringLiteral("/.bashrc")
                                                             : QStringLiteral("/notas.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QStringList before =
            QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        qputenv("TAVELIN_PREFIX", QFile::encodeName(root));
        Drives::reset();
        // A bare drive_c is not yet a prefix at this point; only a dosdevices folder may already
        // count as one.
        QVERIFY(!Drives::prefixExists() || kind == QStringLiteral("dosdevices"));

        QCOMPARE(Drives::prefix(), root);
        struct stat st;
        // Read after Drives::prefix(), so st holds the mode that the decision left behind.
        QCOMPARE(::stat(QFile::encodeName(root).constData(), &st), 0);
        if (used) {
            QVERIFY(Drives::prefixProblem().isEmpty());
            QVERIFY(Drives::prefixExists());
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
            QVERIFY(QFileInfo(root + QStringLiteral("/dosdevices")).isDir());
            if (kind != QStringLiteral("dosdevices")) // a map of its own, whatever drives it has
                QVERIFY(!win::toHost(QStringLiteral("C:\\x")).isEmpty());
        } else {
            QVERIFY(Drives::prefixProblem().contains(root));
            QVERIFY(!Drives::prefixExists());
            QCOMPARE(st.st_mode & 0777, mode_t(0755));
            QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
            QVERIFY(win::toHost(QStringLiteral("C:\\x")).isEmpty());
            QVERIFY(Drives::letters().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestPrefix)
#include "tst_prefix.moc"
