// The stop-name strip: one dot cell, the 「次は」 prefix, whole names of 1 to
// 20 characters with and without the prefix, one frame of a scroll, and a
// name that scrolls. Targets: a cell well under 50 µs, a name under 2 ms, a
// scrolling name under 5 % of one processor.
#include "controls/ChimeiCtl_C2.h"

#include <QCoreApplication>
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

// Both cells of the prefix; Arg: TsugiwaMode (1 the smaller 「は」, 2 both
// the same size).
void DrawTsugiwa(benchmark::State& state) {
    controls::ChimeiCtl_C2 c;
    c.setTsugiwaMode(static_cast<std::int16_t>(state.range(0)));
    for (auto _ : state) c.DrawTsugiwa();
}
BENCHMARK(DrawTsugiwa)->Arg(1)->Arg(2);

// A whole name on a shown strip, painted: Args: full-width characters,
// prefix (0 none, 1 「次は」).
void SetChimei(benchmark::State& state) {
    controls::ChimeiCtl_C2 c;
    c.show();
    c.setTsugiwaMode(static_cast<std::int16_t>(state.range(1)));
    const std::string text = names(static_cast<int>(state.range(0)));
    for (auto _ : state) c.SetChimei(text);
    state.SetLabel(c.isScrolling() ? "scrolls" : "fits");
}
BENCHMARK(SetChimei)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 20, 1), {0, 1}})
    ->ArgNames({"chars", "prefix"})
    ->Unit(benchmark::kMicrosecond);

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
    long long count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// One frame of a moving scroll: a frame's worth of time passes, the frame
// timer's work moves the surface, and the strip is repainted. The name
// starts again before its end comes into the strip, so that every frame
// paints the whole strip.
void ScrollFrame(benchmark::State& state) {
    controls::ChimeiCtl_C2 c;
    std::int64_t now = 0;
    c.setScrollClock([&now] { return now; });
    c.show();
    c.setSpeed(8);
    c.setScrollStartWait(0);
    c.SetChimei(names(20));
    QCoreApplication::processEvents();
    int lastX = c.Picture1()->x(), moved = 0;
    PaintCounter paints;
    c.Picture1()->installEventFilter(&paints);
    for (auto _ : state) {
        now += 16'666'667;
        c.advanceScroll();
        QCoreApplication::processEvents();
        if (c.Picture1()->x() != lastX) ++moved;
        lastX = c.Picture1()->x();
        if (lastX + c.Picture1()->width() <= c.Picture2()->width()) {
            state.PauseTiming();
            const long long painted = paints.count;
            c.SetChimei(names(20));
            QCoreApplication::processEvents();
            paints.count = painted;
            lastX = c.Picture1()->x() + 1;  // the jump back is a move too
            state.ResumeTiming();
        }
    }
    state.counters["moved_percent"] = 100.0 * moved / static_cast<double>(state.iterations());
    state.counters["painted_percent"] = 100.0 * paints.count / static_cast<double>(state.iterations());
}
BENCHMARK(ScrollFrame)->Unit(benchmark::kMicrosecond);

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
