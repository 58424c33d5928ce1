// Loading a fare file of 301 records (the largest the table takes) with
// names of realistic length; a reset should spend far below a millisecond
// here.
#include "fare/FareFile.h"
#include "fare/FareTable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

// A temporary folder with one full fare file, removed together with the object. dir ends in a
// slash because file names are appended to it as plain text.
struct FullRoute {
    std::string dir;
    FullRoute() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuv4-bench-XXXXXX").string();
        // mkdtemp writes the generated name over the X's in place, so it needs the string's own
        // writable buffer.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl + "/";
        std::vector<fare::StopRow> rows(fare::kRowCount);
        for (int k = 1; k <= fare::kRowCount; ++k) {
            fare::StopRow& r = rows[static_cast<std::size_t>(k - 1)];
            r.StopName = "市立総合医療センター前" + std::to_string(k);
            r.TicketNumber = static_cast<std::int16_t>(k);
            // Cells are indexed from 1, the rows vector from 0. The fare grows by 10 per stop
            // travelled and is 0 from the row's own number on: row 3 gets 190, 180, then zeros.
            for (int j = 1; j <= fare::kCellCount; ++j)
                r.Cells[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(j < k ? 170 + 10 * (k - j) : 0);
        }
        fare::EncodeResult e = fare::encodeFareFile(rows);
        if (!e.ok()) throw std::runtime_error(e.error);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the first load.
        std::ofstream(dir + "301.hy3", std::ios::binary) << e.bytes;
    }
    ~FullRoute() { std::filesystem::remove_all(dir); }
};

void BM_LoadFareFile301(benchmark::State& state) {
    FullRoute route;
    auto table = std::make_unique<fare::FareTable>();
    for (auto _ : state) {
        fare::LoadResult r = fare::LoadFareFile(*table, route.dir, "301", 1);
        if (!r.ok() || r.recordCount != 301) {
            state.SkipWithError(r.message().c_str());
            break;
        }
        benchmark::DoNotOptimize(table->row(301).cell(150));
    }
}
BENCHMARK(BM_LoadFareFile301)->Unit(benchmark::kMicrosecond);

// The same without the file system: decoding the bytes alone.
void BM_ReadFareFileBytes301(benchmark::State& state) {
    FullRoute route;
    std::string bytes;
    // Read once, ahead of the timed loop, so that only the decoding is measured.
    fare::readFareFileBytes(route.dir + "301.hy3", bytes);
    for (auto _ : state) {
        // A new vector in each iteration keeps its allocation within the measured time.
        std::vector<fare::StopRow> records;
        fare::LoadResult r = fare::readFareFile(bytes, records);
        benchmark::DoNotOptimize(r.recordCount);
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_ReadFareFileBytes301)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
