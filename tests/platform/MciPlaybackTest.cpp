// What the multimedia commands really put out, on SDL's disk audio driver:
// the mixer writes its output in real time into a file, which the tests read
// back and measure.
#include "platform/Audio.h"
#include "platform/Mci.h"
#include "tests/platform/DiskRecording.h"
#include "tests/platform/MciTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace platform;

namespace {

class MciPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = testsupport::makeTempDir();
        ASSERT_TRUE(audio::ensureOpen()) << "the disk driver opens without a device";
        ASSERT_EQ(audio::outputChannels(), 2);
        testsupport::writeFile(path("a300.wav"), mcitest::toneWav(300, 440, 0.3));
        testsupport::writeFile(path("b300.wav"), mcitest::toneWav(300, 660, 0.3));
        testsupport::writeFile(path("long.wav"), mcitest::toneWav(700, 440, 0.3));
        testsupport::writeFile(path("high150.wav"), mcitest::toneWav(150, 1320, 0.3));
        testsupport::writeFile(path("note.mid"), mcitest::organNoteMidi(300));
        ASSERT_TRUE(mcitest::encodeMp3(path("a300.wav"), path("a300.mp3"))) << "lame is needed for MP3";
        // The driver starts writing when the mixer opens; let it settle.
        sleepRealMs(200);
    }
    static void TearDownTestSuite() {
        mci::sendString("close all");
        audio::shutdown();
        std::filesystem::remove_all(dir_);
        std::filesystem::remove_all(std::filesystem::path(kDiskFile).parent_path());
    }
    void TearDown() override { mci::sendString("close all"); }

    static std::string path(const std::string& name) { return dir_ + "/" + name; }
    static int open(const std::string& file, const std::string& type, const std::string& alias) {
        return mci::sendString("open \"" + path(file) + "\" type " + type + " alias " + alias + " wait");
    }
    static std::string dir_;
};
std::string MciPlayback::dir_;

long long msSpentOn(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// A file played with a wait, and how long it must sound.
struct WaitedSound {
    std::string file, type;
    int minMs, maxMs;
};

TEST_F(MciPlayback, WaitedSoundsOfEachKindSoundForAboutTheirLength) {
    const WaitedSound cases[] = {
        {"a300.wav", "waveaudio", 280, 320},
        {"a300.mp3", "mpegvideo", 260, 340},
        // The organ note, with the short ring of its release.
        {"note.mid", "sequencer", 280, 700},
    };
    for (const WaitedSound& c : cases) {
        ASSERT_EQ(open(c.file, c.type, "s"), 0) << c.file;
        Recording rec;
        const long long waited = msSpentOn([] { EXPECT_EQ(mci::sendString("play s from 0 wait"), 0); });
        rec.finish();
        EXPECT_GE(rec.soundingMs(), c.minMs) << c.file;
        EXPECT_LE(rec.soundingMs(), c.maxMs) << c.file;
        EXPECT_GE(waited, c.minMs - 60) << c.file << ": the waited play returns after the sound";
        EXPECT_GT(rec.peak(), 0.05) << c.file;
        mci::sendString("close s");
    }
}

TEST_F(MciPlayback, ALongMidiFileSoundsAtOnceWhileTheRestIsStillBeingMade) {
    // Five minutes of an organ note.
    testsupport::writeFile(path("long.mid"), mcitest::organNoteMidi(300'000));
    ASSERT_EQ(open("note.mid", "sequencer", "warm"), 0);  // the synthesizer, made once per run
    ASSERT_EQ(mci::sendString("play warm from 0 wait"), 0);
    Recording rec;
    ASSERT_EQ(open("long.mid", "sequencer", "m"), 0);
    ASSERT_EQ(mci::sendString("play m from 0"), 0);
    sleepRealMs(600);
    ASSERT_EQ(mci::sendString("close m"), 0);
    rec.finish();
    EXPECT_GE(rec.firstSoundMs(), 0);
    EXPECT_LT(rec.firstSoundMs(), 150) << "the sound starts as soon as it is played";
    EXPECT_GE(rec.soundingMs(), 400) << "and goes on as it is made";
    EXPECT_LE(rec.soundingMs(), 800) << "until it is closed";
}

TEST_F(MciPlayback, LongWaveAndMp3FilesSoundAtOnceAndWithoutAGap) {
    // Nearly five minutes of wave at a rate the mixer converts, and an MP3
    // far longer than the part of it decoded when it is opened.
    testsupport::writeFile(path("long.wav"), mcitest::toneWav(290'000, 440, 0.3));
    testsupport::writeFile(path("20s.wav"), mcitest::toneWav(20'000, 440, 0.3, 44100));
    ASSERT_TRUE(mcitest::encodeMp3(path("20s.wav"), path("long.mp3"), 320));
    for (const std::string file : {"long.wav", "long.mp3"}) {
        Recording rec;
        const long long took = msSpentOn([&] {
            ASSERT_EQ(open(file, file.ends_with("wav") ? "waveaudio" : "mpegvideo", "l"), 0) << file;
            ASSERT_EQ(mci::sendString("play l from 0"), 0) << file;
        });
        EXPECT_LT(took, 100) << file;
        sleepRealMs(2500);
        ASSERT_EQ(mci::sendString("close l"), 0);
        rec.finish();
        EXPECT_GE(rec.firstSoundMs(), 0) << file;
        EXPECT_LT(rec.firstSoundMs(), 150) << file;
        EXPECT_GE(rec.soundingMs(), 2300) << file;
        EXPECT_LT(rec.longestGapMs(), 30) << file << ": where the part decoded first ends, the rest goes on";
    }
}

TEST_F(MciPlayback, SoundsOnTwoAliasesOverlap) {
    ASSERT_EQ(open("a300.wav", "waveaudio", "one"), 0);
    ASSERT_EQ(open("b300.wav", "waveaudio", "two"), 0);
    Recording alone;
    mci::sendString("play one from 0 wait");
    alone.finish();

    Recording both;
    ASSERT_EQ(mci::sendString("play one from 0"), 0);
    sleepRealMs(100);
    ASSERT_EQ(mci::sendString("play two from 0 wait"), 0);
    both.finish();
    // Played one after the other they would sound 600 ms; overlapping, the
    // second starts while the first still plays, and together they are louder.
    EXPECT_GE(both.soundingMs(), 350);
    EXPECT_LE(both.soundingMs(), 520);
    EXPECT_GT(both.peak(), alone.peak() * 1.4);
}

TEST_F(MciPlayback, ANewSoundOnAnAliasCutsTheOldOne) {
    ASSERT_EQ(open("long.wav", "waveaudio", "s"), 0);
    Recording rec;
    ASSERT_EQ(mci::sendString("play s from 0"), 0);
    sleepRealMs(100);
    // What the sound player does for the next sound on the same channel.
    ASSERT_EQ(mci::sendString("close s"), 0);
    ASSERT_EQ(open("high150.wav", "waveaudio", "s"), 0);
    ASSERT_EQ(mci::sendString("play s from 0 wait"), 0);
    rec.finish();
    // 100 ms of the long tone and the short one, not the long one's 700 ms.
    EXPECT_GE(rec.soundingMs(), 200);
    EXPECT_LE(rec.soundingMs(), 400);
    // And the sound ends in the new tone's pitch.
    EXPECT_NEAR(rec.hzOfLast(60), 1320, 60);
}

TEST_F(MciPlayback, StopAndCloseEndTheSound) {
    for (const std::string command : {"stop s", "close s"}) {
        ASSERT_EQ(open("long.wav", "waveaudio", "s"), 0);
        Recording rec;
        ASSERT_EQ(mci::sendString("play s from 0"), 0);
        sleepRealMs(120);
        ASSERT_EQ(mci::sendString(command), 0);
        rec.finish();
        EXPECT_GE(rec.soundingMs(), 60) << command;
        EXPECT_LE(rec.soundingMs(), 300) << command << " leaves the 700 ms tone cut short";
        mci::sendString("close s");
    }
}

TEST_F(MciPlayback, TheOutputRestsWhileSilentAndSoundsAfterARestPlayWhole) {
    // Each sound plays longer than the output stays open after the last one.
    const auto before = audio::setRestAfter(std::chrono::milliseconds(150));
    testsupport::writeFile(path("b700.wav"), mcitest::toneWav(700, 660, 0.3));
    const WaitedSound cases[] = {
        {"a300.wav", "waveaudio", 285, 315},
        {"b700.wav", "waveaudio", 685, 715},
        {"note.mid", "sequencer", 280, 700},
    };
    for (const WaitedSound& c : cases) {
        ASSERT_EQ(open(c.file, c.type, "s"), 0) << c.file;
        for (int i = 0; i < 100 && !audio::resting(); ++i) sleepRealMs(20);
        ASSERT_TRUE(audio::resting()) << c.file;
        const long long waited = msSpentOn([] { EXPECT_EQ(mci::sendString("play s from 0 wait"), 0); });
        // Opened again by the play, the device wrote its file anew.
        Recording rec{Recording::SinceOpened{}};
        rec.finish();
        EXPECT_GE(rec.firstSoundMs(), 0) << c.file;
        EXPECT_LT(rec.firstSoundMs(), 30) << c.file << ": the sound starts as the output opens";
        EXPECT_GE(rec.soundingMs(), c.minMs) << c.file;
        EXPECT_LE(rec.soundingMs(), c.maxMs) << c.file;
        EXPECT_GE(waited, c.minMs - 60) << c.file << ": the waited play returns after the sound";
        mci::sendString("close s");
    }
    audio::setRestAfter(before);
}

}  // namespace
