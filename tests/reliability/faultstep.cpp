// The child the fault tests kill: performs one step that rewrites a file of the installation
// on the prefix named by TAVELIN_PREFIX, either once or over and over until it is killed.
//
//   faultstep STEP once [FSIZE]   run the step once; with FSIZE, files cannot grow past FSIZE
//                                 bytes (a full disk); prints each message box and the outcome
//   faultstep STEP loop           run the step forever, printing "done" after the first one
//
// STEP is "subdireto" (the crypt folder made the default, alternating C:\DADOS and C:\OUTRO),
// "autoexec" (the first-run rewrite of c:\autoexec.bat) or "mainkey" (a signing-key pick,
// alternating two user IDs).
#include "app/startup.h"
#include "platform/paths/drives.h"
#include "platform/widgets/messages.h"
#include "state/fixedpaths.h"
#include "state/folderdefaults.h"
#include "state/mainkeyfiles.h"
#include "viewer/form4.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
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
