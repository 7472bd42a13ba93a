#pragma once
// Main of every benchmark program: a Qt application on the offscreen
// platform around Google Benchmark.
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace kovra::bench {

// The value below which a share `q` of the measures fall (0.5: the median);
// 0 when there is none.
inline double centile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

} // namespace kovra::bench

#define KOVRA_BENCH_MAIN()                                          \
    int main(int argc, char **argv)                                 \
    {                                                               \
        qputenv("QT_QPA_PLATFORM", "offscreen");                    \
        QApplication app(argc, argv);                               \
        ::benchmark::Initialize(&argc, argv);                       \
        ::benchmark::RunSpecifiedBenchmarks();                      \
        ::benchmark::Shutdown();                                    \
        return 0;                                                   \
    }
