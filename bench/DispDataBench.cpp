// Composing the fare board for one stop (DispData) in the real windows: the
// 24 fare cells, the information numbers, the ticket preview when it is on,
// the repaint of the board and the stop name with 「次は」. It is the work of
// every データ送り, which must show within one frame (16 ms).
#include "app/ui/Simulator.h"
#include "platform/Wait.h"
#include "bench/WidgetsBenchMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

std::string samples() { return std::string(ZUV_SOURCE_DIR) + "/samples"; }

// Arg: ticket preview off (0) or on with the standard sample plug-in (1).
void BM_DispData(benchmark::State& state) {
    app::Simulator sim;
    sim.start();
    settings::Options& o = sim.options();
    o.setText2(0, samples() + "/routes");
    o.setText2(1, samples() + "/routes");
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}) o.setTxtSelectSound(i, "");
    o.setCombo6(1);
    o.setCheck3(1, 1);  // the ticket number in a cell too
    o.setChkUseSeiriPrev(static_cast<std::int16_t>(state.range(0)));
    o.setTxtSeiriPlgDir(samples() + "/plugins/standard.4SP");

    auto instant = platform::wait::setSleepHandler([](int) {});
    app::ConsoleLogic& logic = sim.logic();
    for (int k : {10, 1, 2, 11, 1}) logic.CommandButton1Click(k);
    logic.ResetRoute(1);
    platform::wait::setSleepHandler(instant);
    const int rows = logic.state().RecordCount;
    if (rows < 3) {
        state.SkipWithError("route 12 did not load");
        return;
    }
    // Stops 2 to the last (the first is shown without 「次は」), in turn.
    std::int16_t row = 2;
    for (auto _ : state) {
        logic.DispData(row);
        row = static_cast<std::int16_t>(row < rows ? row + 1 : 2);
    }
    state.SetLabel(state.range(0) ? "preview" : "no preview");
}
BENCHMARK(BM_DispData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUV_WIDGETS_BENCHMARK_MAIN()
