// What the benchmarks share: the median of a run's samples and the row bench/run puts in its
// table. A row is one line "row<TAB>figure<TAB>ours<TAB>reference<TAB>ratio<TAB>goal"; every
// other line a benchmark prints is commentary for a reader.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline void row(const std::string &figure, const std::string &ours, const std::string &reference,
                const std::string &ratio, const std::string &goal)
{
    std::printf("row\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), ours.c_str(), reference.c_str(), ratio.c_str(),
                goal.c_str());
    std::fflush(stdout);
}

inline std::string fixed(double value, int decimals, const char *unit = "")
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
    return text;
}

} // namespace bench
