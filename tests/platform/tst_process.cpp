// The terminal window the tool opens in: an xterm gets a scalable face whose size follows the
// screen's scale, so that the passphrase prompt on a high-density screen is not a tiny line.
#include "platform/process/process.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class TestProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void xtermFontFollowsTheScale_data();
    void xtermFontFollowsTheScale();
};

void TestProcess::xtermFontFollowsTheScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("face");
    QTest::newRow("96 dpi") << 1.0 << QStringLiteral("Monospace:pixelsize=10");
    QTest::newRow("125%") << 1.25 << QStringLiteral("Monospace:pixelsize=13");
    QTest::newRow("150%") << 1.5 << QStringLiteral("Monospace:pixelsize=15");
    QTest::newRow("192 dpi") << 2.0 << QStringLiteral("Monospace:pixelsize=20");
}

// A stand-in named xterm (and the desktop's x-terminal-emulator leading to it) writes down the
// arguments it was started with.
void TestProcess::xtermFontFollowsTheScale()
{
    QFETCH(double, scale);
    QFETCH(QString, face);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString xterm = dir.filePath(QStringLiteral("xterm"));
    const QString record = dir.filePath(QStringLiteral("argv"));
    QFile script(xterm);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::link(xterm, dir.filePath(QStringLiteral("x-terminal-emulator"))));

    qunsetenv("TAVELIN_TERMINAL");
    win::setTerminalScale(scale);
    win::ProcessRequest request;
    request.program = QStringLiteral("/bin/true");
    request.arguments = {QStringLiteral("-kv")};
    request.mode = win::WindowMode::Maximized;
    request.wait = true;
    request.environment = QProcessEnvironment();
    request.environment.insert(QStringLiteral("PATH"), dir.path());
    request.environment.insert(QStringLiteral("RECORD"), record);
    const win::ProcessResult run = win::launchProcess(request);
    QVERIFY2(run.started, qPrintable(run.error));

    QFile seen(record);
    QVERIFY(seen.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(seen.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const qsizetype fa = args.indexOf(QStringLiteral("-fa"));
    QVERIFY2(fa >= 0, qPrintable(args.join(u' ')));
    QCOMPARE(args.value(fa + 1), face);
    // The tool and its arguments come last, after -e, unchanged.
    QCOMPARE(args.mid(args.indexOf(QStringLiteral("-e"))),
             (QStringList{QStringLiteral("-e"), QStringLiteral("/bin/true"), QStringLiteral("-kv")}));
    QVERIFY(args.contains(QStringLiteral("-maximized")));
}

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
