// Starting the tool and scripts: arguments kept whole, window modes, the tool's environment and
// current folder, waiting, detaching, timeouts, start failures and the two listing scripts.
#include "tool/startprocess.h"

#include "platform/paths/drives.h"
#include "tests/support/fakepgplog.h"
#include "tests/support/leftovers.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using tavtest::readToolCalls;
using tavtest::ScriptedMessages;
using tavtest::TempPrefix;
using tavtest::ToolCall;
using win::WindowMode;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvGuard
{
public:
    // The initialiser list reads the old state before qputenv overwrites it. Only the pointer to
    // the name is kept, so the name must outlive the guard, as a string literal does.
    EnvGuard(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one; m_had
        // tells them apart, so an unset one does not come back as empty.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Resolves links, so that one folder reached by two paths, such as a drive link and its target,
// compares equal. A path that does not exist gives an empty string.
QString canonical(const QString &hostPath)
{
    return QFileInfo(hostPath).canonicalFilePath();
}

// A process has ended when it is gone or only its zombie is left for its parent to reap.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter comes after the command name, which stands in parentheses and may itself
    // hold spaces or a ')', so the last ')' is the one that counts. In "42 (sh) Z 1" it is at 6,
    // and the letter at 6 + 2 = 8.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

// Repaints announce themselves in a file, so that a script can see that the windows were
// drawn while the program waited for it.
class PaintProbe : public QWidget
{
public:
    QString markFile;
    // Set once the window is exposed, so that the paints that come with showing it leave no mark.
    bool armed = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        if (armed) {
            QFile f(markFile);
            if (f.open(QIODevice::WriteOnly))
                f.write("pintou");
        }
    }
};

} // namespace

// Each test runs on a fresh prefix with its own scripted boxes. The fake tool is put in place by
// the tests that need it and not by init, because others check what happens when it is missing. A
// test starts something through StartProcess and then looks at the result, at the boxes, at the
// records the fake tool left in its log, or at files a script wrote.
class TestStartProcess : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempPrefix> p;
    std::unique_ptr<ScriptedMessages> msgs;

    // Reads the log again at each call, so a QTRY_ check sees the record that a detached run
    // appends later.
    QList<ToolCall> calls() const { return readToolCalls(p->logPath()); }
    // A small sh script in c:\tavelin, without the run bit.
    QString script(const QString &name, const QByteArray &body) const
    {
        // The scripts reach this same folder as $PGPPATH, which the start sets to its host path,
        // and the tests read the files made there by Windows path.
        const QString win = QStringLiteral("c:\\tavelin\\") + name;
        p->write(win, body);
        return win;
    }
    QString tavelinHost() const { return p->host(QStringLiteral("c:\\tavelin")); }

private Q_SLOTS:
    void init()
    {
        tavtest::clearFakeToolSettings();
        // true asks for the installation template, whose atualiza.bat and atualsec.bat the listing
        // tests run.
        p = std::make_unique<TempPrefix>(true);
        msgs = std::make_unique<ScriptedMessages>();
    }

    void cleanup()
    {
        // A failed check returns from its function at once, so the boxes and the prefix are taken
        // down before the checks are made.
        const tavtest::Leftovers left = tavtest::takeLeftovers(msgs);
        p.reset();
        tavtest::verifyNothingLeft(left);
    }

    void argumentsArriveWhole_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<WindowMode>("mode");
        QTest::addColumn<bool>("wait");
        // A shell would change these: '*' would become file names, an empty argument left unquoted
        // would vanish, and ">PWNED" would make a file. PWNED is the mark looked for after the
        // run. In the last case the lone surrogate 0xDCE9 carries the byte 0xE9, as 0xDC00 + 0xE9.
        const QList<QPair<const char *, QStringList>> cases = {
            {"spaces",
             {QStringLiteral("-es"), QStringLiteral("C:\\Meus Documentos\\carta 1.doc"),
              QStringLiteral("Ana  Souza <ana@x.com.br>")}},
            {"quotes", {QStringLiteral("\"aspas\""), QStringLiteral("it's"), QStringLiteral("a \"b\" 'c'")}},
            {"semicolon", {QStringLiteral("a;touch PWNED"), QStringLiteral(";")}},
            {"command substitution", {QStringLiteral("$(touch PWNED)"), QStringLiteral("${HOME}")}},
            {"backticks", {QStringLiteral("`touch PWNED`")}},
            {"newline", {QStringLiteral("linha um\nlinha dois"), QStringLiteral("\n")}},
            {"empty and glob", {QString(), QStringLiteral("*"), QStringLiteral("?.doc")}},
            {"accents and redirection",
             {QStringLiteral("ação é"), QStringLiteral(">PWNED"), QStringLiteral("|cat")}},
            // A path read from a folder whose name is no UTF-8: the tool gets those bytes.
            {"bytes that are no UTF-8",
             {QStringLiteral("-p"), QStringLiteral("C:\\DADOS\\caf") + QChar(0xDCE9) + QStringLiteral(".pgp"),
              QString(QChar(0xDCFF))}},
        };
        // Three rows for each of the nine cases, 27 in all. The terminal is one more program for
        // the arguments to pass through, so it is tried both waited for and not.
        for (const auto &[name, args] : cases) {
            QTest::addRow("%s, hidden", name) << args << WindowMode::Hidden << true;
            QTest::addRow("%s, in a terminal", name) << args << WindowMode::Maximized << true;
            QTest::addRow("%s, in a terminal, not waited for", name)
                << args << WindowMode::Maximized << false;
        }
    }

    void argumentsArriveWhole()
    {
        QFETCH(QStringList, args);
        QFETCH(WindowMode, mode);
        QFETCH(bool, wait);
        p->installFakePgp();
        p->useFakeTerminal();

        const win::ProcessResult r = tav::StartProcess(tav::ToolProgram, args, mode, wait);
        QVERIFY(r.started);
        // A detached start may return before the tool has written its record, so the log is
        // polled. A waited run gets no such grace: its record must be there already.
        if (!wait)
            QTRY_COMPARE(calls().size(), 1);
        const auto c = calls();
        QCOMPARE(c.size(), 1);
        // Compared as a whole list, so an argument split in two, joined to its neighbour or
        // dropped when empty fails here.
        QCOMPARE(c[0].args, args);
        // No shell saw them: nothing the arguments ask of a shell happened.
        QVERIFY(!QFileInfo::exists(QDir(c[0].cwd).filePath(QStringLiteral("PWNED"))));
        QVERIFY(msgs->boxes().isEmpty());
    }

    // The three modes, each waited for and detached, make six rows. shown is the word expected in
    // the fake tool's own record, so the test sees how the tool was run and not just what was
    // asked.
    void windowModes_data()
    {
        QTest::addColumn<WindowMode>("mode");
        QTest::addColumn<bool>("wait");
        QTest::addColumn<QString>("shown");
        QTest::newRow("hidden, waited") << WindowMode::Hidden << true << QStringLiteral("hidden");
        QTest::newRow("normal, waited") << WindowMode::Normal << true << QStringLiteral("normal");
        QTest::newRow("maximized, waited") << WindowMode::Maximized << true << QStringLiteral("maximized");
        QTest::newRow("hidden, detached") << WindowMode::Hidden << false << QStringLiteral("hidden");
        QTest::newRow("normal, detached") << WindowMode::Normal << false << QStringLiteral("normal");
        QTest::newRow("maximized, detached") << WindowMode::Maximized << false << QStringLiteral("maximized");
    }

    void windowModes()
    {
        QFETCH(WindowMode, mode);
        QFETCH(bool, wait);
        QFETCH(QString, shown);
        p->installFakePgp();
        p->useFakeTerminal();

        const QStringList args{QStringLiteral("-kr"), QStringLiteral("Ana Souza")};
        QVERIFY(tav::StartProcess(tav::ToolProgram, args, mode, wait).started);
        if (!wait)
            QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 30000);
        const auto c = calls();
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0].mode, shown);
        QCOMPARE(c[0].args, args);
        if (mode == WindowMode::Hidden)
            QVERIFY(!c[0].stdinTty); // hidden: input empty, never the user's terminal
    }

    void hiddenGetsEmptyInput()
    {
        // A hidden tool that reads its input gets end-of-file at once instead of hanging.
        const QString s =
            script(QStringLiteral("le.bat"), "if read linha; then echo leu > \"$PGPPATH/saida\"; "
                                             "else echo vazio > \"$PGPPATH/saida\"; fi\n");
        // At end of file the shell's read fails and the script writes vazio; a line of input would
        // give leu. The run is waited for, so the file can be read at once.
        QVERIFY(tav::StartProcess(s, {}, WindowMode::Hidden, true).started);
        QCOMPARE(p->read(QStringLiteral("c:\\tavelin\\saida")), QByteArray("vazio\n"));
    }

    // keep counts bytes from the end. The script writes "primeira" and "Erro: segunda" with their
    // line ends, 9 + 14 = 23 bytes: 4096 holds them all, and 8 leaves exactly "segunda" and its
    // line end.
    void hiddenErrorTail_data()
    {
        QTest::addColumn<qsizetype>("keep");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("not asked: nothing kept") << qsizetype(0) << QByteArray();
        QTest::newRow("all of it") << qsizetype(4096) << QByteArray("primeira\nErro: segunda\n");
        QTest::newRow("only the end") << qsizetype(8) << QByteArray("segunda\n");
    }

    void hiddenErrorTail()
    {
        // Standard output is not the error's; only the end of standard error is kept.
        QFETCH(qsizetype, keep);
        QFETCH(QByteArray, tail);
        const QString s =
            script(QStringLiteral("diz.bat"), "echo saida; echo primeira >&2; echo 'Erro: segunda' >&2; "
                                              "exit 3\n");
        const win::ProcessResult r = tav::StartProcess(s, {}, WindowMode::Hidden, true, -1, keep);
        QVERIFY(r.started);
        // A script that ends with a failure has still started: the code is passed on in the
        // result, and no box is scripted for it.
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.errorTail, tail);
    }

    void endlessErrorOutputKeepsOnlyTheEnd()
    {
        // Eight MiB on standard error: the run ends, and what is kept stays small.
        const QString s = script(QStringLiteral("muito.bat"),
                                 "head -c 8388608 /dev/zero | tr '\\0' x >&2; echo ' fim' >&2\n");
        // Eight MiB is far more than a pipe holds, so a script writing to one can end only if its
        // standard error is read all the while, also after the 64 bytes to keep have been filled.
        const win::ProcessResult r = tav::StartProcess(s, {}, WindowMode::Hidden, true, -1, 64);
        QVERIFY(r.started);
        // The last line adds 5 bytes, " fim" and its line end, so 59 of the 64 bytes kept are x.
        QCOMPARE(r.errorTail.size(), 64);
        QVERIFY(r.errorTail.endsWith("xxx fim\n"));
    }

    void toolEnvironment()
    {
        // Known values for PATH and TZ let the checks below name the exact result, whatever the
        // machine running the test has set.
        EnvGuard path("PATH", "/usr/bin:/bin");
        EnvGuard tz("TZ", "Europe/Lisbon");
        p->installFakePgp();
        QVERIFY(
            tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kv")}, WindowMode::Hidden, true).started);
        const auto c = calls();
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0].env.value(QStringLiteral("PGPPATH")), tavelinHost());
        // The install folder goes in front of the caller's PATH, which is otherwise kept as it
        // was.
        QCOMPARE(c[0].env.value(QStringLiteral("PATH")), tavelinHost() + QStringLiteral(":/usr/bin:/bin"));
        // The caller's time zone, Europe/Lisbon here, must not reach the tool.
        QCOMPARE(c[0].env.value(QStringLiteral("TZ")), QStringLiteral("-3"));
        // The text must be the drive layer's own spelling of the prefix; the test's folder may be
        // spelled differently, so that one is compared with links resolved.
        QCOMPARE(c[0].env.value(QStringLiteral("TAVELIN_PREFIX")), win::Drives::prefix());
        QCOMPARE(canonical(c[0].env.value(QStringLiteral("TAVELIN_PREFIX"))), canonical(p->root()));
    }

    void toolEnvironmentWithoutPath()
    {
        // No empty PATH entry, which would put the current folder on it.
        EnvGuard path("PATH", "");
        // Compared whole, because a ':' left at the end would already be an empty entry.
        QCOMPARE(tav::toolEnvironment().value(QStringLiteral("PATH")), tavelinHost());
    }

    void toolFoundInstallFolderFirst()
    {
        // Another pgp on the user's PATH must not shadow the installed one.
        QTemporaryDir other;
        QVERIFY(other.isValid());
        const QString decoy = other.filePath(QStringLiteral("pgp"));
        QFile f(decoy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // When run, the decoy leaves a mark beside itself: "$0.ran" becomes pgp.ran in its own
        // folder.
        f.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        // Closed before anything could run it: the bytes must have reached the file, and Linux
        // refuses to execute one that is open for writing.
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
        // The decoy's folder comes first on the user's PATH, so a search that began there would
        // find it.
        EnvGuard path("PATH", QFile::encodeName(other.path()) + ":/usr/bin:/bin");
        p->installFakePgp();

        QVERIFY(
            tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kv")}, WindowMode::Hidden, true).started);
        // The record shows that the installed tool ran, and the missing mark below shows that the
        // decoy did not.
        QCOMPARE(calls().size(), 1);
        QVERIFY(!QFileInfo::exists(decoy + QStringLiteral(".ran")));
    }

    // folder is the path asked for and made the one created on disk. In the second row they differ
    // in case, so C:\DADOS\SUB PASTA has to find c:\dados\sub pasta although the host's file names
    // are case sensitive.
    void runsInCurrentFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("made");
        QTest::newRow("work folder") << QStringLiteral("c:\\tavelin\\trab")
                                     << QStringLiteral("c:\\tavelin\\trab");
        QTest::newRow("spaces, other case")
            << QStringLiteral("C:\\DADOS\\SUB PASTA") << QStringLiteral("c:\\dados\\sub pasta");
        QTest::newRow("root") << QStringLiteral("C:\\") << QStringLiteral("c:\\");
    }

    void runsInCurrentFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, made);
        p->makeFolder(made);
        p->installFakePgp();
        // StartProcess takes no folder: the tool runs in the drive layer's current one, which is
        // set here.
        QVERIFY(win::Drives::changeFolder(folder));
        QVERIFY(tav::StartProcess(tav::ToolProgram, {QStringLiteral("-p"), QStringLiteral("x.pgp")},
                                  WindowMode::Hidden, true)
                    .started);
        const auto c = calls();
        QCOMPARE(c.size(), 1);
        QCOMPARE(canonical(c[0].cwd), canonical(p->host(made)));
    }

    void runsInCurrentFolderOfOtherDrive()
    {
        QTemporaryDir d;
        QVERIFY(d.isValid());
        // The drive points outside the prefix, so the tool's folder must come out as the link's
        // target and not as a folder under drive C.
        p->addDrive(u'd', d.path());
        p->installFakePgp();
        QVERIFY(win::Drives::changeFolder(QStringLiteral("D:\\")));
        QVERIFY(
            tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kv")}, WindowMode::Hidden, true).started);
        // value(0) gives an empty record when the tool never ran, so the comparison fails instead
        // of reading past the end of the list.
        QCOMPARE(canonical(calls().value(0).cwd), canonical(d.path()));
    }

    void waitedRunHasEnded()
    {
        // The fake writes the export only after its pause: the file is there when we return.
        EnvGuard hang("FAKEPGP_HANG", "1");
        p->installFakePgp();
        const QString target = p->host(QStringLiteral("c:\\tavelin\\trab\\chave"));
        QVERIFY(tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kxa"), QStringLiteral("Ana"), target},
                                  WindowMode::Hidden, true)
                    .started);
        // Checked once and not polled, since polling would hide a start that returned too early.
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".asc")));
        QCOMPARE(calls().size(), 1);
    }

    void waitedVisibleRunHasEnded()
    {
        EnvGuard hang("FAKEPGP_HANG", "1");
        EnvGuard plain("FAKEPGP_PLAIN_NAME", "carta.doc");
        EnvGuard content("FAKEPGP_PLAIN_CONTENT", "texto");
        p->installFakePgp();
        p->useFakeTerminal();
        QVERIFY(win::Drives::changeFolder(QStringLiteral("c:\\tavelin\\trab")));
        // With a terminal in between, the wait has to last until the tool inside it has written
        // its file, not just until the terminal is up.
        QVERIFY(tav::StartProcess(tav::ToolProgram,
                                  {QStringLiteral("-p"), QStringLiteral("c:\\tavelin\\trab\\carta.pgp")},
                                  WindowMode::Normal, true)
                    .started);
        QCOMPARE(p->read(QStringLiteral("c:\\tavelin\\trab\\carta.doc")), QByteArray("texto"));
        QCOMPARE(calls().value(0).mode, QStringLiteral("normal"));
    }

    void windowsRepaintWhileWaiting()
    {
        // The script waits for a repaint that can only happen while the program waits for it.
        PaintProbe probe;
        probe.markFile = p->host(QStringLiteral("c:\\tavelin\\pintou"));
        probe.resize(100, 80);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        probe.armed = true;
        // The timer fires only in an event loop, and from here on the test enters none itself, so
        // the repaint depends on the one StartProcess runs while it waits. Without that the script
        // gives up after 600 rounds of 0.1 seconds, about a minute, and never writes viu.
        QTimer::singleShot(0, &probe, [&probe] { probe.update(); });
        const QString s =
            script(QStringLiteral("espera.bat"),
                   "i=0\n"
                   "while [ ! -e \"$PGPPATH/pintou\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                   "[ -e \"$PGPPATH/pintou\" ] && echo sim > \"$PGPPATH/viu\"\n");
        QVERIFY(tav::StartProcess(s, {}, WindowMode::Hidden, true).started);
        QCOMPARE(p->read(QStringLiteral("c:\\tavelin\\viu")), QByteArray("sim\n"));
    }

    void detachedRunOutlivesTheCall()
    {
        // The script goes on only after the call has returned and the test answers it; it is
        // not our child, so it outlives the program too.
        const QString s =
            script(QStringLiteral("solto.bat"),
                   "echo $PPID > \"$PGPPATH/pai\"\n"
                   "i=0\n"
                   "while [ ! -e \"$PGPPATH/vai\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                   "if [ -e \"$PGPPATH/vai\" ]; then echo viu > \"$PGPPATH/fim.tmp\"; "
                   "else echo esgotou > \"$PGPPATH/fim.tmp\"; fi\n"
                   "mv \"$PGPPATH/fim.tmp\" \"$PGPPATH/fim\"\n");
        // The file vai does not exist yet. If this call waited, the script would use up its 600
        // rounds of 0.1 seconds and write esgotou, so viu below proves that the call came back
        // first.
        const win::ProcessResult r = tav::StartProcess(s, {}, WindowMode::Hidden, false);
        QVERIFY(r.started);
        QVERIFY(!r.timedOut);
        p->write(QStringLiteral("c:\\tavelin\\vai"), "ok");
        // The script makes fim by a rename, so it is whole as soon as it exists. The 90 seconds
        // outlast the script's own minute, so a failure shows as esgotou and not as a missing
        // file.
        QTRY_VERIFY_WITH_TIMEOUT(p->exists(QStringLiteral("c:\\tavelin\\fim")), 90000);
        QCOMPARE(p->read(QStringLiteral("c:\\tavelin\\fim")), QByteArray("viu\n"));
        // $PPID is the parent of the script's shell. Text that is no number gives 0, which the
        // next check refuses before the comparison with our own process.
        const qint64 parent = p->read(QStringLiteral("c:\\tavelin\\pai")).trimmed().toLongLong();
        QVERIFY(parent > 0);
        QVERIFY(parent != QCoreApplication::applicationPid());
    }

    void detachedToolRecordAppearsLater()
    {
        EnvGuard hang("FAKEPGP_HANG", "1");
        p->installFakePgp();
        p->useFakeTerminal();
        const QString target = p->host(QStringLiteral("c:\\tavelin\\trab\\chave"));
        QVERIFY(tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kxa"), QStringLiteral("Ana"), target},
                                  WindowMode::Maximized, false)
                    .started);
        // The call does not wait, so the export is polled for; once it is there, the tool has run
        // and its record can be read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target + QStringLiteral(".asc")), 30000);
        QCOMPARE(calls().value(0).mode, QStringLiteral("maximized"));
    }

    void timeoutEndsHangingTool()
    {
        EnvGuard hang("FAKEPGP_HANG", "600");
        p->installFakePgp();
        const QString target = p->host(QStringLiteral("c:\\tavelin\\trab\\chave"));
        // The limit of 500 milliseconds is far shorter than the pause, so only the time limit can
        // end this run.
        const win::ProcessResult r =
            tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kxa"), QStringLiteral("Ana"), target},
                              WindowMode::Hidden, true, 500);
        // A run ended by the limit still counts as started: timedOut tells it apart, and the user
        // sees no box.
        QVERIFY(r.started);
        QVERIFY(r.timedOut);
        QVERIFY(msgs->boxes().isEmpty());
    }

    void timeoutEndsScriptAndItsChildren()
    {
        // A script is a shell with children of its own: ending the shell alone would leave the
        // tool running and writing behind the program's back.
        const QString s = script(QStringLiteral("pendura.bat"), "sleep 600 &\n"
                                                                "echo $$ $! > \"$PGPPATH/pids.tmp\"\n"
                                                                "mv \"$PGPPATH/pids.tmp\" \"$PGPPATH/pids\"\n"
                                                                "wait\n");
        // Three seconds leave the shell time to note its pids before it is ended. Its own wait
        // keeps it alive as long as the sleep, so both are running when the limit comes.
        const win::ProcessResult r = tav::StartProcess(s, {}, WindowMode::Hidden, true, 3000);
        QVERIFY(r.started);
        QVERIFY(r.timedOut);
        // $$ is the shell and $! the sleep it left in the background. If the file was never
        // written, splitting the empty text gives one item, and the size check fails.
        const QList<QByteArray> pids = p->read(QStringLiteral("c:\\tavelin\\pids")).trimmed().split(' ');
        QCOMPARE(pids.size(), 2);
        for (const QByteArray &pid : pids) {
            QVERIFY(pid.toLongLong() > 0);
            // Polled, because a process that has been sent a signal may take a moment to go.
            QTRY_VERIFY_WITH_TIMEOUT(processEnded(pid.toLongLong()), 30000);
        }
    }

    void missingToolGivesOneBox()
    {
        EnvGuard path("PATH", "/usr/bin:/bin"); // no pgp installed, none on PATH
        // The answer is queued beforehand: a box without one would be recorded as unexpected, and
        // an answer that no box took would be left over at the end.
        msgs->expectOk();
        const win::ProcessResult r =
            tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kv")}, WindowMode::Hidden, true);
        QVERIFY(!r.started);
        QCOMPARE(msgs->boxes().size(), 1);
        QVERIFY(msgs->boxes()[0].text.contains(QStringLiteral("pgp")));
        // Style 0 is a plain box with just an OK button, as in the Windows message-box styles.
        QCOMPARE(msgs->boxes()[0].style, 0);

        // The program stays usable: once the tool is there, the next start works.
        p->installFakePgp();
        QVERIFY(
            tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kv")}, WindowMode::Hidden, true).started);
        QCOMPARE(calls().size(), 1);
        // Still the box from the first start: the one that worked added none.
        QCOMPARE(msgs->boxes().size(), 1);
    }

    void missingScriptGivesOneBox()
    {
        msgs->expectOk();
        const QString missing = QStringLiteral("c:\\tavelin\\naoha.bat");
        // A shell given a missing file would itself start and then fail. started must be false all
        // the same, so that the user is told.
        QVERIFY(!tav::StartProcess(missing, {}, WindowMode::Hidden, true).started);
        QCOMPARE(msgs->boxes().size(), 1);
        // The box names the script by the Windows path it was asked for, not by its host path.
        QVERIFY(msgs->boxes()[0].text.contains(missing));
    }

    void missingTerminalGivesOneBox()
    {
        p->installFakePgp();
        EnvGuard term("TAVELIN_TERMINAL", "/nao/existe/terminal");
        msgs->expectOk();
        // The tool is installed and only the terminal is missing, so the box must name the
        // terminal. The empty log shows that the tool was not run without its window instead.
        QVERIFY(!tav::StartProcess(tav::ToolProgram, {QStringLiteral("-kg"), QStringLiteral("1")},
                                   WindowMode::Maximized, false)
                     .started);
        QCOMPARE(msgs->boxes().size(), 1);
        QVERIFY(msgs->boxes()[0].text.contains(QStringLiteral("/nao/existe/terminal")));
        QVERIFY(calls().isEmpty());
    }

    // Each row sets just the variable of its own listing, so a script that asked the tool for the
    // other one would not get the expected bytes. The second path is in capitals, to be found
    // whatever the case.
    void listingScriptWritesListing_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("listVariable");
        QTest::newRow("public") << QStringLiteral("c:\\tavelin\\atualiza.bat") << QStringLiteral("-kv")
                                << QByteArray("FAKEPGP_PUBLIST");
        QTest::newRow("secret") << QStringLiteral("C:\\TAVELIN\\ATUALSEC.BAT") << QStringLiteral("-kvs")
                                << QByteArray("FAKEPGP_SECLIST");
    }

    void listingScriptWritesListing()
    {
        // This local hides the member function script, which the test does not use.
        QFETCH(QString, script);
        QFETCH(QString, option);
        QFETCH(QByteArray, listVariable);
        p->installFakePgp();
        // The scripts are run by the shell: no run bit needed.
        QFile file(p->host(script));
        QVERIFY(file.exists());
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        // The CR LF line ends and the byte 0xE3, which alone is no UTF-8, show that the listing
        // reaches the file byte for byte, with no text conversion on the way.
        const QByteArray listing = "Key ring: 'c:\\tavelin\\pubring.pgp'\r\n"
                                   "pub  1024/0DBF906D 1999/07/02 Jo\xe3o <joao@x.com.br>\r\n";
        p->write(QStringLiteral("c:\\tavelin\\trab\\lista"), listing);
        EnvGuard list(listVariable.constData(),
                      QFile::encodeName(p->host(QStringLiteral("c:\\tavelin\\trab\\lista"))));
        // An older listing is already there, so the script has to replace it: appending would
        // leave velha in front.
        p->write(QStringLiteral("c:\\tavelin\\chaves"), "velha\r\n");

        QVERIFY(tav::StartProcess(script, {}, WindowMode::Hidden, true).started);
        QCOMPARE(p->read(QStringLiteral("c:\\tavelin\\chaves")), listing);
        const auto c = calls();
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0].args, QStringList{option});
        QCOMPARE(c[0].mode, QStringLiteral("hidden"));
        // Only chaves itself may match, so a working copy under a name that begins with chaves
        // would show up here.
        QCOMPARE(QDir(tavelinHost()).entryList({QStringLiteral("chaves*")}, QDir::Files),
                 QStringList{QStringLiteral("chaves")});
    }

    void failedListingKeepsOldOne_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("public") << QStringLiteral("c:\\tavelin\\atualiza.bat");
        QTest::newRow("secret") << QStringLiteral("c:\\tavelin\\atualsec.bat");
    }

    void failedListingKeepsOldOne()
    {
        QFETCH(QString, script);
        p->installFakePgp();
        p->write(QStringLiteral("c:\\tavelin\\trab\\lista"), "pub  meia lista\r\n");
        // Both variables name the same file, so whichever listing the script asks for, there are
        // new bytes that could wrongly replace the old ones.
        EnvGuard pub("FAKEPGP_PUBLIST",
                     QFile::encodeName(p->host(QStringLiteral("c:\\tavelin\\trab\\lista"))));
        EnvGuard sec("FAKEPGP_SECLIST",
                     QFile::encodeName(p->host(QStringLiteral("c:\\tavelin\\trab\\lista"))));
        // The tool ends with status 1, which is what must keep its output from becoming the
        // listing.
        EnvGuard fail("FAKEPGP_EXIT", "1");
        const QByteArray old = "pub  1024/0DBF906D 1999/07/02 Velha <v@x>\r\n";
        p->write(QStringLiteral("c:\\tavelin\\chaves"), old);

        // started tells only that the script was run; the failure inside it shows in what happens
        // to chaves.
        QVERIFY(tav::StartProcess(script, {}, WindowMode::Hidden, true).started);
        // Without this check the old listing would also survive a script that never called the
        // tool.
        QCOMPARE(calls().size(), 1);
        QCOMPARE(p->read(QStringLiteral("c:\\tavelin\\chaves")), old);
        QCOMPARE(QDir(tavelinHost()).entryList({QStringLiteral("chaves*")}, QDir::Files),
                 QStringList{QStringLiteral("chaves")});
    }
};

// With Qt Widgets in use this makes a QApplication, which PaintProbe needs, and runs each test
// between init and cleanup, once for each row of its _data function.
QTEST_MAIN(TestStartProcess)
#include "tst_startprocess.moc"
