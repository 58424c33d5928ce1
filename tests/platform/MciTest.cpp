// Multimedia commands and their error codes, on SDL's dummy audio driver
// (a mixer that plays in real time into nothing).
#include "platform/Cp932.h"
#include "platform/Mci.h"
#include "tests/platform/MciTestFiles.h"
#include "tests/support/TestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <filesystem>
#include <fstream>

using namespace platform;
namespace err = platform::mci::error;

namespace {

// Runs command strings against one process-wide table of open devices and checks the returned
// codes and the time each call takes. The sound files are made once for the suite in a shared
// directory, while devices belong to a single test, which opens them under an alias, plays or
// stops them and leaves the rest to TearDown. Most commands pass through send, which encodes them
// to code page 932; sendString is called directly where the raw bytes matter.
class Mci : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = testsupport::makeTempDir();
        testsupport::writeFile(dir_ + "/tone.wav", mcitest::toneWav(200, 440, 0.3));
        testsupport::writeFile(dir_ + "/note.mid", mcitest::organNoteMidi(200));
        testsupport::writeFile(dir_ + "/text.wav", "these are not samples\r\n");
        testsupport::writeFile(dir_ + "/text.mid", "MThd but nothing after it");
        testsupport::writeFile(dir_ + "/チャイム.wav", mcitest::toneWav(100, 880, 0.3));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    // Runs even when a failed ASSERT ends a test early. An alias left open would make a later
    // test's open of the same alias return kDuplicateAlias.
    void TearDown() override { mci::sendString("close all"); }

    static std::string path(const std::string& name) { return dir_ + "/" + name; }
    // A command whose text is ASCII apart from the file name.
    static int send(const std::string& utf8) { return mci::sendString(cp932::encode(utf8)); }

    // Static because SetUpTestSuite fills it before a fixture object exists.
    static std::string dir_;
};
std::string Mci::dir_;

// Runs f on the calling thread and drops the fraction of a millisecond, so 99.9 ms counts as 99
// and still passes a limit of 100. The steady clock keeps changes of the system time out of the
// result.
long long msSpentOn(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

TEST_F(Mci, CommandsThatCannotBeCarriedOutReturnTheirCodes) {
    // Stays open through the whole table: the duplicate open needs a taken alias, and the faulty
    // play and stop commands need a real device so that their code comes from the bad argument.
    // The opens that must fail for other reasons use x, which is checked at the end.
    ASSERT_EQ(send("open \"" + path("tone.wav") + "\" type waveaudio alias dup wait"), 0);
    // Which error wins matters too. No tone.xyz is ever written, yet the untyped open expects
    // kExtensionNotFound, so the extension is judged before the file is looked for. Position 150
    // lies inside the 200 ms tone and is refused all the same.
    struct Case {
        std::string command;
        int code;
    } cases[] = {
        {"", err::kMissingCommandString},
        {"   ", err::kMissingCommandString},
        {"seek dup to start", err::kUnrecognizedCommand},
        {"play", err::kMissingDeviceName},
        {"play nosuch from 0", err::kInvalidDeviceName},
        {"stop nosuch", err::kInvalidDeviceName},
        {"close nosuch", err::kInvalidDeviceName},
        {"open \"" + path("tone.wav") + "\" type waveaudio alias dup", err::kDuplicateAlias},
        {"open \"" + path("missing.wav") + "\" type waveaudio alias x", err::kFileNotFound},
        {"open \"" + path("tone.wav") + " type waveaudio alias x", err::kNoClosingQuote},
        {"open \"" + path("tone.wav") + "\" type waveaudio alias", err::kMissingStringArgument},
        {"open \"" + path("tone.wav") + "\" type cdaudio alias x", err::kInvalidDeviceName},
        {"open \"" + path("tone.wav") + "\" type waveaudio alias x loudly", err::kUnrecognizedKeyword},
        {"open \"" + path("tone.xyz") + "\" alias x", err::kExtensionNotFound},
        // The type must suit the file.
        {"open \"" + path("text.wav") + "\" type waveaudio alias x", err::kInvalidFile},
        {"open \"" + path("text.wav") + "\" type mpegvideo alias x", err::kInvalidFile},
        {"open \"" + path("note.mid") + "\" type waveaudio alias x", err::kInvalidFile},
        {"open \"" + path("tone.wav") + "\" type sequencer alias x", err::kInvalidFile},
        {"open \"" + path("text.mid") + "\" type sequencer alias x", err::kInvalidFile},
        {"play dup from", err::kMissingParameter},
        {"play dup from start", err::kBadInteger},
        {"play dup from 150", err::kUnsupportedFunction},
        {"play dup to 100", err::kUnrecognizedKeyword},
        {"stop dup now", err::kUnrecognizedKeyword},
    };
    for (const Case& c : cases) EXPECT_EQ(send(c.command), c.code) << c.command;
    // None of the failed opens left a device behind.
    EXPECT_EQ(send("close x"), err::kInvalidDeviceName);
}

TEST_F(Mci, EachTypeOpensTheFilesItCanPlay) {
    struct Case {
        std::string file, type;
    } cases[] = {
        {"tone.wav", "waveaudio"}, {"tone.wav", "mpegvideo"}, {"note.mid", "sequencer"},
        {"note.mid", "mpegvideo"}, {"tone.wav", ""},          {"note.mid", ""},
    };
    for (const Case& c : cases) {
        // An empty type leaves the whole clause out of the command, so the device has to be chosen
        // from the file's extension.
        const std::string type = c.type.empty() ? "" : " type " + c.type;
        EXPECT_EQ(send("open \"" + path(c.file) + "\"" + type + " alias s wait"), 0) << c.file << type;
        EXPECT_EQ(send("play s from 0"), 0) << c.file << type;
        // The sound is usually still playing here. The close must succeed anyway, or the next row
        // would find the alias s taken.
        EXPECT_EQ(send("close s"), 0);
    }
}

TEST_F(Mci, WordsAndAliasesAreReadInAnyCase) {
    ASSERT_EQ(send("OPEN \"" + path("tone.wav") + "\" TYPE WaveAudio ALIAS Zuv4S1 WAIT"), 0);
    EXPECT_EQ(send("Play zuv4s1 From 0"), 0);
    // Stopping ends the sound but keeps the device, which is why the close after it still
    // succeeds; only the stop after that close finds nothing.
    EXPECT_EQ(send("STOP ZUV4S1"), 0);
    EXPECT_EQ(send("close Zuv4S1"), 0);
    EXPECT_EQ(send("stop Zuv4S1"), err::kInvalidDeviceName);
}

TEST_F(Mci, FileNamesArriveInCodePage932) {
    const std::string command = "open \"" + path("チャイム.wav") + "\" type waveaudio alias j wait";
    // Goes around send on purpose. The failed open must also leave j free, since the next line
    // opens the same alias.
    EXPECT_EQ(mci::sendString(command), err::kFileNotFound) << "UTF-8 bytes read as code page 932";
    EXPECT_EQ(mci::sendString(cp932::encode(command)), 0);
}

TEST_F(Mci, WaitedPlayReturnsAfterTheSoundAndKeepsTimersRunning) {
    ASSERT_EQ(send("open \"" + path("tone.wav") + "\" type waveaudio alias w wait"), 0);
    EXPECT_LT(msSpentOn([] { EXPECT_EQ(send("play w from 0"), 0); }), 100);
    int ticks = 0;
    QTimer timer;
    // The timer fires only if events are processed on this thread, so ticks counted during the
    // play show that the wait does not simply block. At 20 ms a tick, a 200 ms sound allows about
    // ten; three leaves room for a busy machine.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    const long long waited = msSpentOn([] { EXPECT_EQ(send("play w from 0 wait"), 0); });
    EXPECT_GE(waited, 180);
    EXPECT_LT(waited, 1000);
    EXPECT_GE(ticks, 3) << "the windows' timers go on during a waited play";
}

TEST_F(Mci, WaitedPlayEndsWhenItsDeviceIsClosedMeanwhile) {
    testsupport::writeFile(path("long.wav"), mcitest::toneWav(3000, 440, 0.3));
    ASSERT_EQ(send("open \"" + path("long.wav") + "\" type waveaudio alias w wait"), 0);
    // Fires from inside the waited play below, so the device is closed while the command waiting
    // on it is still on the stack. That play must still return 0, and well before the tone's 3000
    // ms are over.
    QTimer::singleShot(100, [] { send("close w"); });
    const long long waited = msSpentOn([] { EXPECT_EQ(send("play w from 0 wait"), 0); });
    EXPECT_LT(waited, 1000);
}

// A file of `size` bytes that starts with `head` and holds nothing else
// (sparse: nothing is written but the head).
void writeSparse(const std::string& path, const std::string& head, std::uintmax_t size) {
    testsupport::writeFile(path, head);
    // The file must exist before it can be resized, so the head is written first. The added bytes
    // read as zeros; a size smaller than the head would cut it off.
    std::filesystem::resize_file(path, size);
}

// A wave header of the given format whose data chunk runs to the end of a
// file of `size` bytes.
std::string waveHeader(unsigned channels, unsigned rate, unsigned bits, std::uint32_t dataBytes) {
    std::string h = "RIFF";
    // Counts what follows this field: 4 bytes of WAVE, 24 of format chunk, 8 of data chunk header
    // and the samples. The sum is 32 bits wide and would wrap for dataBytes above 4,294,967,259.
    mcitest::put32(h, 36 + dataBytes);
    h += "WAVEfmt ";
    mcitest::put32(h, 16);
    mcitest::put16(h, 1);
    mcitest::put16(h, channels);
    mcitest::put32(h, rate);
    // Bytes per second, multiplied before dividing so that no bits are lost. For 1000 Hz, mono, 8
    // bits it gives 1000, so 15,728,640 bytes last about 15,729 seconds.
    mcitest::put32(h, rate * channels * bits / 8);
    mcitest::put16(h, channels * bits / 8);
    mcitest::put16(h, bits);
    h += "data";
    mcitest::put32(h, dataBytes);
    return h;
}

TEST_F(Mci, SoundFilesBeyondWhatTheirKindAllowsAreRefusedAtOnce) {
    const std::string tone = mcitest::toneWav(200, 440, 0.3);
    writeSparse(path("1gib.wav"), tone, 1ull << 30);
    // Larger than a signed 32-bit size can hold (2,147,483,647) but still within an unsigned one.
    writeSparse(path("2600mb.wav"), tone, 2'600'000'000ull);
    writeSparse(path("17mib.wav"), tone, 17u << 20);
    writeSparse(path("5mib.mp3"), "ID3", 5u << 20);
    writeSparse(path("2mib.mid"), mcitest::organNoteMidi(200), 2u << 20);
    // 15 MiB of 8-bit mono samples at 1000 Hz: four hours once decoded.
    const std::uint32_t slowBytes = 15u << 20;
    // The header is 44 bytes long, so the announced data ends exactly where the file does and only
    // the length of the sound is out of bounds.
    writeSparse(path("slow-rate.wav"), waveHeader(1, 1000, 8, slowBytes), 44 + slowBytes);
    writeSparse(path("2mib.ogg"), "OggS", 2u << 20);
    // Seven minutes of MP3 at 8 kbit/s: 400 KB, 74 MB once decoded.
    testsupport::writeFile(path("7min.wav"), mcitest::toneWav(420'000, 440, 0.3, 8000));
    ASSERT_TRUE(mcitest::encodeMp3(path("7min.wav"), path("7min.mp3"), 8));
    // No writer ever opens this pipe, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(path("pipe.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(path("folder.wav"));
    // Reading from this device never reaches an end, so a loader that reads until the end of the
    // file would not come back.
    std::filesystem::create_symlink("/dev/zero", path("zero.mid"));
    struct Case {
        std::string file, type;
    } cases[] = {
        {"1gib.wav", "waveaudio"}, {"2600mb.wav", "waveaudio"}, {"17mib.wav", "mpegvideo"},
        {"5mib.mp3", "mpegvideo"}, {"2mib.mid", "sequencer"},   {"slow-rate.wav", "waveaudio"},
        {"pipe.wav", "waveaudio"}, {"folder.wav", "waveaudio"}, {"zero.mid", "sequencer"},
        {"2mib.ogg", "mpegvideo"}, {"7min.mp3", "mpegvideo"},
    };
    for (const Case& c : cases) {
        const long long took = msSpentOn([&] {
            const int e = send("open \"" + path(c.file) + "\" type " + c.type + " alias x wait");
            // Either code will do, because the entries include things that are not regular files;
            // what counts is a prompt refusal.
            EXPECT_TRUE(e == err::kInvalidFile || e == err::kFileNotFound) << c.file << ": " << e;
        });
        EXPECT_LT(took, 500) << c.file;
        EXPECT_EQ(send("close x"), err::kInvalidDeviceName) << c.file;
    }
}

TEST_F(Mci, AWaveFileThatClaimsMoreThanItHoldsPlaysWhatItHolds) {
    // 4 GiB of data announced, a fifth of a second there.
    std::string wav = mcitest::toneWav(200, 440, 0.3);
    // In the 44-byte header, offset 4 holds the RIFF size and offset 40 the data size. Four 0xFF
    // bytes make each 4,294,967,295.
    for (size_t at : {size_t(4), size_t(40)}) wav.replace(at, 4, std::string(4, '\xFF'));
    testsupport::writeFile(path("claims.wav"), wav);
    ASSERT_EQ(send("open \"" + path("claims.wav") + "\" type waveaudio alias c wait"), 0);
    const long long waited = msSpentOn([] { EXPECT_EQ(send("play c from 0 wait"), 0); });
    EXPECT_GE(waited, 150);
    EXPECT_LT(waited, 1500);
}

TEST_F(Mci, ALongMidiFileOpensAndStartsAtOnce) {
    // Five minutes of an organ note: rendering it whole takes seconds.
    testsupport::writeFile(path("long.mid"), mcitest::organNoteMidi(300'000));
    // The synthesizer is made once per run; let that not count.
    ASSERT_EQ(send("open \"" + path("note.mid") + "\" type sequencer alias warm wait"), 0);
    ASSERT_EQ(send("play warm from 0 wait"), 0);
    const long long opened = msSpentOn([&] {
        EXPECT_EQ(send("open \"" + path("long.mid") + "\" type sequencer alias m wait"), 0);
        EXPECT_EQ(send("play m from 0"), 0);
    });
    EXPECT_LT(opened, 100);
    // Closing stops the rendering still going on, without waiting for it.
    const long long closed = msSpentOn([] { EXPECT_EQ(send("close m"), 0); });
    EXPECT_LT(closed, 200);
}

TEST_F(Mci, CloseAllClosesEveryDevice) {
    ASSERT_EQ(send("open \"" + path("tone.wav") + "\" alias a"), 0);
    ASSERT_EQ(send("open \"" + path("note.mid") + "\" alias b"), 0);
    // Here "all" stands in the place of an alias and reaches both devices, though they are of
    // different types.
    EXPECT_EQ(send("close all"), 0);
    EXPECT_EQ(send("play a"), err::kInvalidDeviceName);
    EXPECT_EQ(send("play b"), err::kInvalidDeviceName);
    // The alias can be opened again.
    EXPECT_EQ(send("open \"" + path("tone.wav") + "\" alias a"), 0);
}

TEST_F(Mci, TheSampleSoundsOpenWithTheTypeTheirNamesGive) {
    const std::map<std::string, std::string> typeOf = {
        {".wav", "waveaudio"}, {".mp3", "mpegvideo"}, {".mid", "sequencer"}};
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::sourceDir() + "/samples/sounds")) {
        // The match is case-sensitive and takes the last extension only, so a file ending in .WAV
        // is passed over.
        const auto type = typeOf.find(entry.path().extension().string());
        if (type == typeOf.end()) continue;
        ++count;
        EXPECT_EQ(send("open \"" + entry.path().string() + "\" type " + type->second + " alias s wait"), 0)
            << entry.path();
        send("close s");
    }
    // Keeps the test from passing on a folder where few or no files matched and the loop checked
    // next to nothing.
    EXPECT_GE(count, 3);
}

}  // namespace
