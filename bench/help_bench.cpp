// helponline: pointer movement over one button sends the same key again and again, and that
// must cost no search (counted, not timed: OnlineHelp::lookups()); a new key's look-up in a
// help text of 32,767 bytes must take under 50 microseconds (helpTopic on the text folded
// once, as OnlineHelp calls it, timed over many look-ups). The time is the thread's CPU time:
// on a machine shared with a dozen other jobs the wall clock of a loop of microsecond calls
// mostly measures the other jobs; the wall time is printed beside it.
//
//   help_bench [iterations]
#include "bench/benchrow.h"
#include "help/form5.h" // onlinehelp.h needs the full Form5
#include "help/helptopic.h"
#include "help/onlinehelp.h"
#include "state/appstate.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr qsizetype kHelpBytes = 32767;

// A full help file's text: topics like the real ones, the last one right at the end, so that
// its look-up walks the whole text.
QString helpText(QStringList *keys)
{
    const QString body = QStringLiteral(
        " TÍTULO DO BOTÃO\r\nMostra, na lista ao lado, as chaves que o programa usa. Dê dois cliques na "
        "chave desejada para escolhê-la; ela fica guardada para as próximas vezes.*fim*\r\n");
    QString text;
    for (int i = 0;; ++i) {
        const QString key = QStringLiteral("*topico%1*").arg(i, 3, 10, QLatin1Char('0'));
        if (text.size() + key.size() + body.size() > kHelpBytes)
            break;
        text += key + body;
        keys->append(key);
    }
    // Pad in the middle of the last topic's text, so the text ends with its "*fim*".
    const QString tail = QStringLiteral("*fim*\r\n");
    text.chop(tail.size());
    text += QString(kHelpBytes - text.size() - tail.size(), u'.') + tail;
    return text;
}

double cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

double microsPerLookup(const QString &text, const QString &folded, const QString &key, int iterations,
                       bool found)
{
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuNs();
    int hits = 0;
    for (int i = 0; i < iterations; ++i)
        hits += tav::helpTopic(text, folded, key).has_value();
    const double us = (cpuNs() - cpuStart) / 1e3 / iterations;
    std::printf("  %s: %.2f us CPU, %.2f us wall per look-up\n", qPrintable(key), us,
                wall.nsecsElapsed() / 1e3 / iterations);
    if (hits != (found ? iterations : 0)) {
        std::fprintf(stderr, "the look-up of %s gave the wrong result\n", qPrintable(key));
        std::exit(1);
    }
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 20000;

    QStringList keys;
    const QString text = helpText(&keys);
    tav::app().HelpText = text;

    // The count: one key a thousand times, then another, then the first again.
    tav::OnlineHelp help;
    help.HelpOn = true;
    for (int i = 0; i < 1000; ++i)
        help.helponline(keys.last());
    const int afterRepeats = help.lookups();
    help.helponline(keys.first());
    help.helponline(keys.last());
    const int afterNew = help.lookups();
    std::printf(
        "help text %lld characters, %lld topics; look-ups: %d after 1000 calls with one key, %d after two "
        "new keys\n",
        static_cast<long long>(text.size()), static_cast<long long>(keys.size()), afterRepeats, afterNew);

    // The time: a key whose topic is the last (the whole text searched), and a key the text
    // lacks (searched to the end, then the missing-topic text).
    const QString folded = text.toLower();
    microsPerLookup(text, folded, keys.last(), iterations / 10, true); // warm
    const double last = bench::median({microsPerLookup(text, folded, keys.last(), iterations, true),
                                       microsPerLookup(text, folded, keys.last(), iterations, true),
                                       microsPerLookup(text, folded, keys.last(), iterations, true)});
    const double missing =
        bench::median({microsPerLookup(text, folded, QStringLiteral("*semtopico*"), iterations, false),
                       microsPerLookup(text, folded, QStringLiteral("*semtopico*"), iterations, false),
                       microsPerLookup(text, folded, QStringLiteral("*semtopico*"), iterations, false)});
    std::printf("look-up in %lld characters (CPU, median of 3): last topic %.2f us, missing key %.2f us\n",
                static_cast<long long>(text.size()), last, missing);

    bench::row("helponline: buscas em 999 repetições", std::to_string(afterRepeats - 1), "-", "-", "0");
    bench::row("helponline: buscas para 2 chaves novas", std::to_string(afterNew - afterRepeats), "-", "-",
               "2");
    bench::row("helpTopic: último tópico (32.767 B)", bench::fixed(last, 2, " µs CPU"), "-", "-", "< 50 µs");
    bench::row("helpTopic: chave ausente (32.767 B)", bench::fixed(missing, 2, " µs CPU"), "-", "-",
               "< 50 µs");
    return afterRepeats == 1 && afterNew == 3 ? 0 : 1;
}
