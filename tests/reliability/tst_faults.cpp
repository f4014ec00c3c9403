// Faults in the middle of the steps that rewrite a file: a process killed at any moment, a
// full disk, a tool that never ends. Whatever happens, a file is either the old one or the
// new one, whole, and the user is told when something did not happen.
#include "decrypt/form2.h"
#include "keys/form3.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/controls.h"
#include "state/appstate.h"
#include "tests/support/controls.h"
#include "tests/support/fakepgplog.h"
#include "tests/support/files.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using tavtest::TempPrefix;

namespace {

const QByteArray kThreeLines = "set pgppath=c:\\tavelin\r\nset path=c:\\tavelin;%path%\r\nset tz=-3\r\n";
const QByteArray kOldAutoexec = "@echo off\r\nprompt $p$g\r\n";
const QByteArray kOldDefaults =
    "\"cripto  C:\\ANTIGO\"\r\n\"decrip  C:\\PLANO\"\r\n\"chaasc  C:\\CHAVES\"\r\n";
const QByteArray kOldMainKey = "Chave antiga <antiga@x.com>\r\n";

QByteArray defaultsWith(const char *cryptFolder)
{
    return "\"cripto  " + QByteArray(cryptFolder) +
           "\"\r\n\"decrip  C:\\PLANO\"\r\n\"chaasc  C:\\CHAVES\"\r\n";
}

// The whole versions a file may hold after the step ran any number of times.
bool isWholeVersion(const QString &step, const QByteArray &bytes, bool copy)
{
    if (step == u"subdireto"_s)
        return bytes == defaultsWith("C:\\DADOS") || bytes == defaultsWith("C:\\OUTRO") ||
               (!copy && bytes == kOldDefaults);
    if (step == u"mainkey"_s)
        return bytes == kOldMainKey || bytes == "Ana Souza <ana@x.com.br>\r\n" ||
               bytes == "Bruno \"B\" Lima; $(touch X) <bruno@y.com>\r\n";
    // autoexec: the old file followed by our lines a whole number of times.
    if (!bytes.startsWith(kOldAutoexec))
        return false;
    const QByteArray rest = bytes.mid(kOldAutoexec.size());
    return rest.size() % kThreeLines.size() == 0 &&
           rest == kThreeLines.repeated(rest.size() / kThreeLines.size());
}

QString stepFile(const QString &step)
{
    return step == u"subdireto"_s ? u"c:\\tavelin\\diretori"_s
           : step == u"mainkey"_s ? u"c:\\tavelin\\chaveorv"_s
                                  : u"c:\\autoexec.bat"_s;
}

QString stepCopy(const QString &step)
{
    return step == u"subdireto"_s  ? u"c:\\tavelin\\diretor2"_s
           : step == u"autoexec"_s ? u"c:\\autoexec.cri"_s
                                   : QString();
}

QString faultStep()
{
    return qEnvironmentVariable("TAVELIN_BUILD_DIR") + u"/tests/reliability/faultstep"_s;
}

// Delegates to the scripted boxes and runs a hook when a box with the given text shows.
class HookedMessages : public win::MessageService
{
public:
    HookedMessages(tavtest::ScriptedMessages &inner, QString text, std::function<void()> hook)
        : m_inner(inner), m_text(std::move(text)), m_hook(std::move(hook))
    {
        win::setMessageService(this);
    }
    ~HookedMessages() override { win::setMessageService(&m_inner); }
    int show(const QString &text, int style, const QString &title) override
    {
        const int answer = m_inner.show(text, style, title);
        if (text == m_text)
            m_hook();
        return answer;
    }

private:
    tavtest::ScriptedMessages &m_inner;
    QString m_text;
    std::function<void()> m_hook;
};

bool processGone(int pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
}

// Runs the step over and over in a child and kills it at a random moment once it has done the
// step at least once, so that the kill lands among the later ones.
void killMidLoop(const QString &step, QRandomGenerator &random, quint32 maxDelayUs)
{
    QProcess child;
    child.start(faultStep(), {step, u"loop"_s});
    QVERIFY(child.waitForStarted());
    for (QByteArray line; line != "done\n";) {
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(60000), child.readAllStandardError().constData());
        line = child.readLine();
    }
    QThread::usleep(random.bounded(maxDelayUs));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

void limitFileSize(rlim_t bytes)
{
    const rlimit r{bytes, RLIM_INFINITY};
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &r), 0);
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void killedMidStep_data();
    void killedMidStep();
    void killedMidCopy_data();
    void killedMidCopy();
    void fullDiskDuringStep_data();
    void fullDiskDuringStep();
    void fullDiskDuringPlainCopy_data();
    void fullDiskDuringPlainCopy();
    void hangingExportIsBounded();
    void templateFolderUnreadable_data();
    void templateFolderUnreadable();
    void workFolderUnreadableAfterTool_data();
    void workFolderUnreadableAfterTool();

private:
    void prepare(const TempPrefix &prefix) const;
};

void TestFaults::initTestCase()
{
    std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY2(QFileInfo(faultStep()).isExecutable(), qPrintable(faultStep()));
}

void TestFaults::cleanup()
{
    limitFileSize(RLIM_INFINITY);
}

void TestFaults::prepare(const TempPrefix &prefix) const
{
    prefix.write(u"c:\\autoexec.bat"_s, kOldAutoexec);
    prefix.write(u"c:\\tavelin\\diretori"_s, kOldDefaults);
    prefix.write(u"c:\\tavelin\\chaveorv"_s, kOldMainKey);
}

void TestFaults::killedMidStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("subdireto") << u"subdireto"_s;
    QTest::newRow("start-up file rewrite") << u"autoexec"_s;
    QTest::newRow("main-key pick") << u"mainkey"_s;
}

// The child repeats the step until it is killed, at a random moment once it has done it at
// least once; every kill must leave whole files behind, and the next run goes on from them.
void TestFaults::killedMidStep()
{
    QFETCH(QString, step);
    TempPrefix prefix(true);
    prepare(prefix);
    QRandomGenerator random(0x7a5e1 + quint32(qHash(step)));
    constexpr int kKills = 30;
    for (int i = 0; i < kKills; ++i) {
        killMidLoop(step, random, 20000u);
        if (QTest::currentTestFailed())
            return;

        const QByteArray file = prefix.read(stepFile(step));
        QVERIFY2(isWholeVersion(step, file, false), qPrintable(u"kill %1: %2 holds %3"_s.arg(i).arg(
                                                        stepFile(step), QString::fromLatin1(file.toHex()))));
        QVERIFY(file != (step == u"subdireto"_s ? kOldDefaults
                         : step == u"mainkey"_s ? kOldMainKey
                                                : kOldAutoexec));
        if (!stepCopy(step).isEmpty() && prefix.exists(stepCopy(step)))
            QVERIFY2(isWholeVersion(step, prefix.read(stepCopy(step)), true), qPrintable(stepCopy(step)));
    }
}

void TestFaults::killedMidCopy_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("target"); // the file the copy makes or replaces
    QTest::newRow("plain file out to the plain-files folder") << u"copyout"_s << u"C:\\PLANO\\carta.doc"_s;
    QTest::newRow("message into the work folder") << u"copyin"_s << u"c:\\tavelin\\trab\\carta.pgp"_s;
}

// The program killed at a random moment of the decryption's copies: the source stays whole,
// the target is the older file or the new one, whole; the temporary file a killed copy leaves
// (part of a plain document) is gone once the folder is written to again, and none is left
// beside a copy that ran to its end.
void TestFaults::killedMidCopy()
{
    QFETCH(QString, step);
    QFETCH(QString, target);
    TempPrefix prefix(true);
    QByteArray content(24 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(0x2c0be + quint32(qHash(step)));
    random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    const QByteArray older = "versão antiga\r\n";
    const QString source =
        step == u"copyout"_s ? u"c:\\tavelin\\trab\\carta.doc"_s : u"C:\\CRIPTO\\carta.pgp"_s;
    prefix.write(source, content);
    prefix.write(target, older);
    const QString folder = prefix.host(target.left(target.lastIndexOf(u'\\')));
    // Whatever else stands in the folder: the copy's temporary files, by any name.
    const QString targetName = target.mid(target.lastIndexOf(u'\\') + 1);
    const auto temporaries = [&] {
        QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll(targetName);
        if (step == u"copyout"_s)
            left.removeAll(u"carta.doc"_s);
        return left;
    };

    constexpr int kKills = 20;
    int torn = 0; // kills that left a temporary file behind
    for (int i = 0; i < kKills; ++i) {
        killMidLoop(step, random, 30000u);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(prefix.read(source), content);
        const QByteArray now = prefix.read(target);
        // copyin empties the work folder first: between two copies there may be no target.
        QVERIFY2(now == content || now == older || (step == u"copyin"_s && !prefix.exists(target)),
                 qPrintable(u"kill %1: %2 holds %3 bytes"_s.arg(i).arg(target).arg(now.size())));
        if (!temporaries().isEmpty())
            ++torn;
        // What a later run finds: files of a program long gone.
        for (const QString &name : temporaries()) {
            const QString path = folder + u'/' + name;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(
                f.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
        }
    }
    qInfo("%d of %d kills left a temporary file", torn, kKills);

    QProcess child;
    child.start(faultStep(), {step, u"once"_s});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(prefix.read(target), content);
    QCOMPARE(temporaries(), QStringList());
}

void TestFaults::fullDiskDuringStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("limit"); // bytes a file may grow to
    QTest::addColumn<QString>("message");
    QTest::newRow("subdireto, its copy cannot be written")
        << u"subdireto"_s << 20 << u"status: Arquivo muito grande"_s;
    QTest::newRow("start-up file, its backup cannot be written")
        << u"autoexec"_s << 8
        << u"box: Não foi possível copiar c:\\autoexec.bat para c:\\autoexec.cri; o AUTOEXEC.BAT não foi "
           u"alterado. "
           u"Inclua nele as linhas contidas no AUTOEXEC.MOD (Arquivo muito grande)."_s;
    QTest::newRow("start-up file, the new one cannot be written")
        << u"autoexec"_s << int(kOldAutoexec.size()) + 10
        << u"box: Não foi possível gravar c:\\autoexec.bat; o arquivo não foi alterado. Inclua nele as "
           u"linhas "
           u"contidas no AUTOEXEC.MOD (Arquivo muito grande)."_s;
    QTest::newRow("main-key pick") << u"mainkey"_s << 10 << u"status: Arquivo muito grande"_s;
}

// A full disk during the step: the old file stays as it was and the failure is told.
void TestFaults::fullDiskDuringStep()
{
    QFETCH(QString, step);
    QFETCH(int, limit);
    QFETCH(QString, message);
    TempPrefix prefix(true);
    prepare(prefix);
    QDir().rmdir(prefix.host(u"c:\\tavelin\\trab"_s));
    const QByteArray old = prefix.read(stepFile(step));

    QProcess child;
    child.start(faultStep(), {step, u"once"_s, QString::number(limit)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    const QStringList output =
        QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(output.contains(message), qPrintable(output.join(u'\n')));
    QCOMPARE(prefix.read(stepFile(step)), old);
    // Nothing half-written stands beside it under the name of a file of ours.
    if (step == u"autoexec"_s && prefix.exists(u"c:\\autoexec.cri"_s))
        QCOMPARE(prefix.read(u"c:\\autoexec.cri"_s), old);
    if (step == u"subdireto"_s)
        QVERIFY(!prefix.exists(u"c:\\tavelin\\diretor2"_s));
}

void TestFaults::fullDiskDuringPlainCopy_data()
{
    QTest::addColumn<bool>("oldTarget");
    QTest::newRow("new file") << false;
    QTest::newRow("replacing an older one") << true;
}

// The decryption's copy into the plain-files folder meets a full disk: no part of the file
// appears there, an older file of that name stays whole, and the box says where the plain
// file still is.
void TestFaults::fullDiskDuringPlainCopy()
{
    QFETCH(bool, oldTarget);
    TempPrefix prefix(true);
    prefix.installFakePgp();
    prefix.useFakeTerminal();
    prefix.makeFolder(u"C:\\PLANO"_s);
    // Passed to the fake tool in its environment: below the kernel's limit for one string.
    const QByteArray plain(100 * 1000, 'p');
    qputenv("FAKEPGP_PLAIN_CONTENT", plain);
    prefix.write(u"C:\\CRIPTO\\carta.pgp"_s, "cifrado");
    if (oldTarget)
        prefix.write(u"C:\\PLANO\\carta.doc"_s, "antigo\r\n");
    qputenv("FAKEPGP_PLAIN_NAME", "carta.doc");
    tav::app().CryptFolder = u"C:\\CRIPTO\\"_s;
    tav::app().PlainFolder = u"C:\\PLANO\\"_s;

    tavtest::ScriptedMessages boxes;
    boxes.expectOk();
    if (oldTarget)
        boxes.expectYes();
    boxes.expectOk();
    {
        // The disk fills once the tool is done: only our copy meets it.
        HookedMessages hook(boxes, u"Vou verificar se o arquivo já existe decriptografado"_s,
                            [] { limitFileSize(32 * 1024); });
        tav::Form2 form;
        auto *file1 = tavtest::control<win::FileList>(&form, u"File1"_s);
        file1->refresh();
        QVERIFY(file1->activateFile(u"carta.pgp"_s));
        limitFileSize(RLIM_INFINITY);
    }
    QCOMPARE(boxes.unexpected().size(), 0);
    const QString last = boxes.texts().constLast();
    QCOMPARE(last, u"Não foi possível copiar C:\\TAVELIN\\TRAB\\carta.doc para C:\\PLANO\\carta.doc (Arquivo "
                   u"muito grande). "
                   u"O arquivo decriptografado continua em c:\\tavelin\\trab."_s);
    const QStringList left =
        QDir(prefix.host(u"C:\\PLANO"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, oldTarget ? QStringList{u"carta.doc"_s} : QStringList());
    if (oldTarget)
        QCOMPARE(prefix.read(u"C:\\PLANO\\carta.doc"_s), QByteArray("antigo\r\n"));
    QCOMPARE(prefix.read(u"c:\\tavelin\\trab\\carta.doc"_s), plain);
}

// A tool that never ends during the key export (waited, hidden, nobody to answer it): the
// wait ends, the tool and what it started end with it, and the half copy it began is not
// passed off as a copy.
void TestFaults::hangingExportIsBounded()
{
    TempPrefix prefix(true);
    prefix.makeFolder(u"C:\\CHAVES"_s);
    const QString pids = prefix.root() + u"/pids"_s;
    prefix.write(u"c:\\tavelin\\pgp"_s, "#!/bin/sh\n"
                                        "echo $$ > '" +
                                            QFile::encodeName(pids) +
                                            "'\n"
                                            "printf '%s\\n' '-----BEGIN PGP PUBLIC KEY BLOCK-----' > '" +
                                            QFile::encodeName(prefix.host(u"C:\\CHAVES"_s)) +
                                            "/ORV.asc'\n"
                                            "sleep 600 &\n"
                                            "echo $! >> '" +
                                            QFile::encodeName(pids) +
                                            "'\n"
                                            "wait\n");
    QFile::setPermissions(prefix.host(u"c:\\tavelin\\pgp"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    prefix.write(u"c:\\tavelin\\chaveorv"_s, "Ana Souza <ana@x.com.br>\r\n");
    tav::app().KeyCopyFolder = u"C:\\CHAVES\\"_s;

    tavtest::ScriptedMessages boxes;
    boxes.expectOk(2);
    {
        tav::Form3 form;
        form.setExportTimeoutMs(500);
        tavtest::control<QLineEdit>(&form, u"Text1"_s)->setText(u"ORV"_s);
        form.Command8Click();
        form.Command3Click();
        QVERIFY(tavtest::control<win::DirList>(&form, u"Dir1"_s)->setPath(u"C:\\CHAVES"_s));
        form.Command2Click();
    }
    QCOMPARE(boxes.texts(),
             QStringList(
                 {u"Vou copiar a chave: Ana Souza <ana@x.com.br> criando o arquivo C:\\CHAVES\\ORV.asc"_s,
                  u"COPIA AINDA NAO FOI GERADA\n\nO programa de criptografia não terminou em 1 segundo e foi "
                  u"encerrado."_s}));
    QVERIFY(boxes.unexpected().isEmpty());
    QFile f(pids);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> started = f.readAll().split('\n');
    QCOMPARE(started.size(), 3); // the tool, what it started, the end
    for (const QByteArray &pid : started.first(2)) {
        // Gone, or a zombie waiting for whoever adopted it.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid.toInt()), 10000);
    }
    QVERIFY2(!prefix.exists(u"C:\\CHAVES\\ORV.asc"_s),
             "the half copy of the ended tool was left as if it were one");
}

void TestFaults::templateFolderUnreadable_data()
{
    QTest::addColumn<QString>("folder"); // of the template, relative to it
    QTest::newRow("the template") << QString();
    QTest::newRow("its c:\\tavelin") << u"/tavelin"_s;
}

// The installation cannot read a folder of the template (strace fails its open): the first
// start must say so, with the reason, rather than pass an empty or half drive C for done.
void TestFaults::templateFolderUnreadable()
{
    QFETCH(QString, folder);
    if (QStandardPaths::findExecutable(u"strace"_s).isEmpty())
        QSKIP("strace is not installed");
    TempPrefix prefix(TempPrefix::Contents::DriveMap);
    const QString unreadable = qEnvironmentVariable("TAVELIN_SOURCE_DIR") + u"/install/drive_c"_s + folder;
    QVERIFY(QFileInfo(unreadable).isDir());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"FAULTSTEP_STRACE"_s, QStringList{u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, unreadable,
                                                  u"-e"_s, u"inject=openat:error=EACCES:when=1"_s}
                                          .join(u'\n'));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(faultStep(), {u"install"_s, u"once"_s});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(output.contains(u"box: Não foi possível instalar os arquivos do TAVELIN em c:\\tavelin (não foi "
                             u"possível ler "_s +
                             unreadable + u": "_s + win::systemReason(EACCES) + u")."_s),
             qPrintable(output));
}

void TestFaults::workFolderUnreadableAfterTool_data()
{
    QTest::addColumn<int>("fromEnd"); // which of the last reads of the work folder fails
    QTest::newRow("the search for the message's name") << 2;
    QTest::newRow("the search for a lone file") << 1;
}

// After the tool, the work folder cannot be read (strace fails its open): that is not a
// folder without a plain file, and the key is not blamed; the reason is told.
void TestFaults::workFolderUnreadableAfterTool()
{
    QFETCH(int, fromEnd);
    if (QStandardPaths::findExecutable(u"strace"_s).isEmpty())
        QSKIP("strace is not installed");
    TempPrefix prefix(true);
    prefix.write(u"C:\\CRIPTO\\carta.pgp"_s, "cifrado");
    prefix.makeFolder(u"C:\\PLANO"_s);
    const QString work = prefix.host(u"c:\\tavelin\\trab"_s);
    const auto run = [](const QStringList &strace) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"FAULTSTEP_STRACE"_s, strace.join(u'\n'));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(faultStep(), {u"decrypt"_s, u"once"_s});
        child.waitForFinished(60000);
        return QString::fromUtf8(child.readAllStandardOutput());
    };
    // The stand-in tool leaves only its temporary file: both searches run. Their opens are the
    // last ones of the folder.
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    const QString log = logs.filePath(u"calls"_s);
    const QString counted = run({u"-o"_s, log, u"-P"_s, work, u"-e"_s, u"trace=openat"_s});
    QVERIFY2(counted.contains(u"status: ok"_s), qPrintable(counted));
    int opens = 0;
    for (const QByteArray &line : tavtest::readFile(log).split('\n'))
        opens += line.startsWith("openat(") ? 1 : 0;
    QVERIFY(opens >= 2);

    const QString output = run({u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-P"_s, work, u"-e"_s, u"trace=openat"_s,
                                u"-e"_s, u"inject=openat:error=EACCES:when=%1"_s.arg(opens - fromEnd + 1)});
    QVERIFY2(output.contains(u"status: pasta de trabalho não lida: "_s + win::systemReason(EACCES)),
             qPrintable(output));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
