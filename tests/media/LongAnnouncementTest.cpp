// An announcement far longer than any a route needs, spoken through the tape
// with the system's voice: 送り returns at once, the console's thread stays
// free while it is spoken, and ■ ends it at once.
#include "media/Tape.h"

#include "platform/Audio.h"
#include "platform/Cp932.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double residentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

}  // namespace

TEST(LongAnnouncement, A300000CharacterEntryIsSpokenWithoutHoldingTheConsole) {
    const std::string dir = testsupport::makeTempDir();
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ASSERT_TRUE(platform::audio::ensureOpen());
    std::string text;
    while (text.size() < 900'000) text += "毎度ご乗車ありがとうございます。次は、市役所前です。";
    testsupport::writeFile(dir + "/7tp.csv", platform::cp932::encode("\"" + text + "\",0,0\r\n次は、終点です。,0,0\r\n"));

    media::TapePorts ports;
    ports.osInfo = [] { return std::string("Linux"); };
    media::mdlY_Tape tape(ports);
    tape.InitSpeech();
    ASSERT_TRUE(tape.SpeechAvailable()) << "espeak-ng with its Japanese voice and MeCab";
    tape.LoadBroadcastData(dir + "/", "7");
    ASSERT_EQ(tape.GetEntryCount(), 2);
    ASSERT_GE(tape.GetText(1).size(), 900'000u);

    const double before = residentMb();
    auto start = std::chrono::steady_clock::now();
    tape.cmdTapeNext_Click();
    EXPECT_LT(msSince(start), 500) << "送り returns once the speech has started";
    EXPECT_EQ(tape.GetCurrentEntry(), 1);

    double longestGap = 0;
    auto last = std::chrono::steady_clock::now();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, msSince(last));
        last = std::chrono::steady_clock::now();
    });
    timer.start(10);
    QTest::qWait(1000);
    timer.stop();
    EXPECT_LT(longestGap, 100) << "the console answers while the entry is spoken";
    EXPECT_LT(residentMb() - before, 100);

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
