#include "platform/Speech.h"

#include "platform/Audio.h"
#include "platform/Handles.h"
#include "tests/support/Seams.h"
#include "tests/platform/SpeechVoice.h"
#include "tests/support/TestSupport.h"
#include "tests/platform/SoundLevel.h"
#include "tests/platform/UnseenStopNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using platform::Speech;
using platform::speech::VoiceSettings;

namespace {

using soundlevel::rms;

}  // namespace

TEST_F(SpeechVoice, SpeaksTheMeCabReadingAndReturnsWhileSpeechGoesOn) {
    ASSERT_TRUE(platform::audio::ensureOpen());
    auto start = std::chrono::steady_clock::now();
    speech_->Speak("次は、市役所前です。");
    double tookMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    const std::string& said = speech_->lastPronunciation();
    EXPECT_NE(said.find("ツギワ"), std::string::npos) << said;
    EXPECT_NE(said.find("シヤクショマエ"), std::string::npos) << said;
    EXPECT_EQ(speech_->State(), 0);

    const auto& pcm = speech_->lastSamples();
    double seconds = double(pcm.size()) / speech_->sampleRate();
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 4.0);
    // The level is a fraction of full scale, so 0.02 is about 655 out of 32768.
    EXPECT_GT(rms(pcm), 0.02) << "audible speech, not silence";
    EXPECT_TRUE(speech_->isSpeaking());
    // The bound grows with the speech: for two seconds of sound, Speak has to be back within one.
    EXPECT_LT(tookMs, seconds * 1000 / 2) << "Speak must not wait for the speech";
}

TEST_F(SpeechVoice, StopEndsTheSpeechAndANewTextCutsTheOld) {
    speech_->Speak("毎度ご乗車ありがとうございます。このバスは駅前行きです。");
    // Without this, the check after Stop would also pass for a voice that never started.
    ASSERT_TRUE(speech_->isSpeaking());
    speech_->Stop();
    EXPECT_FALSE(speech_->isSpeaking());

    speech_->Speak("毎度ご乗車ありがとうございます。");
    speech_->Speak("次は、終点です。");
    EXPECT_TRUE(speech_->isSpeaking());
    // Only the second text is left, so a new call replaces the old speech and does not queue
    // behind it.
    EXPECT_EQ(speech_->lastPronunciation(), "ツギワ、シューテンデス。");
}

TEST_F(SpeechVoice, LettersAndCountersReachTheEngineAsJapanese) {
    // What the engine is given: no Latin letter that would switch it to its
    // English voice, and the counter's sound change.
    speech_->Speak("次は、ＪＲ駅前、青葉台1丁目です。");
    EXPECT_EQ(speech_->lastPronunciation(), "ツギワ、ジェイアールエキマエ、アオバダイ イッチョーメデス。");
    EXPECT_EQ(speech_->State(), 0);
    EXPECT_GT(rms(speech_->lastSamples()), 0.02);
}

TEST_F(SpeechVoice, EveryStopNameIsHeardInItsAnnouncementInBothLanguages) {
    std::vector<std::int16_t> frame, pcm;
    ASSERT_TRUE(speech_->render("次は、です。", {}, frame));
    for (const auto& n : testsupport::kUnseenStopNames) {
        std::string said;
        ASSERT_TRUE(speech_->render(std::string("次は、") + n.name + "です。", {}, pcm, &said)) << n.name;
        // A short name adds a syllable or two, a long one seconds.
        EXPECT_GT(pcm.size(), frame.size() + std::size_t(speech_->sampleRate()) / 8) << n.name << ": " << said;
        ASSERT_TRUE(speech_->renderEnglish(std::string("The next stop is ") + n.romanised + ".", {}, pcm)) << n.name;
        EXPECT_GT(rms(pcm), 0.02) << n.romanised;
    }
}

TEST_F(SpeechVoice, TextWithNothingToSayIsSilentWithoutError) {
    for (const char* text : {"", "「」・〜", "《》"}) {
        speech_->Speak(text);
        EXPECT_FALSE(speech_->isSpeaking()) << text;
        EXPECT_TRUE(speech_->lastSamples().empty()) << text;
        EXPECT_EQ(speech_->State(), 0) << text;
    }
}

TEST_F(SpeechVoice, RateAndVolumeShapeTheSound) {
    std::vector<std::int16_t> slow, fast, quiet, loud;
    const std::string text = "次は、市役所前です。";
    ASSERT_TRUE(speech_->render(text, VoiceSettings{.rate = 100}, slow));
    ASSERT_TRUE(speech_->render(text, VoiceSettings{.rate = 300}, fast));
    // Three times the rate would ideally give a third of the samples. The limit of 0.6 leaves room
    // for pauses and sounds that do not shrink in proportion.
    EXPECT_LT(double(fast.size()), 0.6 * double(slow.size()));
    ASSERT_TRUE(speech_->render(text, VoiceSettings{.volume = 40}, quiet));
    ASSERT_TRUE(speech_->render(text, VoiceSettings{.volume = 160}, loud));
    EXPECT_LT(rms(quiet) * 2, rms(loud));
}

// Resident memory of this process in MB.

double msSince(std::chrono::steady_clock::time_point t) {
    // The steady clock is not moved by changes to the system time, and a double keeps fractions of
    // a millisecond.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

TEST_F(SpeechVoice, ATextOfAnyLengthStartsAtOnceAndLeavesTheWindowsFree) {
    ASSERT_TRUE(platform::audio::ensureOpen());
    // 300,000 characters: hours of speech, gigabytes as one sound.
    std::string text;
    while (text.size() < 900'000) text += "毎度ご乗車ありがとうございます。次は、市役所前です。";
    // Measured after the text is built, so its own 900,000 bytes do not count towards the growth
    // checked below. size() counts bytes, and each of these characters takes three in UTF-8, which
    // gives the 300,000 characters.
    const double before = testsupport::residentMb();
    auto start = std::chrono::steady_clock::now();
    speech_->Speak(text);
    EXPECT_LT(msSince(start), 500) << "Speak returns once the first piece plays";
    EXPECT_TRUE(speech_->isSpeaking());
    EXPECT_EQ(speech_->State(), 0);

    // Meanwhile the user-interface thread answers at once.
    const double longestGap = testsupport::longestEventGapMs(1500);
    EXPECT_LT(longestGap, 100);
    EXPECT_TRUE(speech_->isSpeaking());
    EXPECT_TRUE(speech_->isSynthesising()) << "a few seconds ahead, not the whole text";
    EXPECT_LT(testsupport::residentMb() - before, 100);

    start = std::chrono::steady_clock::now();
    speech_->Stop();
    // Stop has to end the synthesis as well as the sound, although nearly all of the text is still
    // waiting.
    EXPECT_LT(msSince(start), 300);
    EXPECT_FALSE(speech_->isSpeaking());
    EXPECT_FALSE(speech_->isSynthesising());
}

TEST_F(SpeechVoice, TheRestOfALongTextIsSpokenAfterItsFirstPiece) {
    // A short sentence, then a long one without a full stop.
    std::string rest;
    while (rest.size() < 600) rest += "市役所前、中央病院経由、駅前行き";
    // The full stop ends the first piece after eight characters. The high rate keeps that piece
    // short, and with it the sleep below.
    speech_->speakWith("次は、終点です。" + rest, VoiceSettings{.rate = 300});
    EXPECT_EQ(speech_->lastPronunciation(), "ツギワ、シューテンデス。");
    const double firstMs = 1000.0 * double(speech_->lastSamples().size()) / speech_->sampleRate();
    ASSERT_GT(firstMs, 300);
    ASSERT_LT(firstMs, 3000);
    // One second past the end of the first piece, any sound still playing must come from a later
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(firstMs) + 1000));
    EXPECT_TRUE(speech_->isSpeaking()) << "the pieces after the first follow it";
    speech_->Stop();
}

// The limit counts characters, not bytes. With a limit of 9, two sentences of four characters fit
// together as 8, and the third would make 12, so it starts a new piece. With no full stop in reach
// the cut falls after a comma, or else at the limit itself. A word with its reading stays whole
// even when too long: 上石神井《かみしゃくじい》 has 13 characters against a limit of 4.
TEST(SpeechPieces, WholeSentencesUpToTheLimitAndNeverAReadingCut) {
    struct Case {
        std::string text;
        std::size_t max;
        std::vector<std::string> pieces;
    } cases[] = {
        {"次は、市役所前です。", 120, {"次は、市役所前です。"}},
        {"一つ目。二つ目。三つ目。", 9, {"一つ目。二つ目。", "三つ目。"}},
        {"一つ目の文です二つ目", 4, {"一つ目の", "文です二", "つ目"}},
        {"あいう、えおかきくけ", 6, {"あいう、", "えおかきくけ"}},
        {"駅前行きabc", 4, {"駅前行き", "abc"}},
        // Not between a word and its reading, nor inside the reading.
        {"次は上石神井《かみしゃくじい》です", 4, {"次は", "上石神井《かみしゃくじい》", "です"}},
        {"駅の｜お降り《おおり》口", 4, {"駅の", "｜お降り《おおり》", "口"}},
        {"行き先。", 120, {"行き先。"}},
        {"", 120, {}},
    };
    for (const Case& c : cases) {
        const auto got = platform::speech::speechPieces(c.text, c.max);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.pieces) << c.text;
    }
    // An unclosed reading is cut all the same, and nothing is lost.
    std::string open = "《";
    // Makes 51 characters with no closing mark. If the rule about readings held here too, the
    // whole text would be one piece far over the limit of 5.
    for (int i = 0; i < 50; ++i) open += "あ";
    const auto pieces = platform::speech::speechPieces(open, 5);
    EXPECT_GT(pieces.size(), 1u);
    std::string joined;
    for (auto p : pieces) joined += p;
    EXPECT_EQ(joined, open);
}

TEST(SpeechCreation, FailsWithoutTheEngineAndSaysTheWrittenTextWithoutTheDictionary) {
    Speech::Options noDictionary, noEngine;
    noDictionary.dictionaryDir = "/nonexistent/dic";
    noEngine.engineDataPath = "/nonexistent/espeak-ng-data";
    EXPECT_FALSE(Speech::create(noEngine));
    auto written = Speech::create(noDictionary);
    ASSERT_TRUE(written);
    std::vector<std::int16_t> samples;
    std::string said;
    ASSERT_TRUE(written->render("次は東町です", {}, samples, &said));
    EXPECT_EQ(said, "次は東町です");
    EXPECT_FALSE(samples.empty());
    // The voice made before is not harmed by a failed creation.
    auto ok = Speech::create();
    ASSERT_TRUE(ok);
    ok->Speak("次は");
    EXPECT_FALSE(ok->lastSamples().empty());
}
