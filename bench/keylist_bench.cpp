// The key listing on a keyring of many keys: atualiza.bat run by ReadKeyListing (the script
// through the launcher, pgp -kv into c:\tavelin\chaves, the file read and parsed) against
// stock `gpg --list-keys` on the same home writing to a file. Goal: at most 0.5 times at 2,000
// keys. A third program, `gpg --with-colons --trust-model always --list-keys` (the listing
// GPGME has gpg make for pgp, under the same trust model), shows how much of the difference
// is gpg's own. Elapsed time and CPU time, medians of alternated runs: this program is the
// subreaper of what it starts, so the gpg that GPGME detaches is counted too.
//
//   keylist_bench KEY_HOME PGP [runs] [label] [goal]
//
// KEY_HOME is a GnuPG home made beforehand (bench/keyring_home.sh), so making the keys never
// counts; its keyring pubring.pgp and trust database are copied into c:\tavelin of a temporary
// prefix. PGP is the built pgp command, linked at c:\tavelin\pgp as the installation does.
// pgp's first listing writes the gpg.conf that names pubring.pgp as the keyring; gpg then reads
// the same keyring through the same home. The label names the keyring in the rows.
#include "bench/benchrow.h"
#include "platform/paths/drives.h"
#include "platform/widgets/messages.h"
#include "tool/keylisting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// gpg --homedir HOME [--with-colons] --list-keys > out; true when it succeeded.
bool gpgListing(const QByteArray &gpg, const QByteArray &home, const QByteArray &out, bool colons = false)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv{const_cast<char *>(gpg.constData()), const_cast<char *>("--homedir"),
                             const_cast<char *>(home.constData())};
    if (colons) {
        argv.push_back(const_cast<char *>("--with-colons"));
        argv.push_back(const_cast<char *>("--trust-model"));
        argv.push_back(const_cast<char *>("always"));
    }
    argv.push_back(const_cast<char *>("--list-keys"));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, gpg.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A box would wait for a click that never comes: a listing that needs one has failed.
class FailOnBox : public win::MessageService
{
public:
    int show(const QString &text, int, const QString &) override
    {
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
        std::exit(1);
    }
};

// Reaps what was left to us (the gpg GPGME detached, which may end just after pgp) and
// returns the CPU seconds of all children reaped so far. A child still running after two
// seconds is a daemon (an agent), not part of the listing.
double childrenCpu()
{
    for (int waited = 0; waited < 2000;) {
        const pid_t done = waitpid(-1, nullptr, WNOHANG);
        if (done < 0 && errno != EINTR)
            break;
        if (done == 0) {
            usleep(1000);
            ++waited;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    QApplication application(argc, argv);
    FailOnBox boxes;
    win::setMessageService(&boxes);
    if (argc < 3) {
        std::fprintf(stderr, "usage: keylist_bench KEY_HOME PGP [runs] [label]\n");
        return 2;
    }
    const QString keyHome = QFile::decodeName(argv[1]);
    const QString pgp = QFileInfo(QFile::decodeName(argv[2])).absoluteFilePath();
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    const std::string label = argc > 4 ? argv[4] : "";
    const std::string goal = argc > 5 ? argv[5] : "";
    const QByteArray gpg = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("gpg")));
    if (gpg.isEmpty()) {
        std::fprintf(stderr, "gpg is not installed\n");
        return 1;
    }

    QTemporaryDir temp;
    qputenv("TAVELIN_PREFIX", QFile::encodeName(temp.path() + QStringLiteral("/prefix")));
    win::Drives::reset();
    const QString tavelin = win::Drives::prefix() + QStringLiteral("/drive_c/tavelin");
    QDir().mkpath(tavelin);
    QFile::setPermissions(tavelin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bool ready = QFile::link(pgp, tavelin + QStringLiteral("/pgp"));
    for (const char *script : {"atualiza.bat", "atualsec.bat"})
        ready = ready && QFile::copy(QStringLiteral(TAVELIN_SOURCE_DIR "/install/drive_c/tavelin/") +
                                         QLatin1String(script),
                                     tavelin + u'/' + QLatin1String(script));
    for (const char *file : {"pubring.pgp", "trustdb.gpg"})
        ready =
            ready && QFile::copy(keyHome + u'/' + QLatin1String(file), tavelin + u'/' + QLatin1String(file));
    if (!ready) {
        std::fprintf(stderr, "cannot prepare c:\\tavelin in %s\n", qPrintable(tavelin));
        return 1;
    }

    const QByteArray home = QFile::encodeName(tavelin);
    const QByteArray gpgOut = QFile::encodeName(temp.path() + QStringLiteral("/gpg-listing"));
    // One run of each first: it fills the caches and tells how many keys there are.
    const qsizetype keys = tav::ReadKeyListing(tav::KeyKind::Public).size();
    if (keys == 0 || !QFile::exists(tavelin + QStringLiteral("/gpg.conf")) ||
        !gpgListing(gpg, home, gpgOut)) {
        std::fprintf(stderr, "a listing failed (keys listed: %lld)\n", static_cast<long long>(keys));
        return 1;
    }

    // The three alternate, each run starting at another of them.
    std::vector<double> times[3], cpu[3];
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < 3; ++k) {
            const int which = (r + k) % 3;
            const double cpuBefore = childrenCpu();
            QElapsedTimer t;
            t.start();
            bool ok = true;
            if (which == 0)
                ok = tav::ReadKeyListing(tav::KeyKind::Public).size() == keys;
            else
                ok = gpgListing(gpg, home, gpgOut, which == 2);
            times[which].push_back(t.nsecsElapsed() / 1e6);
            cpu[which].push_back((childrenCpu() - cpuBefore) * 1e3);
            if (!ok) {
                std::fprintf(stderr, "a listing failed in run %d\n", r);
                return 1;
            }
        }
    }
    const double o = bench::median(times[0]), f = bench::median(times[1]), c = bench::median(times[2]);
    const double oc = bench::median(cpu[0]), fc = bench::median(cpu[1]), cc = bench::median(cpu[2]);
    std::printf(
        "key listing of %lld keys%s%s, median of %d: atualiza.bat + ReadKeyListing %.0f ms (CPU %.0f), "
        "gpg --list-keys %.0f ms (CPU %.0f), gpg --with-colons %.0f ms (CPU %.0f)\n",
        static_cast<long long>(keys), label.empty() ? "" : ", ", label.c_str(), runs, o, oc, f, fc, c, cc);
    const std::string figure =
        "Lista de chaves (" + std::to_string(keys) + " chaves" + (label.empty() ? "" : ", " + label) + ")";
    const std::string perKey = " (" + bench::fixed(o * 1e3 / double(keys), 1) + " us/chave)";
    bench::row(figure + ", tempo", bench::fixed(o, 0, " ms") + perKey, bench::fixed(f, 0, " ms"),
               bench::fixed(o / f, 2), goal);
    bench::row("  o mesmo, CPU", bench::fixed(oc, 0, " ms"), bench::fixed(fc, 0, " ms"),
               bench::fixed(oc / fc, 2), "");
    bench::row("  gpg --with-colons, mesmo modelo de confiança", bench::fixed(c, 0, " ms"),
               bench::fixed(f, 0, " ms"), bench::fixed(c / f, 2), "");
    return 0;
}
