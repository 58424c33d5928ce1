// The route editor with a route at the format's limits: 301 stops, each
// name 65,534 bytes (32,767 full-width characters), tickets 1..150 with
// every fare filled. Opening it, and one typed fare with what follows
// (checks, the grid, the stops, the board preview repainted), each within
// what a user notices: opening < 300 ms, an edit < 50 ms.
#include "editor/model/RouteFiles.h"
#include "editor/ui/EditorWindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The route's fare file, written once.
const std::string& largestRoute() {
    static QTemporaryDir dir;
    static const std::string path = [] {
        editor::Route r;
        r.soundColumn = 0;
        std::string name;
        for (int i = 0; i < 32767; ++i) name += "あ";
        for (int s = 0; s < editor::kMaxStops; ++s) {
            editor::Stop st;
            st.StopName = std::to_string(s + 1) + name.substr(0, name.size() - 3);
            st.TicketNumber = static_cast<std::int16_t>(std::min(s + 1, editor::kCells));
            r.stops.push_back(std::move(st));
        }
        std::vector<int> fares;
        for (int k = 0; k <= editor::kCells; ++k) fares.push_back(170 + 10 * k);
        editor::fillByZones(r, fares, 0, editor::kMaxStops - 1);
        const std::string p = dir.path().toStdString() + "/301.hy3";
        if (std::string e = editor::saveRoute(r, p, ""); !e.empty()) std::abort();
        return p;
    }();
    return path;
}

void showAll(editor::ui::EditorWindow& w) {
    QApplication::processEvents();
    w.repaint();
}

void BM_OpenLargestRoute(benchmark::State& state) {
    const QString path = QString::fromStdString(largestRoute());
    editor::ui::EditorWindow w;
    w.show();
    showAll(w);
    for (auto _ : state) {
        w.document().markSaved();
        if (!w.openPath(path)) state.SkipWithError("not opened");
        showAll(w);
    }
}
BENCHMARK(BM_OpenLargestRoute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_EditLargestRoute(benchmark::State& state) {
    editor::ui::EditorWindow w;
    w.show();
    if (!w.openPath(QString::fromStdString(largestRoute()))) state.SkipWithError("not opened");
    showAll(w);
    int v = 100;
    for (auto _ : state) {
        w.document().setCell(150, 3, std::to_string(v++ % 900 + 100));
        showAll(w);
    }
}
BENCHMARK(BM_EditLargestRoute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
