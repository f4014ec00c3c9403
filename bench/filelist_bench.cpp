// How long a file list takes to re-read a folder of 100,000 files with the sixteen extensions
// of the plain documents, against `find -maxdepth 1` with the same patterns in one run.
// Goal: at most 1.5 times find. Usage: filelist_bench [files] [runs]
#include "bench/benchrow.h"
#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"
#include "platform/widgets/controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

const QStringList kExtensions{
    QStringLiteral("doc"), QStringLiteral("txt"),  QStringLiteral("tex"), QStringLiteral("bat"),
    QStringLiteral("xlc"), QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("dot"),
    QStringLiteral("ini"), QStringLiteral("prg"),  QStringLiteral("rtf"), QStringLiteral("mws"),
    QStringLiteral("eml"), QStringLiteral("msg"),  QStringLiteral("log"), QStringLiteral("wri"),
};
// Extensions a documents folder also holds that the pattern leaves out.
const QStringList kOthers{
    QStringLiteral("pgp"), QStringLiteral("asc"), QStringLiteral("pdf"), QStringLiteral("jpg"),
    QStringLiteral("png"), QStringLiteral("zip"), QStringLiteral("exe"), QStringLiteral("docx"),
    QStringLiteral("xls"), QStringLiteral("bak"), QStringLiteral("tmp"), QStringLiteral("dll"),
    QStringLiteral("mp3"), QStringLiteral("odt"), QStringLiteral("c"),   QStringLiteral("h"),
};

// Processor time (user and system) of this process, or of its finished children.
double cpuMs(int who)
{
    struct rusage u;
    ::getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

bool makeFiles(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        // Half the names match; letter case varies as it does on disks copied from DOS.
        const QStringList &exts = i % 2 ? kOthers : kExtensions;
        QString ext = exts[(i / 2) % exts.size()];
        if (i % 5 == 0)
            ext = ext.toUpper();
        const QString name =
            QStringLiteral("arq%1_%2.%3").arg(i, 6, 10, QLatin1Char('0')).arg(i % 97).arg(ext);
        const int fd =
            ::open(QFile::encodeName(folder + u'/' + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;

    QTemporaryDir temp;
    qputenv("TAVELIN_PREFIX", QFile::encodeName(temp.path() + QStringLiteral("/prefix")));
    win::Drives::reset();
    const QString folder = win::Drives::prefix() + QStringLiteral("/drive_c/Documentos");
    QDir().mkpath(folder);
    std::printf("creating %d files in %s\n", files, qPrintable(folder));
    std::fflush(stdout);
    if (!makeFiles(folder, files)) {
        std::fprintf(stderr, "cannot create the files\n");
        return 1;
    }

    QString pattern;
    QStringList findArgs{folder, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("(")};
    for (const QString &ext : kExtensions) {
        pattern += (pattern.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("*.") + ext;
        if (findArgs.size() > 4)
            findArgs << QStringLiteral("-o");
        findArgs << QStringLiteral("-iname") << QStringLiteral("*.") + ext;
    }
    findArgs << QStringLiteral(")");

    win::FileList list(QStringLiteral("File1"), nullptr);
    list.setPath(QStringLiteral("C:\\DOCUMENTOS"));
    list.setPattern(pattern);
    list.refresh(); // warm the caches, as find's warm-up run does below

    const QString find = QStandardPaths::findExecutable(QStringLiteral("find"));
    if (find.isEmpty()) {
        std::fprintf(stderr, "find is not installed\n");
        return 1;
    }
    auto runFind = [&](qsizetype *lines, double *cpu) {
        const double before = cpuMs(RUSAGE_CHILDREN);
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(find, findArgs);
        p.waitForFinished(-1);
        const QByteArray out = p.readAllStandardOutput();
        const double ms = t.nsecsElapsed() / 1e6;
        *lines = out.count('\n');
        *cpu = cpuMs(RUSAGE_CHILDREN) - before;
        return ms;
    };

    // Runs alternate between the two so that whatever else the machine does weighs on both.
    std::vector<double> ours, ref, reading, oursCpu, refCpu;
    double cpu = 0;
    qsizetype ourCount = 0, refCount = 0;
    runFind(&refCount, &cpu); // warm-up
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        const double cpu0 = cpuMs(RUSAGE_SELF);
        t.start();
        list.refresh();
        ourCount = list.count();
        ours.push_back(t.nsecsElapsed() / 1e6);
        oursCpu.push_back(cpuMs(RUSAGE_SELF) - cpu0);

        ref.push_back(runFind(&refCount, &cpu));
        refCpu.push_back(cpu);

        t.restart();
        const QStringList names = win::fs::listHostFolder(folder, pattern);
        reading.push_back(t.nsecsElapsed() / 1e6);
    }

    const double o = bench::median(ours), f = bench::median(ref);
    std::printf("files in folder: %d, listed: ours %lld, find %lld\n", files,
                static_cast<long long>(ourCount), static_cast<long long>(refCount));
    std::printf("ours:  %.1f ms (median of %d refreshes)\n", o, runs);
    std::printf("       of which reading and sorting the folder %.1f ms\n", bench::median(reading));
    std::printf("ref:   %.1f ms (median of %d runs of find)\n", f, runs);
    std::printf("ratio: %.2f\n", o / f);
    // On a busy machine the wall times wander; processor time shows the work itself.
    std::printf("processor time: ours %.1f ms, find %.1f ms, ratio %.2f\n", bench::median(oursCpu),
                bench::median(refCpu), bench::median(oursCpu) / bench::median(refCpu));
    std::printf("goal:  1.5\n");
    if (ourCount != refCount) {
        std::fprintf(stderr, "the two listings differ in length\n");
        return 1;
    }
    return 0;
}
