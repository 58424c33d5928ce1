// The tape's English announcement as the mixer puts it out (SDL's disk
// driver): after the Japanese one, only with English on, and only for the
// entries that have an English text.
#include "media/Tape.h"

#include "platform/Cp932.h"
#include "tests/platform/DiskRecording.h"

#include <gtest/gtest.h>

namespace {

class TapeEnglishSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = testsupport::makeTempDir();
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        ASSERT_TRUE(audio::ensureOpen()) << "the disk driver opens without a device";
        sleepRealMs(200);
    }
    static void TearDownTestSuite() {
        audio::shutdown();
        std::filesystem::remove_all(dir_);
        std::filesystem::remove_all(std::filesystem::path(kDiskFile).parent_path());
    }
    void SetUp() override {
        testsupport::writeFile(dir_ + "/5tp.csv",
                               platform::cp932::encode("次は、市役所前です。,0,0\r\n次は、市役所前です。,0,0\r\n"));
        testsupport::writeFile(dir_ + "/5tpen.txt", "The next stop is Shiyakusho-mae.\n");
        media::TapePorts ports;
        ports.english = [this] { return english_; };
        tape_ = std::make_unique<media::mdlY_Tape>(ports);
        tape_->InitSpeech();
        ASSERT_TRUE(tape_->SpeechAvailable()) << "espeak-ng with its voices, and MeCab";
        tape_->LoadBroadcastData(dir_ + "/", "5");
    }
    // What 送り onto entry `entry` puts out.
    Recording announce(int entry) {
        tape_->LoadBroadcastData(dir_ + "/", "5");
        Recording rec;
        for (int i = 0; i < entry; ++i) tape_->cmdTapeNext_Click();
        sleepRealMs(7000);  // both announcements take about four seconds
        rec.finish();
        return rec;
    }
    static std::string dir_;
    bool english_ = false;
    std::unique_ptr<media::mdlY_Tape> tape_;
};
std::string TapeEnglishSound::dir_;

}  // namespace

TEST_F(TapeEnglishSound, EnglishFollowsTheJapaneseOnlyWhenOnAndWhereTheSidecarHasIt) {
    const Recording japanese = announce(1);
    english_ = true;
    const Recording both = announce(1);
    // Entry 2 has no line in the sidecar: Japanese only (entry 1 is cut by it).
    const Recording second = announce(2);
    std::printf("japanese %d ms, longest gap %d ms; with english %d ms, longest gap %d ms, peak %.2f; entry 2 %d ms\n",
                japanese.soundingMs(), japanese.longestGapMs(), both.soundingMs(), both.longestGapMs(), both.peak(),
                second.soundingMs());

    EXPECT_GT(japanese.soundingMs(), 800);
    EXPECT_LT(japanese.longestGapMs(), 550) << "no pause for an English text";
    EXPECT_GT(japanese.peak(), 0.1);
    // The pause of 600 ms and an English sentence of over a second after it.
    EXPECT_GT(both.soundingMs(), japanese.soundingMs() + 1800);
    EXPECT_GE(both.longestGapMs(), 550);
    EXPECT_GT(both.peak(), 0.1);
    EXPECT_NEAR(second.soundingMs(), japanese.soundingMs(), 300);
}
