// What a ticket plug-in costs: the console reads the plug-in afresh and draws
// the ticket at every stop, so parsing and drawing are on the path of each
// データ送り.
#include "companion/Companion.h"
#include "companion/plugin/Barcode.h"
#include "companion/plugin/TicketPlugin.h"
#include "companion/plugin/TicketRenderer.h"
#include "platform/Handles.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace companion::plugin;

namespace {

// Times the ticket plug-in path in parts and then whole: parsing text already in memory, drawing a
// loaded plug-in into an image, building barcode symbols, and the full library call. Sample files
// are read before the timed loop except in the full call, so file reading counts there alone. main
// creates the Qt application before the benchmarks run, since drawing text into an image needs it.
std::string samplePath(const char* name) { return std::string(ZUV_SAMPLES_DIR) + "/" + name; }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The benchmark argument indexes this array, so each DenseRange(0, 2) below must change along with
// its length.
const char* kSamples[] = {"plain.4SP", "standard.4SP", "multi-company.4SP"};

const TicketArgs kArgs{"県立総合医療センター東口", "05-20-2024", "08:15:30", 12, 3, 3, 0};

void BM_ParsePlugin(benchmark::State& state) {
    const std::string text = readAll(samplePath(kSamples[state.range(0)]));
    for (auto _ : state) {
        auto r = parseTicketPlugin(text);
        benchmark::DoNotOptimize(r.plugin);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParsePlugin)->DenseRange(0, 2);

// The largest file the reader accepts, to bound the worst case.
void BM_ParseLargestPlugin(benchmark::State& state) {
    // Each filler line is 1003 bytes: a two-byte marker, 1000 letters and a newline. One is added
    // only while more than 1100 bytes are free, so the text ends at most 1100 and more than 97
    // bytes short of kMaxFileBytes.
    std::string text = readAll(samplePath("standard.4SP")) + "[ticket]\n";
    while (text.size() + 1100 < kMaxFileBytes) text += "# " + std::string(1000, 'x') + "\n";
    for (auto _ : state) {
        auto r = parseTicketPlugin(text);
        benchmark::DoNotOptimize(r.plugin);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLargestPlugin)->Unit(benchmark::kMillisecond);

void BM_DrawTicket(benchmark::State& state) {
    auto r = loadTicketPlugin(samplePath(kSamples[state.range(0)]));
    if (!r.plugin) {
        state.SkipWithError("sample does not read");
        return;
    }
    QImage img(r.plugin->info.PrevWidth, r.plugin->info.PrevHeight, QImage::Format_RGB32);
    TicketArgs a = kArgs;
    for (auto _ : state) {
        // Runs from 1 to 99 and round again: 98 gives 99, 99 gives 1. The changing number keeps
        // successive draws from being the same ticket.
        a.ticket = static_cast<std::int16_t>(a.ticket % 99 + 1);
        drawTicket(&img, *r.plugin, a);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_DrawTicket)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_EncodeBarcode(benchmark::State& state) {
    PlgInfo info{};
    info.MaxRoute = 999;
    info.BarcodeRouteMode = 0;
    info.StopRangeLow = 1;
    info.StopRangeHigh = 99;
    auto symbology = state.range(0) == 0 ? barcode::Symbology::Nw7 : barcode::Symbology::Itf;
    int stop = 1;
    for (auto _ : state) {
        auto digits = barcode::ticketDigits(info, barcode::Part::All, 1, 123, stop);
        auto s = barcode::makeSymbol(symbology, true, 'A', 'B', *digits);
        benchmark::DoNotOptimize(s);
        // Wraps from 99 to 1, so the stop stays within StopRangeLow and StopRangeHigh as set
        // above.
        stop = stop % 99 + 1;
    }
}
BENCHMARK(BM_EncodeBarcode)->Arg(0)->Arg(1);

// The console's call at a stop: through the loader into the library, which
// reads the file, checks it and draws.
void BM_DrawSeirikenCall(benchmark::State& state) {
    const std::string path = samplePath(kSamples[state.range(0)]);
    QImage img(160, 240, QImage::Format_RGB32);
    auto hdc = platform::handles::forDevice(&img);
    std::string stop = kArgs.stopName;
    std::int16_t ticket = 1;
    for (auto _ : state) {
        companion::Kv4_DrawSeiriken(path, hdc, stop, kArgs.date, kArgs.time, kArgs.route, ticket, ticket, 0);
        ticket = static_cast<std::int16_t>(ticket % 99 + 1);
        benchmark::DoNotOptimize(img.constBits());
    }
    // The handle was made for img, so it is released while img still exists.
    platform::handles::releaseDevice(hdc);
}
BENCHMARK(BM_DrawSeirikenCall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt takes its own options out of argc first and the benchmark library then takes its own;
    // whatever remains is reported and ends the program with 1.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
