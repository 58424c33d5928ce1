// Without an audio device every open fails quietly with its code, and the
// other commands find no device; nothing waits, nothing crashes.
#include "platform/Mci.h"
#include "tests/platform/MciTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace platform;
namespace err = platform::mci::error;

namespace {

// An audio driver that does not exist: the mixer cannot open.
const bool kNoDriver = setenv("SDL_AUDIODRIVER", "no-such-driver", 1) == 0;

TEST(MciWithoutAudioDevice, OpensFailAndNothingPlays) {
    ASSERT_TRUE(kNoDriver);
    const std::string dir = testsupport::makeTempDir();
    testsupport::writeFile(dir + "/tone.wav", mcitest::toneWav(200, 440, 0.3));
    testsupport::writeFile(dir + "/note.mid", mcitest::organNoteMidi(200));
    for (const std::string& open : {"open \"" + dir + "/tone.wav\" type waveaudio alias s wait",
                                    "open \"" + dir + "/note.mid\" type sequencer alias s wait"})
        EXPECT_EQ(mci::sendString(open), err::kNoOutputDevice) << open;
    EXPECT_EQ(mci::sendString("play s from 0 wait"), err::kInvalidDeviceName);
    EXPECT_EQ(mci::sendString("stop s"), err::kInvalidDeviceName);
    EXPECT_EQ(mci::sendString("close s"), err::kInvalidDeviceName);
    // A missing file is still reported as missing.
    EXPECT_EQ(mci::sendString("open \"" + dir + "/none.wav\" type waveaudio alias s"), err::kFileNotFound);
    std::filesystem::remove_all(dir);
}

}  // namespace
