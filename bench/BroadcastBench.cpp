// Loading a route's broadcast file of 500 announcements at a reset: the
// tape's whole load (finding the file, reading, decoding code page 932,
// splitting the fields) and the parsing of the bytes alone. A reset should
// spend far below a millisecond here, as it does on the fare file.
#include "media/BroadcastFile.h"
#include "media/Tape.h"
#include "platform/Cp932.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr int kLines = 500;

// 500 lines as a real route's file holds them: quoted texts with commas and
// ruby readings, link and sound flags.
std::string broadcastBytes() {
    std::string text;
    for (int i = 1; i <= kLines; ++i) {
        text += "\"次は、市立総合医療センター前" + std::to_string(i) +
                "です。お降りの方は、ボタンでお知らせください。東雲《しののめ》通り経由です。\"," +
                std::to_string(i % 5 == 0 ? 0 : 1) + "," + std::to_string(i % 4) + "\r\n";
    }
    return platform::cp932::encode(text);
}

struct RouteFolder {
    std::string dir;
    RouteFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuv4-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl + "/";
        std::ofstream(dir + "500tp.csv", std::ios::binary) << broadcastBytes();
    }
    ~RouteFolder() { std::filesystem::remove_all(dir); }
};

void BM_LoadBroadcastData500(benchmark::State& state) {
    RouteFolder folder;
    media::TapePorts ports;
    ports.createSpeech = [] { return std::unique_ptr<media::SpeechPort>(); };
    media::mdlY_Tape tape(std::move(ports));
    for (auto _ : state) {
        tape.LoadBroadcastData(folder.dir, "500");
        if (tape.GetEntryCount() != kLines) {
            state.SkipWithError("the file did not load");
            break;
        }
    }
}
BENCHMARK(BM_LoadBroadcastData500)->Unit(benchmark::kMicrosecond);

void BM_ParseBroadcastData500(benchmark::State& state) {
    const std::string bytes = broadcastBytes();
    for (auto _ : state) {
        media::BroadcastData d = media::parseBroadcastData(bytes);
        benchmark::DoNotOptimize(d.entries.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseBroadcastData500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
