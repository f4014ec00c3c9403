// The child the fault tests kill: performs one step that rewrites a file of the installation
// on the prefix named by TAVELIN_PREFIX, either once or over and over until it is killed.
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
// "lock" (the prefix's instance lock taken) or "exact" (a hidden command waited for, and one
// started apart, with an argument that is no UTF-8: each writes it to a file).
#include "app/instancelock.h"
#include "app/startup.h"
#include "decrypt/decryption.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/process/process.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/folderdefaults.h"
#include "state/mainkeyfiles.h"
#include "viewer/form4.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

// Every question answered Yes, every box written out for the parent to read.
class AnswerYes : public win::MessageService
{
public:
    int show(const QString &text, int, const QString &) override
    {
        std::printf("box: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return win::IdYes;
    }
};

const QString kFolders[2] = {QStringLiteral("C:\\DADOS"), QStringLiteral("C:\\OUTRO")};
const QString kKeys[2] = {QStringLiteral("Ana Souza <ana@x.com.br>"),
                          QStringLiteral("Bruno \"B\" Lima; $(touch X) <bruno@y.com>")};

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
    if (name == QLatin1String("copyin")) {
        if (const win::Status emptied = win::fs::removeMatching(tav::paths::WorkAllFiles); !emptied)
            return emptied;
        return win::fs::copy(QStringLiteral("C:\\CRIPTO\\carta.pgp"),
                             tav::paths::WorkPrefix + QStringLiteral("carta.pgp"));
    }
    return win::Status::failure(QStringLiteral("unknown step"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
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
        const win::Status s = step(args.at(1), 0);
        std::printf("status: %s\n", s ? "ok" : s.error.toUtf8().constData());
        return s ? 0 : 1;
    }
    for (int i = 0;; ++i) {
        step(args.at(1), i);
        if (i == 0) {
            std::printf("done\n");
            std::fflush(stdout);
        }
    }
}
