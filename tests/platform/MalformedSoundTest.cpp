// Damaged sound files opened the way the sound player opens them: each one
// fails the open with "invalid file", gives back everything the mixer
// allocated for it and leaves its alias free for the next sound.
#include "platform/Audio.h"
#include "platform/Mci.h"
#include "platform/MidiSynth.h"
#include "tests/platform/MciTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace mci = platform::mci;

namespace {

// SDL's count of its own allocations not yet freed, looked up in the SDL
// library the platform layer has loaded.
int sdlAllocations() {
    using Count = int (*)();
    static auto count = reinterpret_cast<Count>(::dlsym(RTLD_DEFAULT, "SDL_GetNumAllocations"));
    return count ? count() : -1;
}

}  // namespace

TEST(MalformedSound, EveryDamagedFileFailsTheOpenAndLeavesNothingBehind) {
    const std::string dir = testsupport::makeTempDir();
    const std::string tone = mcitest::toneWav(50, 440, 0.3);
    testsupport::writeFile(dir + "/good.wav", tone);
    // Warm the mixer up, so that its one-time allocations are not counted.
    ASSERT_EQ(mci::sendString("open \"" + dir + "/good.wav\" type waveaudio alias fS1 wait"), 0);
    ASSERT_EQ(mci::sendString("close fS1"), 0);
    ASSERT_GE(sdlAllocations(), 0) << "SDL_GetNumAllocations is not there";

    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
    } cases[] = {
        // Found by the sound-file fuzzer: the mixer left its source open.
        {"fuzz-rwops.mp3",
         std::string("Mz\x06"
                     "d\0\0\0\0\0\xff",
                     10),
         "mpegvideo"},
        // Found by the sound-file fuzzer: the mixer's ID3 reader read far
        // beyond its buffer on this tag.
        {"fuzz-id3.mp3",
         testsupport::readFile(testsupport::sourceDir() + "/fuzz/corpus/sound_file/id3-frame-overrun.mp3"),
         "mpegvideo"},
        // Found by the sound-file fuzzer: wave data without its RIFF
        // header, whose data size the mixer reserved (4 GiB).
        {"fuzz-wave-without-riff.mp3",
         testsupport::readFile(testsupport::sourceDir() + "/fuzz/corpus/sound_file/wave-without-riff.mp3"),
         "mpegvideo"},
        {"fuzz-id3-ape.mp3",
         testsupport::readFile(testsupport::sourceDir() + "/fuzz/corpus/sound_file/id3-ape-overrun.mp3"), "mpegvideo"},
        {"text.mp3", "no sound in here\r\n", "mpegvideo"},
        {"empty.mp3", "", "mpegvideo"},
        {"cut.wav", tone.substr(0, 40), "waveaudio"},
        {"text.wav", "RIFF....WAVEnothing", "waveaudio"},
        {"header-only.mid", std::string("MThd\0\0\0\x06\0\x01\0\x05\x01\xe0", 14), "sequencer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        testsupport::writeFile(path, c.bytes);
        // The closed sound's background work ends on its own, right away.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int before = sdlAllocations();
        EXPECT_EQ(mci::sendString("open \"" + path + "\" type " + c.type + " alias fS1 wait"),
                  mci::error::kInvalidFile);
        EXPECT_EQ(sdlAllocations(), before);
        // The alias was never taken.
        EXPECT_EQ(mci::sendString("close fS1"), mci::error::kInvalidDeviceName);
        EXPECT_EQ(mci::sendString("open \"" + dir + "/good.wav\" type waveaudio alias fS1 wait"), 0);
        EXPECT_EQ(mci::sendString("close fS1"), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(MalformedSound, MidiChunksThatRunOutOfTheFileNeverReachTheSynthesizer) {
    // Found by the sound-file fuzzer: a chunk of size 0xFFFFFFFC sent
    // FluidSynth's reader back and forth for ever.
    const std::string negative(
        "MThd\0\0\0\x06\0\0\0\x01MTh\0\0\0\0\0\0\0\0\0\0\0\xff\xff\xff\xfc\0\0"
        "\0\0d\0\0\0\x06\0\0\0\x01\0\0",
        45);
    const std::string note = mcitest::organNoteMidi(100);
    const std::string cases[] = {negative, note + "XXXX\xff\xff\xff\xfc", note + "MTrk\0\0\x10\0\0\x90",
                                 note.substr(0, note.size() - 3)};
    ASSERT_TRUE(platform::audio::ensureOpen());
    const std::string dir = testsupport::makeTempDir();
    for (const std::string& bytes : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(platform::midi::render(bytes, 44100, 1).status, platform::midi::RenderStatus::BadData);
        testsupport::writeFile(dir + "/bad.mid", bytes);
        EXPECT_EQ(mci::sendString("open \"" + dir + "/bad.mid\" type sequencer alias m wait"),
                  mci::error::kInvalidFile);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    }
    EXPECT_EQ(platform::midi::render(note, 44100, 1).status, platform::midi::RenderStatus::Ok);
    std::filesystem::remove_all(dir);
}
