// Encoding, decoding, saving and loading a settings record with every text
// filled, as a real installation's file would be.
#include "settings/SettingsFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// Builds the same values on every call, so the benchmarks below all work on equal records and
// their times can be compared.
settings::SettingsRecord fullRecord() {
    settings::SettingsRecord r;
    const std::string base = "/home/運転士/カルネード/データ/";
    r.DataFolders.Text2_0 = base + "運賃";
    r.DataFolders.Text2_1 = base + "放送";
    r.PanelOptions.txtSelectPanel_0 = base + "パネル/OFF.bmp";
    r.PanelOptions.txtSelectPanel_1 = base + "パネル/ON1.bmp";
    r.PanelOptions.txtSelectPanel_2 = base + "パネル/ON2.bmp";
    auto& s = r.SoundOptions;
    // The indices run 0, 1, then 3 to 10, ten fields with no 2 among them. Taking their addresses
    // lets one loop fill members that have separate names.
    for (std::string* t :
         {&s.txtSelectSound_0, &s.txtSelectSound_1, &s.txtSelectSound_3, &s.txtSelectSound_4, &s.txtSelectSound_5,
          &s.txtSelectSound_6, &s.txtSelectSound_7, &s.txtSelectSound_8, &s.txtSelectSound_9, &s.txtSelectSound_10})
        *t = base + "サウンド/チャイム.wav";
    r.PreviewOptions.txtSeiriPlgDir = base + "整理券/標準.4SP";
    // Gives each entry its own value: 0 for i = 0, 0x00010203 for i = 1 and 0x00102030 for i = 16,
    // with no byte carrying into the next.
    for (int i = 0; i < 17; ++i) r.CustomColours[i] = 0x00010203 * i;
    // The first value cycles through 0, 1 and 2, so cell 5 gets 2 and cell 6 gets 0 again.
    for (int i = 0; i < 24; ++i) r.CellDigitSettings[i] = {std::int16_t(i % 3), 1, 2};
    return r;
}

// The record is built before the loop, so the time covers encoding and decoding together and
// nothing else.
void EncodeDecode(benchmark::State& state) {
    const settings::SettingsRecord record = fullRecord();
    for (auto _ : state) {
        std::string bytes = settings::encode(record);
        settings::DecodeResult d = settings::decode(bytes);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(EncodeDecode);

void SaveLoad(benchmark::State& state) {
    std::string dir = "/tmp/zuv4-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so dir must be writable and path can be put together
    // only after this call.
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    const std::string path = dir + "/Zuv4.in4";
    const settings::SettingsRecord record = fullRecord();
    for (auto _ : state) {
        settings::SaveResult saved = settings::save(record, path);
        settings::LoadResult loaded = settings::load(path);
        if (!saved.ok || !loaded.ok()) state.SkipWithError("save or load failed");
        benchmark::DoNotOptimize(loaded);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(SaveLoad)->Unit(benchmark::kMicrosecond);

// Each on its own: the load at start-up and the save at exit (which writes
// a temporary file, flushes it to the disk and renames it).
void Load(benchmark::State& state) {
    std::string dir = "/tmp/zuv4-bench-XXXXXX";
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    const std::string path = dir + "/Zuv4.in4";
    // Written once, before the timed loop. An error reported here makes the loop run zero times,
    // and the folder is still removed below.
    if (!settings::save(fullRecord(), path).ok) state.SkipWithError("save failed");
    for (auto _ : state) {
        settings::LoadResult loaded = settings::load(path);
        if (!loaded.ok()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(Load)->Unit(benchmark::kMicrosecond);

// The first iteration finds an empty folder; each later one finds the file saved before it.
void Save(benchmark::State& state) {
    std::string dir = "/tmp/zuv4-bench-XXXXXX";
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    const std::string path = dir + "/Zuv4.in4";
    const settings::SettingsRecord record = fullRecord();
    for (auto _ : state) {
        settings::SaveResult saved = settings::save(record, path);
        if (!saved.ok) state.SkipWithError("save failed");
    }
    std::filesystem::remove_all(dir);
}
// Waiting for the disk takes wall time but hardly any processor time, so real time decides the
// iteration count.
BENCHMARK(Save)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
