// The sound player: the exact commands it sends for each kind of file and
// channel, and, through the real multimedia layer, that the channels open and
// close.
#include "media/SndAPI.h"
#include "platform/AppPaths.h"
#include "platform/Cp932.h"
#include "platform/Mci.h"
#include "tests/platform/MciTestFiles.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <filesystem>

using media::mdlSndAPI::CloseSoundChannels;
using media::mdlSndAPI::PlaySoundFile;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Commands = std::vector<std::string>;

namespace {

// Replaces the command sender with one that records, so these tests see the exact text and order
// of the commands without any sound device. The scoped executable path makes the alias prefix
// predictable: "Zuv4" and channel "S1" give "Zuv4S1".
class SndApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One folder serves the whole suite. SndApiWithMci inherits this function, so it runs
        // again for that suite with a folder of its own.
        dir_ = testsupport::makeTempDir();
        // Each file holds the same 100 ms tone whatever its ending, so the type in an open command
        // can only come from the name.
        for (const char* name :
             {"a.wav", "b.WAV", "c.Wav", "d.mp3", "e.mid", "f.wave", "g.txt", "h.mid ", "チャイム.wav"})
            testsupport::writeFile(dir_ + "/" + name, mcitest::toneWav(100, 440, 0.3));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void SetUp() override {
        exe_.emplace("/opt/bus/Zuv4");
        sender_.emplace([this](const std::string& command) {
            sent_.push_back(command);
            // rfind with position 0 is a prefix test. Only open commands get openResult_; close,
            // stop and play report 0, which is success.
            return command.rfind("open ", 0) == 0 ? openResult_ : 0;
        });
    }
    static std::string path(const std::string& name) { return dir_ + "/" + name; }

    static std::string dir_;
    Commands sent_;
    int openResult_ = 0;
    std::optional<testsupport::ScopedExecutablePath> exe_;
    // Declared after sent_ and openResult_, so it is destroyed before them; its lambda writes to
    // the one and reads the other through this.
    std::optional<testsupport::Scoped<&media::mdlSndAPI::setCommandSender>> sender_;
};
std::string SndApi::dir_;

TEST_F(SndApi, EachKindOfFileOpensWithItsTypeOrNotAtAll) {
    struct Case {
        std::string file, type;  // empty type: the channel is only closed
    } cases[] = {
        {"a.wav", "waveaudio"},
        {"b.WAV", "waveaudio"},
        {"c.Wav", "waveaudio"},
        {"d.mp3", "mpegvideo"},
        {"e.mid", "sequencer"},
        {"f.wave", ""},
        {"g.txt", ""},
        // The last three characters are "id " before the blank is cut.
        {"h.mid ", ""},
    };
    // The last three characters decide, in either case: "b.WAV" is a wave, while "f.wave" ends in
    // "ave" and matches no type. Such a file still costs the channel its old sound, as the close
    // goes out first.
    for (const Case& c : cases) {
        sent_.clear();
        PlaySoundFile(path(c.file), "S1", 0, 0);
        if (c.type.empty()) {
            EXPECT_THAT(sent_, ElementsAre("close Zuv4S1")) << c.file;
        } else {
            EXPECT_THAT(sent_, ElementsAre("close Zuv4S1",
                                           "open \"" + path(c.file) + "\" type " + c.type + " alias Zuv4S1 wait",
                                           "stop Zuv4S1", "play Zuv4S1 from 0"))
                << c.file;
        }
    }
}

// A waited play goes out with "wait" and without a stop before it; the others send stop and then
// play. The pause counts only after a waited play, so the last case asks for 250 ms and gets 0.
TEST_F(SndApi, WaitedPlaysWaitThenPauseAndOthersYieldOnce) {
    struct Case {
        std::int16_t wait, pauseMs;
        Commands plays;
        int sleep;
    } cases[] = {
        {-1, 250, {"play Zuv4S2 from 0 wait"}, 250},
        {1, 0, {"play Zuv4S2 from 0 wait"}, 0},    // any non-zero flag waits
        {-1, -5, {"play Zuv4S2 from 0 wait"}, 0},  // a negative pause is none
        {0, 250, {"stop Zuv4S2", "play Zuv4S2 from 0"}, 0},
    };
    for (const Case& c : cases) {
        sent_.clear();
        testsupport::SleepRecorder sleeps;
        PlaySoundFile(path("a.wav"), "S2", c.wait, c.pauseMs);
        Commands expected = {"close Zuv4S2", "open \"" + path("a.wav") + "\" type waveaudio alias Zuv4S2 wait"};
        expected.insert(expected.end(), c.plays.begin(), c.plays.end());
        EXPECT_THAT(sent_, ElementsAreArray(expected)) << "wait " << c.wait;
        // ElementsAre with one value also demands exactly one sleep, so a sleep of 0 must still be
        // made when there is no pause.
        EXPECT_THAT(sleeps.sleeps(), ElementsAre(c.sleep)) << "wait " << c.wait;
    }
}

TEST_F(SndApi, AnEmptyOrMissingFileSendsNothing) {
    // The folder itself exists but is no file, and is treated like a missing one. Not even the
    // close is sent, unlike for an existing file of an unknown type.
    for (const std::string& file : {std::string(), path("none.wav"), dir_}) PlaySoundFile(file, "S3", -1, 0);
    EXPECT_TRUE(sent_.empty()) << "a sound still playing on the channel goes on";
}

TEST_F(SndApi, AFailedOpenPlaysNothing) {
    // Only the open fails. The close has gone out by then, so the channel ends up empty and no
    // play follows.
    openResult_ = platform::mci::error::kInvalidFile;
    PlaySoundFile(path("e.mid"), "S3", -1, 100);
    EXPECT_THAT(sent_, ElementsAre("close Zuv4S3", "open \"" + path("e.mid") + "\" type sequencer alias Zuv4S3 wait"));
}

TEST_F(SndApi, AliasesComeFromTheExecutableNameAndChannel) {
    // emplace drops the path set in SetUp before it sets this one. The ending ".exe" is cut from
    // the alias, leaving "abc".
    exe_.emplace("/somewhere/abc.exe");
    PlaySoundFile(path("a.wav"), "S4", 0, 0);
    EXPECT_EQ(sent_.at(0), "close abcS4");
    sent_.clear();
    CloseSoundChannels();
    // All four channels are closed by name, though only S4 was used here.
    EXPECT_THAT(sent_, ElementsAre("close abcS1", "close abcS2", "close abcS3", "close abcS4"));
}

TEST_F(SndApi, CommandsAreSentInCodePage932) {
    PlaySoundFile(path("チャイム.wav"), "S1", 0, 0);
    ASSERT_EQ(sent_.size(), 4u);
    const std::string open = "open \"" + path("チャイム.wav") + "\" type waveaudio alias Zuv4S1 wait";
    EXPECT_EQ(sent_[1], platform::cp932::encode(open));
    // The expected bytes are spelled out here, so a fault in encode cannot pass by changing both
    // sides of the comparison above.
    EXPECT_NE(sent_[1].find("\x83\x60\x83\x83\x83\x43\x83\x80.wav"), std::string::npos) << "チャイム in Shift_JIS";
}

// Through the real multimedia layer (the tests' dummy audio driver).
class SndApiWithMci : public SndApi {
protected:
    // Does not call the base SetUp, so no recorder is installed and the commands reach the
    // multimedia layer.
    void SetUp() override { exe_.emplace("/opt/bus/Zuv4"); }
    // Runs before the members are destroyed, so exe_ still gives the aliases under which the
    // channels were opened.
    void TearDown() override { CloseSoundChannels(); }
    // Not a pure query: an open channel accepts the stop and answers 0, but its sound ends. Ask
    // only when the sound is no longer needed.
    static bool isOpen(const std::string& alias) { return platform::mci::sendString("stop " + alias) == 0; }
};

TEST_F(SndApiWithMci, ChannelsStayOpenUntilTheNextSoundOrTheClose) {
    PlaySoundFile(path("a.wav"), "S1", 0, 0);
    PlaySoundFile(path("チャイム.wav"), "S2", 0, 0);
    EXPECT_TRUE(isOpen("Zuv4S1"));
    EXPECT_TRUE(isOpen("Zuv4S2"));
    EXPECT_FALSE(isOpen("Zuv4S3"));
    // A name that is not a sound closes the channel and opens nothing.
    PlaySoundFile(path("f.wave"), "S1", 0, 0);
    EXPECT_FALSE(isOpen("Zuv4S1"));
    CloseSoundChannels();
    EXPECT_FALSE(isOpen("Zuv4S2"));
}

TEST_F(SndApiWithMci, AWaitedSoundReturnsWhenItHasEnded) {
    const auto t0 = std::chrono::steady_clock::now();
    PlaySoundFile(path("a.wav"), "S2", -1, 0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    // Twenty milliseconds of slack below the tone's length; a play that did not wait would return
    // far sooner.
    EXPECT_GE(ms.count(), 80) << "the sound is 100 ms long";
}

}  // namespace

namespace {

long long msSpentOn(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

TEST_F(SndApiWithMci, AnOversizedKeySoundIsRefusedLikeADamagedOneWithoutHoldingTheConsole) {
    // 1 GiB and 2.6 GB of wave, sparse on disk.
    for (const auto& [name, size] : {std::pair{"1gib.wav", 1ull << 30}, std::pair{"2600mb.wav", 2'600'000'000ull}}) {
        testsupport::writeFile(path(name), mcitest::toneWav(100, 440, 0.3));
        // Growing the file leaves the wave's start intact and adds a hole that reads as zeros. The
        // second size is also above 2,147,483,647, the largest signed 32-bit value.
        std::filesystem::resize_file(path(name), size);
        // Fills the channel first, so that finding it closed afterwards proves the refused file
        // closed it.
        PlaySoundFile(path("a.wav"), "S1", 0, 0);
        ASSERT_TRUE(isOpen("Zuv4S1"));
        EXPECT_LT(msSpentOn([&] { PlaySoundFile(path(name), "S1", 0, 0); }), 200) << name;
        // As for a damaged file: the channel was closed, nothing opened.
        EXPECT_FALSE(isOpen("Zuv4S1")) << name;
        std::filesystem::remove(path(name));
    }
}

TEST_F(SndApiWithMci, ALongSoundNotWaitedForReturnsAtOnce) {
    testsupport::writeFile(path("long.mid"), mcitest::organNoteMidi(300'000));
    testsupport::writeFile(path("long.wav"), mcitest::toneWav(290'000, 440, 0.3));
    for (const char* name : {"long.mid", "long.wav"}) {
        // Both files use S1, so the second pass also has to close the long sound still playing
        // from the first.
        EXPECT_LT(msSpentOn([&] { PlaySoundFile(path(name), "S1", 0, 0); }), 100) << name;
        EXPECT_TRUE(isOpen("Zuv4S1")) << name;
    }
}

}  // namespace
