// 路線一覧 on a folder of 1,000 routes of 20 stops (names from a pool of
// 3,000, as a real operator's feed converted by hy3 from-gtfs --all, with an
// index.csv of 10,980 lines, most of them patterns not converted, and an
// English stop-name file for every route): what
// opening the list costs when the reading index is kept, and what building
// that index costs (done once, in the background).
#include "app/ui/RouteListDialog.h"
#include "bench/WidgetsBenchMain.h"
#include "app/logic/RouteCatalog.h"
#include "app/logic/RouteIndex.h"
#include "fare/FareFile.h"
#include "platform/JapaneseReading.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kRoutes = 1000, kStops = 20, kNames = 3000, kIndexLines = 10980;

const char* const kParts[] = {"中央",   "本町", "市役所", "県立",   "図書館", "桜ヶ丘", "北部",
                              "営業所", "駅前", "一丁目", "二丁目", "公園",   "病院",   "学校",
                              "団地",   "橋",   "川口",   "新田",   "東",     "西"};

std::string nameOf(int n) {
    return std::string(kParts[n % 20]) + kParts[(n / 20) % 20] + (n >= 400 ? std::to_string(n / 400) : "");
}

struct LargeFolder {
    std::string dir;
    LargeFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuv4-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        std::string index = "number,route_id,first_stop,last_stop,stops\n";
        for (int r = 1; r <= kRoutes; ++r) {
            std::vector<fare::StopRow> rows(kStops);
            for (int s = 0; s < kStops; ++s) {
                rows[static_cast<size_t>(s)].StopName = nameOf((r * 7 + s * 13) % kNames);
                rows[static_cast<size_t>(s)].TicketNumber = static_cast<std::int16_t>(s + 1);
            }
            const fare::EncodeResult bytes = fare::encodeFareFile(rows);
            std::ofstream(dir + "/" + std::to_string(r) + ".hy3", std::ios::binary) << bytes.bytes;
            // Every route has its English stop names, searched too.
            std::ofstream english(dir + "/" + std::to_string(r) + "en.csv", std::ios::binary);
            for (int s = 1; s <= kStops; ++s) english << s << ",Stop " << (r * 7 + s * 13) % kNames << " Mae\n";
        }
        for (int r = 1; r <= kIndexLines; ++r)
            index += std::to_string(r) + ",R" + std::to_string(r) + "," + nameOf(r % kNames) + "," +
                     nameOf((r * 3) % kNames) + "," + std::to_string(kStops) + "\n";
        std::ofstream(dir + "/index.csv", std::ios::binary) << index;
    }
    ~LargeFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

LargeFolder& folder() {
    static LargeFolder f;
    return f;
}

app::ReadingOf readings() {
    static std::shared_ptr<platform::reading::JapaneseReader> reader = platform::reading::JapaneseReader::open();
    if (!reader) return {};
    return [r = reader](std::string_view name) { return r->pronunciation(name); };
}

// Building the index: every fare file read and every name's reading asked.
void BM_RouteIndexBuild(benchmark::State& state) {
    const app::ReadingOf reading = readings();
    for (auto _ : state) {
        app::RouteFilter filter(app::loadRouteCatalog(folder().dir), reading);
        benchmark::DoNotOptimize(filter.routes().size());
    }
    state.SetLabel(reading ? "with readings" : "without a reading dictionary");
}
BENCHMARK(BM_RouteIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

// Opening the list with the index kept: is it still the folder's, then
// the first filter.
void BM_RouteIndexReuse(benchmark::State& state) {
    app::RouteIndex index;
    index.build(folder().dir, readings());
    index.wait();
    for (auto _ : state) {
        auto filter = index.current(folder().dir);
        if (!filter) state.SkipWithError("the kept index was not used");
        benchmark::DoNotOptimize(filter->matching("2").size());
    }
}
BENCHMARK(BM_RouteIndexReuse)->Unit(benchmark::kMillisecond);

// Opening the list as F2 does with the index kept: the look at the folder,
// the window with its 1,000 lines shown, and the first digit typed.
void BM_RouteListOpen(benchmark::State& state) {
    app::RouteIndex index;
    index.build(folder().dir, readings());
    index.wait();
    for (auto _ : state) {
        app::RouteListDialog dialog(index.current(folder().dir));
        dialog.show();
        QCoreApplication::processEvents();
        dialog.filterBox()->insert("2");
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog.shownCount());
    }
}
BENCHMARK(BM_RouteListOpen)->Unit(benchmark::kMillisecond);

}  // namespace

ZUV_WIDGETS_BENCHMARK_MAIN()
