// The child the fault tests drive: performs one step of the program's own file work on the
// prefix named by TAVELIN_PREFIX, either once or over and over until it is killed.
//
//   faultstep STEP once [FSIZE]   run the step once; with FSIZE, files cannot grow past FSIZE
//                                 bytes (a full disk); prints each message box and the outcome
//   faultstep STEP loop           run the step forever, printing "done" after the first one
//
// STEP is "subdireto" (the crypt folder made the default, alternating C:\DADOS and C:\OUTRO),
// "autoexec" (the first-run rewrite of c:\autoexec.bat), "mainkey" (a signing-key pick,
// alternating two user IDs), "copyout" (the decryption's copy of c:\tavelin\trab\carta.doc
// to C:\PLANO\carta.doc) or "copyin" (its copy of C:\CRIPTO\carta.pgp into the work folder,
// the work folder emptied first as a decryption empties it), "decrypt" (a decryption whose tool
// was killed and left its temporary file: found, removed, nothing decrypted), "volumes" (the
// drive letters read with a new pendrive in TAVELIN_MOUNT_ROOTS, the letters written down),
// "lock" (the prefix's instance lock taken), "exact" (a hidden command waited for, and one
// started apart, with an argument that is no UTF-8: each writes it to a file), "install" (the
// prefix's installation from the build tree's template and pgp), or a window's step, run once:
// "decryptwindow" (Form2 decrypts C:\CRIPTO\carta.pgp into C:\PLANO, replacing an older
// file there, with the tool found in c:\tavelin), "export" (Form3 copies the signing key to
// C:\CHAVES\ANA.asc, replacing an older copy) or "deleta" (Form4 deletes C:\CRIPTO\carta.pgp).
// Every question is answered Yes.
//
// With FAULTSTEP_STRACE set (strace's options, one a line), the step is traced: everything
// is made ready first (the windows built, their lists read), then strace is attached to this
// process with those options plus "-p PID", the step runs, and strace is sent away before
// anything is printed. Only the step's own system calls are thus counted and tampered with;
// the boxes are printed at the end, so that no write of ours is among them.
#include "app/installer.h"
#include "app/instancelock.h"
#include "app/startup.h"
#include "decrypt/decryption.h"
#include "decrypt/form2.h"
#include "keys/form3.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/process/process.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/folderdefaults.h"
#include "state/mainkeyfiles.h"
#include "viewer/form4.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

// Every question answered Yes, every box kept for the parent to read: written out at once in
// the loop, at the end of a single run.
class AnswerYes : public win::MessageService
{
public:
    bool immediate = true;
    QStringList boxes;

    int show(const QString &text, int, const QString &) override
    {
        if (immediate) {
            std::printf("box: %s\n", text.toUtf8().constData());
            std::fflush(stdout);
        } else {
            boxes.append(text);
        }
        return win::IdYes;
    }
};

const QString kFolders[2] = {QStringLiteral("C:\\DADOS"), QStringLiteral("C:\\OUTRO")};
const QString kKeys[2] = {QStringLiteral("Ana Souza <ana@x.com.br>"),
                          QStringLiteral("Bruno \"B\" Lima; $(touch X) <bruno@y.com>")};

template<typename T> T *control(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "faultstep: no control %s\n", name);
        std::exit(4);
    }
    return found;
}

// A step: what is made ready before the tracing starts, and the work that is traced.
struct Step
{
    std::function<win::Status()> run;
    std::shared_ptr<QWidget> window;
};

win::Status step(const QString &name, int i)
{
    if (name == QLatin1String("subdireto")) {
        QString folder = kFolders[i % 2];
        return tav::storeFolderDefault(tav::CryptKeyword, folder);
    }
    if (name == QLatin1String("autoexec")) {
        // The first run is the one without a work folder.
        QDir().rmdir(win::toHost(tav::paths::WorkFolder));
        tav::firstRunSetup();
        return {};
    }
    if (name == QLatin1String("mainkey"))
        return tav::writeMainKey(tav::paths::SignKeyFile, kKeys[i % 2]);
    if (name == QLatin1String("copyout"))
        return tav::copyPlainFileOut(QStringLiteral("carta.doc"), QStringLiteral("C:\\PLANO\\carta.doc"));
    if (name == QLatin1String("decrypt")) {
        tav::app().PlainFolder = QStringLiteral("C:\\PLANO\\");
        tav::Decryption d;
        const tav::DecryptionOutcome ran = tav::decryptIntoWorkFolder(
            d, QStringLiteral("carta.pgp"), QStringLiteral("C:\\CRIPTO"), [](const tav::ToolCall &) {
                win::fs::writeBytes(tav::paths::WorkPrefix + QStringLiteral(".pgp-tmp-99999-aB3xY9"),
                                    "parte");
            });
        if (ran.step != tav::DecryptionStep::ToolRan)
            return win::Status::failure(QStringLiteral("passo %1: %2").arg(int(ran.step)).arg(ran.error));
        const tav::DecryptionOutcome found = tav::findPlainFile(d);
        if (found.step == tav::DecryptionStep::WorkFolderNotRead)
            return win::Status::failure(QStringLiteral("pasta de trabalho não lida: %1").arg(found.error));
        return found.step == tav::DecryptionStep::NothingDecrypted
                   ? win::Status{}
                   : win::Status::failure(
                         QStringLiteral("passo %1: %2").arg(int(found.step)).arg(found.error));
    }
    if (name == QLatin1String("volumes")) {
        QString letters;
        for (const QChar c : win::Drives::letters())
            letters += c;
        std::printf("letters: %s\n", qPrintable(letters));
        return {};
    }
    if (name == QLatin1String("lock")) {
        static std::unique_ptr<tav::InstanceLock> held;
        held = tav::lockPrefix();
        return held ? win::Status{} : win::Status::failure(QStringLiteral("sem trava"));
    }
    if (name == QLatin1String("exact")) {
        const QString out = win::Drives::prefix() + QStringLiteral("/exact-");
        const QString argument = QStringLiteral("caf") + QChar(0xDCE9);
        for (const bool wait : {true, false}) {
            win::ProcessRequest r;
            r.program = QStringLiteral("/bin/sh");
            r.arguments = {QStringLiteral("-c"), QStringLiteral("printf %s \"$1\" > \"$2\""),
                           QStringLiteral("sh"), argument,
                           out + (wait ? QStringLiteral("waited") : QStringLiteral("apart"))};
            r.wait = wait;
            const win::ProcessResult result = win::launchProcess(r);
            if (!result.started)
                return win::Status::failure(result.error);
        }
        return {};
    }
    if (name == QLatin1String("install")) {
        tav::installPrefix(tav::defaultInstallSources());
        return {};
    }
    if (name == QLatin1String("copyin")) {
        if (const win::Status emptied = win::fs::removeMatching(tav::paths::WorkAllFiles); !emptied)
            return emptied;
        return win::fs::copy(QStringLiteral("C:\\CRIPTO\\carta.pgp"),
                             tav::paths::WorkPrefix + QStringLiteral("carta.pgp"));
    }
    return win::Status::failure(QStringLiteral("unknown step"));
}

Step prepare(const QString &name, int i)
{
    if (name == QLatin1String("decryptwindow")) {
        tav::app().CryptFolder = QStringLiteral("C:\\CRIPTO\\");
        tav::app().PlainFolder = QStringLiteral("C:\\PLANO\\");
        auto form = std::make_shared<tav::Form2>();
        auto *file1 = control<win::FileList>(form.get(), "File1");
        file1->refresh();
        return {[file1] {
                    if (!file1->activateFile(QStringLiteral("carta.pgp")))
                        return win::Status::failure(QStringLiteral("carta.pgp não está na lista"));
                    return win::Status();
                },
                form};
    }
    if (name == QLatin1String("export")) {
        tav::app().KeyCopyFolder = QStringLiteral("C:\\CHAVES\\");
        auto form = std::make_shared<tav::Form3>();
        control<QLineEdit>(form.get(), "Text1")->setText(QStringLiteral("ANA"));
        form->Command8Click();
        form->Command3Click();
        if (!control<win::DirList>(form.get(), "Dir1")->setPath(QStringLiteral("C:\\CHAVES")))
            return {[] { return win::Status::failure(QStringLiteral("C:\\CHAVES não existe")); }, form};
        tav::Form3 *f = form.get();
        return {[f] {
                    f->Command2Click();
                    return win::Status();
                },
                form};
    }
    if (name == QLatin1String("deleta")) {
        tav::app().CryptFolder = QStringLiteral("C:\\CRIPTO\\");
        auto form = std::make_shared<tav::Form4>();
        form->Command1Click();
        control<win::FileList>(form.get(), "File1")->setFileName(QStringLiteral("carta.pgp"));
        tav::Form4 *f = form.get();
        return {[f] {
                    f->Command4Click();
                    return win::Status();
                },
                form};
    }
    return {[name, i] { return step(name, i); }, {}};
}

bool isWindowStep(const QString &name)
{
    return name == QLatin1String("decryptwindow") || name == QLatin1String("export") ||
           name == QLatin1String("deleta");
}

void pause(long ms)
{
    const timespec t{ms / 1000, (ms % 1000) * 1000000};
    ::nanosleep(&t, nullptr);
}

// Starts strace on this process with the given options and returns once it is attached (its
// pid), or -1. /proc/self/status is opened before and only read (pread) while waiting: a read
// is never tampered with, and no call of the wait is among those counted.
pid_t attachTracer(const QStringList &options)
{
    const int status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (status < 0)
        return -1;
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    QList<QByteArray> args{"strace"};
    for (const QString &o : options)
        args.append(o.toLocal8Bit());
    args.append("-p");
    args.append(QByteArray::number(::getpid()));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t tracer = -1;
    if (::posix_spawnp(&tracer, "strace", nullptr, nullptr, argv.data(), environ) != 0) {
        ::close(status);
        return -1;
    }
    for (int waited = 0; waited < 10000; waited += 5) {
        char buf[4096];
        const ssize_t n = ::pread(status, buf, sizeof buf - 1, 0);
        if (n > 0) {
            buf[n] = '\0';
            const char *line = std::strstr(buf, "TracerPid:");
            if (line && std::atoi(line + 10) != 0) {
                // Seized; the stop that turns the tracing of calls on follows at once.
                pause(100);
                ::close(status);
                return tracer;
            }
        }
        pause(5);
    }
    ::close(status);
    ::kill(tracer, SIGKILL);
    ::waitpid(tracer, nullptr, 0);
    return -1;
}

void detachTracer(pid_t tracer)
{
    // strace lets go of its tracees on SIGTERM and writes out what it has.
    ::kill(tracer, SIGTERM);
    ::waitpid(tracer, nullptr, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString stepName = QString::fromLocal8Bit(argv[1]);
    // The windows need a GUI application; the other steps only the core.
    std::unique_ptr<QCoreApplication> app;
    if (isWindowStep(stepName))
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = app->arguments();
    AnswerYes answers;
    win::setMessageService(&answers);

    if (args.at(2) == QLatin1String("once")) {
        if (args.size() > 3) {
            // What a full disk does to a writer: writes past the limit fail with EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = args.at(3).toULongLong();
            const rlimit r{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
                return 3;
        }
        answers.immediate = false;
        const Step step = prepare(stepName, 0);
        const QString traceOptions = qEnvironmentVariable("FAULTSTEP_STRACE");
        pid_t tracer = -1;
        if (!traceOptions.isEmpty()) {
            tracer = attachTracer(traceOptions.split(u'\n', Qt::SkipEmptyParts));
            if (tracer < 0) {
                std::fprintf(stderr, "faultstep: strace could not be attached\n");
                return 5;
            }
        }
        const win::Status s = step.run();
        if (tracer > 0)
            detachTracer(tracer);
        for (const QString &box : std::as_const(answers.boxes))
            std::printf("box: %s\n", box.toUtf8().constData());
        std::printf("status: %s\n", s ? "ok" : s.error.toUtf8().constData());
        return s ? 0 : 1;
    }
    for (int i = 0;; ++i) {
        prepare(stepName, i).run();
        if (i == 0) {
            std::printf("done\n");
            std::fflush(stdout);
        }
    }
}
