// Redraw cost of the fare board's digit controls: one three-cell fare cell
// (each design, each size), and all 24 of them as a stop change redraws
// them. Target: well under 20 µs a cell.
#include "controls/Y_Degit.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<controls::Y_Degit> fareCell() {
    auto d = std::make_unique<controls::Y_Degit>();
    d->setKeta(3);
    d->setDegitSize(2);
    return d;
}

// Alternating values so that every redraw lights other segments.
void BM_RedrawFareCell(benchmark::State& state) {
    auto d = fareCell();
    d->setDegitStyle(static_cast<std::int16_t>(state.range(0)));
    long long fare = 120;
    for (auto _ : state) {
        d->setValue(fare);
        fare = fare == 120 ? 890 : 120;
        benchmark::DoNotOptimize(d->face().constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedrawFareCell)->Arg(0)->Arg(1)->Arg(2);

// DrawDegit at each size preset (0..3), through the Value setter that
// calls it.
void BM_RedrawFareCellSize(benchmark::State& state) {
    auto d = fareCell();
    d->setDegitSize(static_cast<std::int16_t>(state.range(0)));
    long long fare = 120;
    for (auto _ : state) {
        d->setValue(fare);
        fare = fare == 120 ? 890 : 120;
        benchmark::DoNotOptimize(d->face().constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedrawFareCellSize)->DenseRange(0, 3);

void BM_RedrawBoard(benchmark::State& state) {
    std::vector<std::unique_ptr<controls::Y_Degit>> cells;
    for (int i = 0; i < 24; ++i) cells.push_back(fareCell());
    long long base = 150;
    for (auto _ : state) {
        for (int i = 0; i < 24; ++i) cells[i]->setValue(base + 10 * i);
        base = base == 150 ? 160 : 150;
        benchmark::DoNotOptimize(cells.back()->face().constBits());
    }
    state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_RedrawBoard);

// The lamp test: every segment of every cell lit, then blank again.
void BM_LampTestBoard(benchmark::State& state) {
    std::vector<std::unique_ptr<controls::Y_Degit>> cells;
    for (int i = 0; i < 24; ++i) cells.push_back(fareCell());
    for (auto _ : state) {
        for (auto& c : cells) c->ResetDegit(-1);
        for (auto& c : cells) c->ResetDegit(0);
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_LampTestBoard);

}  // namespace
