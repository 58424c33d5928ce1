// An announcement far longer than any a route needs, spoken through the tape
// with the system's voice: 送り returns at once, the console's thread stays
// free while it is spoken, and ■ ends it at once.
#include "media/Tape.h"

#include "platform/Audio.h"
#include "platform/Cp932.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

TEST(LongAnnouncement, A300000CharacterEntryIsSpokenWithoutHoldingTheConsole) {
    const std::string dir = testsupport::makeTempDir();
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ASSERT_TRUE(platform::audio::ensureOpen());
    std::string text;
    while (text.size() < 900'000) text += "毎度ご乗車ありがとうございます。次は、市役所前です。";
    testsupport::writeFile(dir + "/7tp.csv",
                           platform::cp932::encode("\"" + text + "\",0,0\r\n次は、終点です。,0,0\r\n"));

    media::TapePorts ports;
    media::mdlY_Tape tape(ports);
    tape.InitSpeech();
    ASSERT_TRUE(tape.SpeechAvailable()) << "espeak-ng with its Japanese voice and MeCab";
    tape.LoadBroadcastData(dir + "/", "7");
    ASSERT_EQ(tape.GetEntryCount(), 2);
    ASSERT_GE(tape.GetText(1).size(), 900'000u);

    const double before = testsupport::residentMb();
    auto start = std::chrono::steady_clock::now();
    tape.cmdTapeNext_Click();
    EXPECT_LT(msSince(start), 500) << "送り returns once the speech has started";
    EXPECT_EQ(tape.GetCurrentEntry(), 1);

    const double longestGap = testsupport::longestEventGapMs(1000);
    EXPECT_LT(longestGap, 100) << "the console answers while the entry is spoken";
    EXPECT_LT(testsupport::residentMb() - before, 100);

    // The next entry cuts the long one at once.
    start = std::chrono::steady_clock::now();
    tape.cmdTapeNext_Click();
    EXPECT_LT(msSince(start), 500);
    EXPECT_EQ(tape.GetCurrentEntry(), 2);
    start = std::chrono::steady_clock::now();
    tape.cmdTapeStop_Click();
    EXPECT_LT(msSince(start), 300);
    tape.ReleaseSpeech();
    std::filesystem::remove_all(dir);
}
