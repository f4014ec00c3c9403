// Start-up: from exec to the main menu painted (and quit), against the least Qt Widgets
// program that shows one empty window, both under QT_QPA_PLATFORM=offscreen. Wall time and
// peak resident memory of the child, as wait4() reports them; median of alternated runs.
// Goals: time at most 1.3 times, peak memory at most 1.15 times the floor.
//
//   startup_bench TAVELIN_START MINIMAL_WINDOW [runs]
//
// TAVELIN_START is bench/tavelin_start (the program's own main() ending once shown). The
// prefix is one past its first run (drive C from the installation template, the work folder
// made), so the start-up asks nothing and no box stands before the menu.
//
// The empty window draws no text, so it never sets up fonts (fontconfig, FreeType, HarfBuzz,
// a font file), which any window with a caption pays for: the same floor with one line of
// text is measured too and shown beside, without a goal of its own.
#include "bench/benchrow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

struct Sample
{
    double ms = 0;
    double rssMiB = 0;
    bool ok = false;
};

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Sample runOnce(const QByteArray &program, const char *argument = nullptr)
{
    Sample s;
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(argument), nullptr};
    pid_t pid = 0;
    const double start = nowMs();
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return s;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    s.ms = nowMs() - start;
    s.rssMiB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return s;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench TAVELIN_START MINIMAL_WINDOW [runs]\n");
        return 2;
    }
    const QByteArray ours = argv[1], floor = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 15;

    QTemporaryDir temp;
    const QString prefix = temp.path() + QStringLiteral("/prefix");
    if (!copyTree(QStringLiteral(TAVELIN_SOURCE_DIR "/install/drive_c"),
                  prefix + QStringLiteral("/drive_c")) ||
        !QDir().mkpath(prefix + QStringLiteral("/drive_c/tavelin/trab"))) {
        std::fprintf(stderr, "cannot prepare the prefix in %s\n", qPrintable(prefix));
        return 1;
    }
    setenv("TAVELIN_PREFIX", QFile::encodeName(prefix).constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The first run installs the tool's link and fills the caches; it does not count.
    if (!runOnce(ours).ok || !runOnce(floor).ok) {
        std::fprintf(stderr, "a start-up program failed (a box before the menu?)\n");
        return 1;
    }

    // Alternated, with the order rotated each run, so that what else the machine does weighs
    // on all alike. 0: TAVELIN, 1: the empty window, 2: the window with one line of text.
    std::vector<double> ms[3], rss[3];
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < 3; ++k) {
            const int which = (r + k) % 3;
            const Sample s = which == 0 ? runOnce(ours) : runOnce(floor, which == 2 ? "--text" : nullptr);
            if (!s.ok) {
                std::fprintf(stderr, "a start-up program failed in run %d\n", r);
                return 1;
            }
            ms[which].push_back(s.ms);
            rss[which].push_back(s.rssMiB);
        }
    }
    const double t = bench::median(ms[0]), tf = bench::median(ms[1]), tt = bench::median(ms[2]);
    const double m = bench::median(rss[0]), mf = bench::median(rss[1]), mt = bench::median(rss[2]);
    std::printf("start-up, median of %d runs: TAVELIN %.1f ms %.1f MiB, empty window %.1f ms %.1f MiB, "
                "window with text %.1f ms %.1f MiB\n",
                runs, t, m, tf, mf, tt, mt);
    bench::row("Início até o menu (tempo)", bench::fixed(t, 1, " ms"), bench::fixed(tf, 1, " ms"),
               bench::fixed(t / tf, 2), "<= 1.30");
    bench::row("Início até o menu (memória máx.)", bench::fixed(m, 1, " MiB"), bench::fixed(mf, 1, " MiB"),
               bench::fixed(m / mf, 2), "<= 1.15");
    bench::row("  o mesmo, piso com uma linha de texto (tempo)", bench::fixed(t, 1, " ms"),
               bench::fixed(tt, 1, " ms"), bench::fixed(t / tt, 2), "");
    bench::row("  o mesmo, piso com uma linha de texto (memória)", bench::fixed(m, 1, " MiB"),
               bench::fixed(mt, 1, " MiB"), bench::fixed(m / mt, 2), "");
    return 0;
}
