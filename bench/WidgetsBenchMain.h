/*
 * Supplies, as a macro for a benchmark source to use once at file scope, a whole main() that takes
 * the place of BENCHMARK_MAIN().
 */
#pragma once
// main() of a benchmark that needs widgets: an offscreen QApplication
// around the benchmarks.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

// The variables are set before QApplication is constructed, since Qt chooses its platform there;
// the 0 keeps a value already set. Closing the last window must not quit the application between
// iterations.
#define ZUV_WIDGETS_BENCHMARK_MAIN()                                      \
    int main(int argc, char** argv) {                                     \
        setenv("QT_QPA_PLATFORM", "offscreen", 0);                        \
        setenv("SDL_AUDIODRIVER", "dummy", 0);                            \
        QApplication app(argc, argv);                                     \
        QApplication::setQuitOnLastWindowClosed(false);                   \
        benchmark::Initialize(&argc, argv);                               \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::RunSpecifiedBenchmarks();                              \
        benchmark::Shutdown();                                            \
        return 0;                                                         \
    }
