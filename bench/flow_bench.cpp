// The decryption window's own file work around the tool, on a 1 GiB .pgp: the work folder
// emptied, the copy into it, the copy removed after the tool, the search for the plain file
// and its copy out to the plain-files folder — against `cp` of the same bytes twice (in, then
// out). Goal: at most 1.2 times.
//
//   flow_bench [MiB] [runs]
//
// The decryption is Form2's own (decrypt/decryption.h). The tool's run does not count: it
// stands in as a hard link of the work copy under the plain name, made outside the timing. Both sides copy
// the same bytes on the same file system (a temporary folder); the page cache cannot be dropped here, so
// every copy starts from a synced disk and the two sides swap order each run, warming each other alike.
#include "bench/benchrow.h"
#include "decrypt/decryption.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using tav::paths::WorkAllFiles;
using tav::paths::WorkPrefix;
const QString kSourceFolder = QStringLiteral("C:\\RECEBIDO");
const QString kSource = kSourceFolder + QStringLiteral("\\relator.pgp");
const QString kPlainFolder = QStringLiteral("C:\\DECRIP");

bool fill(const QString &host, qint64 mib)
{
    QFile f(host);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Random bytes, as a message is: nothing for a file system to compress or share.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < mib; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (f.write(block) != block.size())
            return false;
    }
    return f.flush();
}

bool run(const QByteArray &program, const QList<QByteArray> &args)
{
    std::vector<char *> argv{const_cast<char *>(program.constData())};
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The window's steps: the same decryption Form2 runs, with the tool's run left out.
double windowFlow(bool *ok)
{
    const QString name = QStringLiteral("relator.pgp");
    const QString plain = QStringLiteral("relator.doc");
    tav::Decryption d;
    bool linked = false;
    qint64 toolNs = 0;
    QElapsedTimer t;
    t.start();
    const tav::DecryptionOutcome ran =
        tav::decryptIntoWorkFolder(d, name, kSourceFolder, [&](const tav::ToolCall &call) {
            // The tool: its plain file beside the copy (a hard link costs nothing and is not
            // timed).
            QElapsedTimer tool;
            tool.start();
            linked = ::link(QFile::encodeName(win::toHost(call.arguments.last())).constData(),
                            QFile::encodeName(win::toHost(WorkPrefix + plain)).constData()) == 0;
            toolNs = tool.nsecsElapsed();
        });
    *ok = ran.step == tav::DecryptionStep::ToolRan && linked;
    if (!*ok)
        std::fprintf(stderr, "copy in: step %d %s\n", int(ran.step), qPrintable(ran.error));

    const tav::DecryptionOutcome found = *ok ? tav::findPlainFile(d) : ran;
    if (*ok && (found.step != tav::DecryptionStep::Decrypted || d.plainName != plain)) {
        std::fprintf(stderr, "search found %s\n", qPrintable(d.plainName));
        *ok = false;
    }
    const win::Status copiedOut = *ok ? tav::copyPlainFileOut(d.plainName, d.targetFolder + d.plainName)
                                      : win::Status::failure(QStringLiteral("not reached"));
    if (*ok && !copiedOut)
        std::fprintf(stderr, "copy out: %s\n", qPrintable(copiedOut.error));
    *ok = *ok && copiedOut;
    const qint64 ns = t.nsecsElapsed() - toolNs;
    *ok = *ok && win::fs::length(kPlainFolder + QStringLiteral("\\relator.doc")) == win::fs::length(kSource);
    return ns / 1e6;
}

double twoCopies(const QByteArray &cp, const QByteArray &src, const QByteArray &mid, const QByteArray &dst,
                 bool *ok)
{
    QElapsedTimer t;
    t.start();
    *ok = run(cp, {src, mid}) && run(cp, {mid, dst});
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const QByteArray cp = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("cp")));
    if (cp.isEmpty()) {
        std::fprintf(stderr, "cp is not installed\n");
        return 1;
    }

    QTemporaryDir temp;
    qputenv("TAVELIN_PREFIX", QFile::encodeName(temp.path() + QStringLiteral("/prefix")));
    win::Drives::reset();
    tav::app().PlainFolder = kPlainFolder + u'\\';
    const QString c = win::Drives::prefix() + QStringLiteral("/drive_c");
    for (const char *folder : {"/tavelin/trab", "/RECEBIDO", "/DECRIP", "/cp"})
        QDir().mkpath(c + QLatin1String(folder));
    const QString sourceHost = win::toHost(kSource);
    std::printf("writing %lld MiB to %s\n", static_cast<long long>(mib), qPrintable(sourceHost));
    std::fflush(stdout);
    if (!fill(sourceHost, mib)) {
        std::fprintf(stderr, "cannot write the source file\n");
        return 1;
    }
    const QByteArray src = QFile::encodeName(sourceHost),
                     mid = QFile::encodeName(c + QStringLiteral("/cp/in.pgp")),
                     dst = QFile::encodeName(c + QStringLiteral("/cp/out.pgp"));
    const QString plainOut = win::toHost(kPlainFolder) + QStringLiteral("/relator.doc");
    auto clear = [&] {
        QFile::remove(plainOut);
        QFile::remove(QFile::decodeName(mid));
        QFile::remove(QFile::decodeName(dst));
        win::fs::removeMatching(WorkAllFiles);
        ::sync();
    };

    std::vector<double> ours, ref;
    bool ok = true;
    for (int r = -1; r < runs; ++r) { // run -1 warms up and does not count
        for (int k = 0; k < 2; ++k) {
            clear();
            const bool window = (r + k) % 2 == 0;
            bool good = false;
            const double ms = window ? windowFlow(&good) : twoCopies(cp, src, mid, dst, &good);
            ok = ok && good;
            if (r >= 0)
                (window ? ours : ref).push_back(ms);
        }
    }
    clear();
    if (!ok) {
        std::fprintf(stderr, "a copy failed\n");
        return 1;
    }
    const double o = bench::median(ours), f = bench::median(ref);
    std::printf("decryption flow on %lld MiB, median of %d: window %.0f ms, cp twice %.0f ms\n",
                static_cast<long long>(mib), runs, o, f);
    bench::row("Decriptografar: cópias e busca (" + std::to_string(mib) + " MiB)",
               bench::fixed(o / 1e3, 2, " s"), bench::fixed(f / 1e3, 2, " s"), bench::fixed(o / f, 2),
               "<= 1.20");
    return 0;
}
