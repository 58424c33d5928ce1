// The stop-name strip: one dot cell, whole names, and a name that scrolls.
// Targets: a cell well under 50 µs, a name of 8 or 20 characters under 2 ms,
// a scrolling name under 5 % of one processor.
#include "controls/ChimeiCtl_C2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>

namespace {

std::string names(int n) {
    static const char* kChars[] = {"県", "立", "中", "央", "病", "院", "前", "バ", "ス", "タ"};
    std::string s;
    for (int i = 0; i < n; ++i) s += kChars[i % 10];
    return s;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void DrawDot54(benchmark::State& state) {
    controls::ChimeiCtl_C2 c;
    std::int32_t x = 188, y = 0;
    for (auto _ : state) {
        std::string piece = "駅";
        c.DrawDot54(x, y, piece);
    }
}
BENCHMARK(DrawDot54);

void SetChimei(benchmark::State& state) {
    controls::ChimeiCtl_C2 c;
    c.setTsugiwaMode(1);
    const std::string text = names(static_cast<int>(state.range(0)));
    for (auto _ : state) c.SetChimei(text);
    state.SetLabel(c.isScrolling() ? "scrolls" : "fits");
}
BENCHMARK(SetChimei)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);

// A shown strip scrolling for three seconds of the event loop; reports the
// processor time used as a share of one core. Arg: the rest before each pass
// (0 keeps it moving all the time).
void ScrollCpu(benchmark::State& state) {
    controls::ChimeiCtl_C2 c;
    c.show();
    c.setScrollStartWait(static_cast<std::int32_t>(state.range(0)));
    c.SetChimei(names(20));
    double share = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        const double cpu0 = cpuSeconds();
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        share = (cpuSeconds() - cpu0) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["cpu_percent"] = share * 100.0;
    state.counters["left_px"] = c.Picture1()->x();
}
BENCHMARK(ScrollCpu)->Arg(0)->Arg(1500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
