// main() of a benchmark that needs a QApplication (offscreen unless QT_QPA_PLATFORM says
// otherwise): ZEL_BENCH_QT_MAIN() in place of BENCHMARK_MAIN().
#pragma once
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

// The platform variable must be set before QApplication is constructed, since that is when Qt
// picks its platform plugin. QApplication also takes its own options out of argv before the
// benchmark library parses the rest, and it outlives every benchmark, so their widgets can rely on
// it.
#define ZEL_BENCH_QT_MAIN()                                                                    \
    int main(int argc, char** argv) {                                                          \
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);      \
        QApplication app(argc, argv);                                                          \
        benchmark::Initialize(&argc, argv);                                                    \
        benchmark::RunSpecifiedBenchmarks();                                                   \
        benchmark::Shutdown();                                                                 \
        return 0;                                                                              \
    }
