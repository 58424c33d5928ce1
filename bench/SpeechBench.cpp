// How long a press of 送り takes until the announcement's speech is on the
// mixer (target: well under 300 ms), and what the parts cost.
#include "media/Tape.h"
#include "platform/Audio.h"
#include "platform/Cp932.h"
#include "platform/JapaneseReading.h"
#include "platform/Speech.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

// BM_ReadingOnly reads this same sentence, so its time can be set against the whole path from
// TapeNext to sound.
const char* kTypical = "次は、市役所前です。お降りの方は、お知らせください。";
// Mixes full-width and half-width digits and has kana in 《》 after some kanji, which the short
// sentence lacks.
const char* kLong =
    "毎度ご乗車ありがとうございます。このバスは、市役所前、中央病院経由、駅前行きです。"
    "次は、３丁目です。運賃は220円です。バスが完全に停《と》まってから、席をお立ちください。"
    "お降《お》りの際は、お忘れ物のないよう、ご注意ください。";

// The platform voice behind the tape, kept in view to watch its channel.
class WatchedSpeech : public media::SpeechPort {
public:
    // The pointer is borrowed: the voice must outlive this object. The static in
    // tapeNextToFirstSample keeps it alive.
    explicit WatchedSpeech(platform::Speech* s) : s_(s) {}
    void Speak(const std::string& text) override { s_->Speak(text); }
    void SpeakWithEnglish(const std::string& japanese, const std::string& english) override {
        s_->SpeakWithEnglish(japanese, english);
    }
    void Stop() override { s_->Stop(); }
    std::int32_t State() override { return s_->State(); }
    void ShowAdjustDialog(platform::handles::Handle, const std::string&) override {}

private:
    platform::Speech* s_;
};

// Makes a new folder holding one broadcast file and returns its path. The 1 in the file name
// matches the "1" given to LoadBroadcastData. The text becomes one quoted CSV field, so it must
// not contain a double quote.
std::string writeRoute(const std::string& text) {
    char tmpl[] = "/tmp/zuv4-bench-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    std::ofstream(std::string(tmpl) + "/1tp.csv", std::ios::binary)
        << platform::cp932::encode("\"" + text + "\",0,0\r\n");
    return tmpl;
}

// 20,000 characters: hours of speech.
const std::string kHuge = [] {
    // size() counts UTF-8 bytes, three for each of these characters. The sentence pair is 78
    // bytes, so the loop stops after 770 copies: 60,060 bytes or 20,020 characters.
    std::string t;
    while (t.size() < 60'000) t += "毎度ご乗車ありがとうございます。次は、市役所前です。";
    return t;
}();

// Times the span from TapeNext until the mixer reports the voice's channel as playing. The factory
// below leaves the raw voice in a local variable, because the tape itself sees only the SpeechPort
// wrapper.
void tapeNextToFirstSample(benchmark::State& state, const std::string& text) {
    platform::Speech* voice = nullptr;
    media::TapePorts ports;
    ports.createSpeech = [&voice]() -> std::unique_ptr<media::SpeechPort> {
        // Created once for the whole process, since the library may call a benchmark function
        // several times. A failed creation is kept as well and is not tried again.
        static std::unique_ptr<platform::Speech> kept = platform::Speech::create();
        if (!kept) return nullptr;
        voice = kept.get();
        return std::make_unique<WatchedSpeech>(voice);
    };
    media::mdlY_Tape tape(ports);
    tape.InitSpeech();
    // voice is set only when the factory succeeds, so this test has to come before the loop that
    // dereferences it.
    if (!tape.SpeechAvailable() || !platform::audio::ensureOpen()) {
        state.SkipWithError("no speech engine or no mixer");
        return;
    }
    const std::string folder = writeRoute(text);
    double seconds = 0;
    for (auto _ : state) {
        tape.LoadBroadcastData(folder, "1");  // back to before the first entry
        auto start = std::chrono::steady_clock::now();
        tape.TapeNext();
        // Polls without sleeping, as a sleep would add its own length to the result. The
        // two-second limit keeps a silent run from hanging.
        while (!platform::audio::isPlaying(voice->channel())) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) {
                state.SkipWithError("speech did not start");
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Samples divided by rate give seconds: 44,100 samples at 22,050 Hz would be 2.0. Each
        // iteration overwrites the figure, so the counter shows the last one.
        seconds = double(voice->lastSamples().size()) / voice->sampleRate();
        // Without this the next iteration could find the channel still playing and measure almost
        // nothing.
        voice->Stop();
    }
    state.counters["speech_s"] = seconds;
}

void BM_TapeNextToFirstSample(benchmark::State& state) { tapeNextToFirstSample(state, kTypical); }
// Manual time counts only what SetIterationTime is given, which leaves out loading the broadcast
// file and stopping the voice.
BENCHMARK(BM_TapeNextToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TapeNextToFirstSampleLong(benchmark::State& state) { tapeNextToFirstSample(state, kLong); }
BENCHMARK(BM_TapeNextToFirstSampleLong)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TapeNextToFirstSampleHuge(benchmark::State& state) { tapeNextToFirstSample(state, kHuge); }
BENCHMARK(BM_TapeNextToFirstSampleHuge)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reader is opened before the loop, so loading the dictionary is not part of the time.
void BM_ReadingOnly(benchmark::State& state) {
    auto reader = platform::reading::JapaneseReader::open();
    if (!reader) {
        state.SkipWithError("no MeCab dictionary");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(reader->pronunciation(kTypical));
}
BENCHMARK(BM_ReadingOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Measure without sounding through the speakers unless asked to.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
