// Sound files (wave, MP3, MIDI) opened the way the sound player opens them:
// any content opens or fails the open with "invalid file", never a crash, a
// hang or a leak. The decoders are SDL_mixer's and FluidSynth's; only the
// command layer is instrumented.
//
// The work per input is bounded: a MIDI file renders in the background
// while it plays and closing it stops that, so MIDI content is also
// rendered directly, for a quarter of a second of sound only.
#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "platform/Audio.h"
#include "platform/Mci.h"
#include "platform/MidiSynth.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The device type by what the content looks like, so that the seeds of
    // each kind reach their own decoder.
    std::string suffix = ".mp3", type = "mpegvideo";
    if (bytes.substr(0, 4) == "RIFF") suffix = ".wav", type = "waveaudio";
    if (bytes.substr(0, 4) == "MThd") suffix = ".mid", type = "sequencer";
    const std::string& path = fuzzfiles::writeScratch(suffix, data, size);

    namespace mci = platform::mci;
    const int open = mci::sendString("open \"" + path + "\" type " + type + " alias fuzzS1 wait");
    if (open == mci::error::kNoOutputDevice || open == mci::error::kNoMidiSynth) {
        std::fprintf(stderr, "no audio device or no SoundFont (%d): nothing can be tested\n", open);
        std::abort();
    }
    FUZZ_CHECK(open == mci::error::kNone || open == mci::error::kInvalidFile);
    if (open == mci::error::kNone) {
        FUZZ_CHECK(mci::sendString("stop fuzzS1") == mci::error::kNone);
        FUZZ_CHECK(mci::sendString("play fuzzS1 from 0") == mci::error::kNone);
        FUZZ_CHECK(mci::sendString("close fuzzS1") == mci::error::kNone);
    }
    FUZZ_CHECK(mci::sendString("close fuzzS1") == mci::error::kInvalidDeviceName);

    namespace midi = platform::midi;
    if (midi::isMidiData(bytes) && platform::audio::ensureOpen()) {
        const midi::Rendered r = midi::render(bytes, platform::audio::outputRate(), 0.25);
        FUZZ_CHECK(r.status != midi::RenderStatus::NoSoundFont);
        FUZZ_CHECK(r.samples.size() <= static_cast<std::size_t>(platform::audio::outputRate()) * 2);
    }
    return 0;
}
