// The key listing on a keyring of many keys: atualiza.bat run by ReadKeyListing (the script
// through the launcher, pgp -kv into c:\tavelin\chaves, the file read and parsed) against
// stock `gpg --list-keys` on the same home writing to a file. Goal: at most 0.5 times at 2,000
// keys. pgp is measured on a home it has listed before (its kept listing) and right after a
// change of the keyring (gpg lists again); atualsec.bat against `gpg --list-secret-keys` too.
// `gpg --with-colons --trust-model always --list-keys` (the listing GPGME has gpg make for pgp,
// under the same trust model) shows how much of a listing after a change is gpg's own. The same
// operations the windows run go against gpg too: "Criptografar"'s checks of the main keys
// (tav::checkMainKeys, which lists the keys) and the key copy of "Copia chave de Assinar"
// (tav::prepareKeyExport and tav::runKeyExport, pgp -kxa hidden) against
// `gpg --armor --export` of the same key into a file.
// Elapsed time and CPU time, medians and spread of alternated runs, ratios as the median of
// the runs' paired ratios: this program is the subreaper of what it starts, so the gpg that
// GPGME detaches is counted too.
//
//   keylist_bench KEY_HOME PGP [runs] [label] [goal]
//
// KEY_HOME is a GnuPG home made beforehand (bench/keyring_home.sh), so making the keys never
// counts; its keyring pubring.pgp and trust database are copied into c:\tavelin of a temporary
// prefix. PGP is the built pgp command, linked at c:\tavelin\pgp as the installation does.
// pgp's first listing writes the gpg.conf that names pubring.pgp as the keyring; gpg then reads
// the same keyring through the same home. The label names the keyring in the rows.
#include "bench/benchrow.h"
#include "encrypt/encryption.h"
#include "keys/keyexport.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/messages.h"
#include "state/fixedpaths.h"
#include "tool/keylisting.h"
#include "tool/startprocess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

enum class Listing
{
    Keys,   // gpg --list-keys
    Colons, // gpg --with-colons --trust-model always --list-keys: what GPGME has gpg make for pgp
    Secret, // gpg --list-secret-keys
};

// gpg --homedir HOME ... > out; true when it succeeded.
bool gpgListing(const QByteArray &gpg, const QByteArray &home, const QByteArray &out,
                Listing kind = Listing::Keys)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv{const_cast<char *>(gpg.constData()), const_cast<char *>("--homedir"),
                             const_cast<char *>(home.constData())};
    if (kind == Listing::Colons) {
        argv.push_back(const_cast<char *>("--with-colons"));
        argv.push_back(const_cast<char *>("--trust-model"));
        argv.push_back(const_cast<char *>("always"));
    }
    argv.push_back(const_cast<char *>(kind == Listing::Secret ? "--list-secret-keys" : "--list-keys"));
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

// gpg --homedir HOME --armor --export USERID > out; true when it wrote a key.
bool gpgExport(const QByteArray &gpg, const QByteArray &home, const QByteArray &userId, const QByteArray &out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {gpg.constData(), "--homedir",        home.constData(), "--armor",
                          "--export",      userId.constData(), nullptr};
    pid_t pid = 0;
    const int started =
        posix_spawn(&pid, gpg.constData(), &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && QFileInfo(QFile::decodeName(out)).size() > 0;
}

// The key copy as Form3 makes it, an old copy of that name removed first (uncounted).
bool keyCopy()
{
    const QString folder = QStringLiteral("c:\\tavelin");
    tav::KeyExport x;
    tav::KeyExportOutcome step = tav::prepareKeyExport(x, folder, QStringLiteral("BENCH"));
    if (step.step == tav::KeyExportStep::CopyExists)
        step = tav::removeOldCopy(x);
    if (step.step == tav::KeyExportStep::Ready)
        step = tav::runKeyExport(x, 60000, [](const tav::ToolCall &call) { return tav::runTool(call); });
    if (step.step != tav::KeyExportStep::Made)
        std::fprintf(stderr, "key copy: step %d %s\n", int(step.step), qPrintable(step.error));
    return step.step == tav::KeyExportStep::Made;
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

// Whether every child still running is a GnuPG agent (a secret listing starts one and leaves
// it running), which is no part of a listing.
bool onlyDaemonsLeft()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("gpg-agent"))
                return false;
        }
    }
    return true;
}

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
            if (onlyDaemonsLeft())
                break;
            usleep(1000);
            ++waited;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The median of samples in ms with their spread: "12 ms (10-15)".
std::string timed(const std::vector<double> &v)
{
    if (v.empty())
        return "-";
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return bench::fixed(bench::median(v), 0, " ms") + " (" + bench::fixed(*low, 0) + "-" +
           bench::fixed(*high, 0) + ")";
}

// The median of the ratios of the runs taken side by side.
std::string pairedRatio(const std::vector<double> &ours, const std::vector<double> &reference)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < reference.size(); ++i) {
        if (reference[i] > 0)
            ratios.push_back(ours[i] / reference[i]);
    }
    return bench::fixed(bench::median(ratios), 2);
}

// The agent the secret listings started in the home.
void stopAgent(const QByteArray &home)
{
    const QByteArray gpgconf = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("gpgconf")));
    if (gpgconf.isEmpty())
        return;
    const char *argv[] = {gpgconf.constData(), "--homedir", home.constData(), "--kill", "all", nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, gpgconf.constData(), nullptr, nullptr, const_cast<char **>(argv), environ) == 0)
        waitpid(pid, nullptr, 0);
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
    const QByteArray ring = QFile::encodeName(tavelin + QStringLiteral("/pubring.pgp"));
    // pgp keeps no listing of a home changed within the last two seconds.
    const auto settle = [] { usleep(2200 * 1000); };
    // One run of each first: it makes what the home lacks (gpg.conf, the agent's folder) and
    // tells how many keys there are. Once the home has settled the next run of each is kept.
    qsizetype keys = 0;
    for (int fill = 0; fill < 2; ++fill) {
        if (fill)
            settle();
        keys = tav::ReadKeyListing(tav::KeyKind::Public).size();
        // The home has no secret keys: an empty listing. A failure shows a box, which ends the run.
        tav::ReadKeyListing(tav::KeyKind::Secret);
    }
    // The main keys "Criptografar" checks and the key the copy exports: two of the listing's.
    const QStringList ids = tav::ReadKeyListing(tav::KeyKind::Public);
    if (ids.size() < 2 || !win::fs::writeLines(tav::paths::SignKeyFile, {ids.first()}) ||
        !win::fs::writeLines(tav::paths::DestKeyFile, {ids.last()})) {
        std::fprintf(stderr, "cannot write the main-key files\n");
        stopAgent(home);
        return 1;
    }
    const QByteArray signUserId = ids.first().toUtf8();
    const QByteArray gpgCopy = QFile::encodeName(temp.path() + QStringLiteral("/gpg-copy.asc"));
    if (keys == 0 || !QFile::exists(tavelin + QStringLiteral("/gpg.conf")) ||
        !gpgListing(gpg, home, gpgOut) || !gpgListing(gpg, home, gpgOut, Listing::Secret)) {
        std::fprintf(stderr, "a listing failed (keys listed: %lld)\n", static_cast<long long>(keys));
        stopAgent(home);
        return 1;
    }

    // The sides alternate, each run starting at another of them. A miss comes right after a
    // change of the keyring (its times set to now), settled so that the listing is kept again:
    // the dearest listing pgp makes. The settling is not counted.
    enum Side
    {
        Hit,
        Gpg,
        Colons,
        Miss,
        SecretHit,
        GpgSecret,
        EncryptChecks,
        Export,
        GpgExport,
        Sides
    };
    std::vector<double> times[Sides], cpu[Sides];
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < Sides; ++k) {
            const int which = (r + k) % Sides;
            if (which == Miss) {
                ::utimensat(AT_FDCWD, ring.constData(), nullptr, 0);
                settle();
            }
            const double cpuBefore = childrenCpu();
            QElapsedTimer t;
            t.start();
            bool ok = true;
            switch (which) {
            case Hit:
            case Miss:
                ok = tav::ReadKeyListing(tav::KeyKind::Public).size() == keys;
                break;
            case SecretHit:
                tav::ReadKeyListing(tav::KeyKind::Secret);
                break;
            case Gpg:
                ok = gpgListing(gpg, home, gpgOut);
                break;
            case Colons:
                ok = gpgListing(gpg, home, gpgOut, Listing::Colons);
                break;
            case GpgSecret:
                ok = gpgListing(gpg, home, gpgOut, Listing::Secret);
                break;
            case EncryptChecks: {
                tav::Encryption e;
                ok = tav::checkMainKeys(e).step == tav::EncryptionStep::KeysListed;
                break;
            }
            case Export:
                ok = keyCopy();
                break;
            case GpgExport:
                ok = gpgExport(gpg, home, signUserId, gpgCopy);
                break;
            }
            times[which].push_back(t.nsecsElapsed() / 1e6);
            cpu[which].push_back((childrenCpu() - cpuBefore) * 1e3);
            if (!ok) {
                std::fprintf(stderr, "side %d failed in run %d\n", which, r);
                stopAgent(home);
                return 1;
            }
            // The change ended the secret listing kept too: list it again, uncounted, so that
            // its side measures what it says.
            if (which == Miss)
                tav::ReadKeyListing(tav::KeyKind::Secret);
        }
    }
    stopAgent(home);

    const auto ms = [&](Side side) { return timed(times[side]); };
    const auto cpuMs = [&](Side side) { return timed(cpu[side]); };
    std::printf("key listing of %lld keys%s%s, %d runs, medians (min-max): atualiza.bat + ReadKeyListing "
                "from the cache %s, after a change %s, gpg --list-keys %s, gpg --with-colons %s; "
                "atualsec.bat from the cache %s, gpg --list-secret-keys %s\n",
                static_cast<long long>(keys), label.empty() ? "" : ", ", label.c_str(), runs, ms(Hit).c_str(),
                ms(Miss).c_str(), ms(Gpg).c_str(), ms(Colons).c_str(), ms(SecretHit).c_str(),
                ms(GpgSecret).c_str());
    const std::string figure =
        "Lista de chaves (" + std::to_string(keys) + " chaves" + (label.empty() ? "" : ", " + label) + ")";
    const double hit = bench::median(times[Hit]);
    const std::string perKey = " (" + bench::fixed(hit * 1e3 / double(keys), 1) + " us/chave)";
    bench::row(figure + ", do cache", ms(Hit) + perKey, ms(Gpg), pairedRatio(times[Hit], times[Gpg]), goal);
    bench::row("  o mesmo, CPU", cpuMs(Hit), cpuMs(Gpg), pairedRatio(cpu[Hit], cpu[Gpg]), "");
    bench::row("  logo após mudar o chaveiro (sem cache)", ms(Miss), ms(Gpg),
               pairedRatio(times[Miss], times[Gpg]), "");
    bench::row("  o mesmo, CPU", cpuMs(Miss), cpuMs(Gpg), pairedRatio(cpu[Miss], cpu[Gpg]), "");
    bench::row("  gpg --with-colons, mesmo modelo de confiança", ms(Colons), ms(Gpg),
               pairedRatio(times[Colons], times[Gpg]), "");
    bench::row("  atualsec.bat do cache", ms(SecretHit), ms(Gpg), pairedRatio(times[SecretHit], times[Gpg]),
               goal);
    bench::row("  atualsec.bat do cache, contra gpg --list-secret-keys", ms(SecretHit), ms(GpgSecret),
               pairedRatio(times[SecretHit], times[GpgSecret]), "");
    bench::row("  Criptografar: as chaves principais conferidas", ms(EncryptChecks), ms(Gpg),
               pairedRatio(times[EncryptChecks], times[Gpg]), "");
    bench::row("  Copia chave de Assinar, contra gpg --armor --export", ms(Export), ms(GpgExport),
               pairedRatio(times[Export], times[GpgExport]), "");
    return 0;
}
