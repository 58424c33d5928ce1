// Damaged sound files opened the way the sound player opens them: each one
// fails the open with "invalid file", gives back everything the mixer
// allocated for it and leaves its alias free for the next sound.
#include "platform/Mci.h"
#include "tests/platform/MciTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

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
        {"fuzz-rwops.mp3", std::string("Mz\x06" "d\0\0\0\0\0\xff", 10), "mpegvideo"},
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
