#pragma once
// Main of every benchmark program: a Qt application on the offscreen
// platform around Google Benchmark.
#include <QApplication>
#include <benchmark/benchmark.h>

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
