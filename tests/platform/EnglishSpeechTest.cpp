// The English announcement after the Japanese one, as the mixer puts it out
// (SDL's disk driver), and what the English voice is given.
#include "platform/Speech.h"

#include "tests/platform/DiskRecording.h"
#include "tests/platform/SoundLevel.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Speech;
using platform::speech::VoiceSettings;

namespace {

using soundlevel::rms;

// The mixer is opened once for the suite, because opening the device again would start its output
// file anew. Each test gets its own Speech.
class EnglishSpeech : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        configDir_ = testsupport::makeTempDir();
        // Set before the first Speech is created, so that anything looking for user configuration
        // finds an empty folder.
        setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
        ASSERT_TRUE(audio::ensureOpen()) << "the disk driver opens without a device";
        sleepRealMs(200);  // the driver starts writing when the mixer opens
    }
    static void TearDownTestSuite() {
        // The mixer is shut down before its output file and the folder around it are removed.
        audio::shutdown();
        std::filesystem::remove_all(configDir_);
        std::filesystem::remove_all(std::filesystem::path(kDiskFile).parent_path());
    }
    void SetUp() override {
        speech_ = Speech::create();
        // A fatal failure in SetUp keeps the test body from running, so the tests use speech_
        // without checking it.
        ASSERT_TRUE(speech_) << "espeak-ng with its Japanese and English voices, and MeCab";
    }
    static std::string configDir_;
    std::unique_ptr<Speech> speech_;
};
std::string EnglishSpeech::configDir_;

}  // namespace

TEST_F(EnglishSpeech, TheEnglishAnnouncementFollowsTheJapaneseOneAfterAPause) {
    std::vector<std::int16_t> japanese, english;
    // Each announcement is rendered alone first, to give the lengths that the joined sound is
    // measured against.
    ASSERT_TRUE(speech_->render("次は、市役所前です。", speech_->settings(), japanese));
    ASSERT_TRUE(speech_->renderEnglish("The next stop is Shiyakusho-mae.", speech_->settings(), english));
    const double rate = speech_->sampleRate();
    const double englishSeconds = double(english.size()) / rate;
    EXPECT_GT(englishSeconds, 1.2);
    EXPECT_LT(englishSeconds, 4.0);
    EXPECT_GT(rms(english), 0.02) << "audible speech, not silence";

    // Constructed before speaking, because it notes the present size of the output file and later
    // reads from there on.
    Recording rec;
    speech_->SpeakWithEnglish("次は、市役所前です。", "The next stop is Shiyakusho-mae.");
    EXPECT_EQ(speech_->State(), 0);
    EXPECT_EQ(speech_->lastPronunciation(), "ツギワ、シヤクショマエデス。");
    // The capitalised place name is passed as phonemes in espeak-ng's double brackets, while the
    // rest stays plain English text.
    EXPECT_EQ(speech_->lastEnglishInput(), "The next stop is [['Si,ja,ku,So]] [['ma,e]].");
    // One sound: the Japanese, a pause of 600 ms, the English.
    const double total = double(speech_->lastSamples().size()) / rate;
    // (espeak-ng's timing varies by some tens of milliseconds after a change
    // of voice.)
    EXPECT_NEAR(total, double(japanese.size() + english.size()) / rate + 0.6, 0.15);
    while (speech_->isSpeaking()) sleepRealMs(50);
    rec.finish();
    std::printf("japanese %.2f s, english %.2f s (rms %.3f); mixer: %d ms sounding, longest gap %d ms, peak %.2f\n",
                double(japanese.size()) / rate, englishSeconds, rms(english), rec.soundingMs(), rec.longestGapMs(),
                rec.peak());
    // The sounding time runs from the first to the last audible frame, so it includes the pause,
    // as total does.
    EXPECT_NEAR(rec.soundingMs(), total * 1000, 400) << "both announcements reached the mixer";
    // The pause is 600 ms long; 50 ms are allowed for its edges.
    EXPECT_GE(rec.longestGapMs(), 550) << "the pause between them";
    EXPECT_GT(rec.peak(), 0.1);
}

TEST_F(EnglishSpeech, StopEndsBothAndAnEmptyEnglishTextLeavesTheJapaneseAlone) {
    speech_->SpeakWithEnglish("毎度ご乗車ありがとうございます。", "Thank you for riding with us.");
    // Fatal, since Stop would prove nothing if no speech were running.
    ASSERT_TRUE(speech_->isSpeaking());
    speech_->Stop();
    EXPECT_FALSE(speech_->isSpeaking());

    std::vector<std::int16_t> japanese;
    ASSERT_TRUE(speech_->render("次は、終点です。", speech_->settings(), japanese));
    speech_->SpeakWithEnglish("次は、終点です。", "");
    // The counts become double before the subtraction, because an unsigned difference would wrap
    // if the spoken sound were the shorter one. A pause added by mistake would show as about 0.6
    // s, well above the limit.
    const double extra = (double(speech_->lastSamples().size()) - double(japanese.size())) / speech_->sampleRate();
    EXPECT_LT(std::abs(extra), 0.15) << "no pause and nothing after it without English";
    speech_->Stop();
}

TEST_F(EnglishSpeech, ARomanisedNameIsNotSaidByEnglishSpelling) {
    // The same letters as an English word and as a name: the English voice
    // says them otherwise.
    std::vector<std::int16_t> asName, asEnglish;
    std::string input;
    ASSERT_TRUE(speech_->renderEnglish("Next, Honmachi 3-chome.", speech_->settings(), asName, &input));
    // The number before chome is turned into its Japanese reading too, so 3 becomes san.
    EXPECT_EQ(input, "Next, [['hon,ma,tSi]] [['san,tSo,me]].");
    ASSERT_TRUE(speech_->renderEnglish("Next, honmachi.", speech_->settings(), asEnglish, &input));
    EXPECT_EQ(input, "Next, honmachi.") << "a word without a capital is English";
    // Rendered again without the chome part, so that the two sounds compared below differ only in
    // the capital letter.
    ASSERT_TRUE(speech_->renderEnglish("Next, Honmachi.", speech_->settings(), asName, &input));
    EXPECT_EQ(input, "Next, [['hon,ma,tSi]].");
    EXPECT_NE(asName, asEnglish);
    EXPECT_GT(rms(asName), 0.02);
    // Back to the full sentence, as the variant below must be compared with the same words.
    ASSERT_TRUE(speech_->renderEnglish("Next, Honmachi 3-chome.", speech_->settings(), asName));
    // The voice's variant carries over to English.
    std::vector<std::int16_t> variant;
    // The part after the plus sign names an espeak-ng voice variant. The base voice here is
    // Japanese, yet the variant must change the English sound.
    ASSERT_TRUE(speech_->renderEnglish("Next, Honmachi 3-chome.", VoiceSettings{.voice = "ja+f3"}, variant));
    EXPECT_NE(variant, asName);
    EXPECT_GT(rms(variant), 0.02);
}
