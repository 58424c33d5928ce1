/*
 * Drives the tape through its ports, with fakes for the voice, the console's frame and the sound
 * player, and checks what reaches them and in which order. Most tests call ready(), which creates
 * the speech, writes a broadcast file and loads it, and then step through the entries with
 * TapeNext and TapeBack or the button handlers. Chimes, speech and data steps go into one shared
 * log, which a test clears before the part it wants to compare. The fakes and port lambdas refer
 * to the fixture's own members, so a test can change options, English or the voice's state after
 * the tape has been built. The last test leaves the speech port out and uses the system's voice.
 */
#include "media/Tape.h"

#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using media::mdlY_Tape;
using media::TapeOptions;

namespace {

// One log for chimes, speech and data steps, so their order shows.
using Log = std::vector<std::string>;

// Stands in for the voice by writing each call to the log. It keeps references, since the tape
// owns the object and the tests reach it only through the fixture's log_ and state_.
class FakeSpeech : public media::SpeechPort {
public:
    FakeSpeech(Log& log, std::int32_t& state) : log_(log), state_(state) {}
    void Speak(const std::string& text) override { log_.push_back("speak " + text); }
    void SpeakWithEnglish(const std::string& japanese, const std::string& english) override {
        // Both texts go into one line, split by " / ", so a test can tell this call from a plain
        // Speak.
        log_.push_back("speak " + japanese + " / " + english);
    }
    void Stop() override { log_.push_back("stop"); }
    std::int32_t State() override { return state_; }
    void ShowAdjustDialog(platform::handles::Handle owner, const std::string& title) override {
        log_.push_back("adjust " + std::to_string(owner) + " " + title);
    }

private:
    Log& log_;
    std::int32_t& state_;
};

// Starts as a console without speech: the caption says it cannot be used and both switches are
// off. Whatever a test finds changed was therefore set by the tape.
class FakeView : public media::TapeView {
public:
    void setTapeCaption(const std::string& c) override { caption = c; }
    void setTapeEnabled(bool e) override { frameEnabled = e; }
    void setTapeButtonsEnabled(bool e) override { buttonsEnabled = e; }
    // An arbitrary but recognisable number, which must turn up again in the "adjust" line of the
    // log.
    platform::handles::Handle consoleHandle() const override { return 4711; }
    std::string caption = "音合使用不可";
    bool frameEnabled = false;
    bool buttonsEnabled = false;
};

class Tape : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testsupport::makeTempDir();
        media::TapePorts ports;
        ports.playSound = [this](const std::string& file, const std::string& channel, std::int16_t wait,
                                 std::int16_t pause) {
            // Raised before the line is logged, so a failing sound leaves no trace in log_.
            if (soundFails_) platform::raiseError(platform::err::kFileNotFound);
            log_.push_back("sound " + file + " " + channel + " " + std::to_string(wait) + " " + std::to_string(pause));
        };
        // Read through the fixture whenever the tape asks, so options changed after a load still
        // count for the next step.
        ports.options = [this] { return options_; };
        // A plain pointer: view_ must outlive the tape.
        ports.view = &view_;
        ports.createSpeech = [this]() -> std::unique_ptr<media::SpeechPort> {
            ++creations_;
            return std::make_unique<FakeSpeech>(log_, state_);
        };
        ports.stepData = [this](std::int16_t index) { log_.push_back("step " + std::to_string(index)); };
        ports.english = [this] { return english_; };
        ports.englishRefused = [this](const std::string& m) { refused_.push_back(m); };
        tape_ = std::make_unique<mdlY_Tape>(ports);
        // Index 0 belongs to sound flag 1, index 1 to flag 2 and index 2 to flag 3.
        options_.flagSoundFiles = {"/s/flag1.wav", "/s/flag2.mp3", "/s/flag3.mid"};
        options_.alwaysSoundFile = "/s/always.wav";
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes route's broadcast file from UTF-8 lines (CR LF ends).
    void writeRoute(const std::string& route, const std::vector<std::string>& lines) {
        // Encoding to code page 932 happens once, on the joined text, so tests can write their
        // lines in UTF-8.
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        testsupport::writeFile(folder_ + "/" + route + "tp.csv", platform::cp932::encode(text));
    }
    // Loads the lines as route 12 and leaves the tape before the first entry with an empty log.
    // Speech is created first because a load enables the frame and buttons only when there is
    // speech. Every line must become one entry, so a line with a wrong number of fields cannot be
    // prepared here.
    void ready(const std::vector<std::string>& lines) {
        tape_->InitSpeech();
        writeRoute("12", lines);
        tape_->LoadBroadcastData(folder_ + "/", "12");
        ASSERT_EQ(tape_->GetEntryCount(), static_cast<std::int32_t>(lines.size()));
        log_.clear();
    }
    // What was spoken since the last call.
    std::vector<std::string> spoken() {
        std::vector<std::string> s;
        for (const auto& l : log_)
            if (l.rfind("speak ", 0) == 0) s.push_back(l.substr(6));
        // Clears everything, chimes and data steps included. A test that wants to compare those
        // must look at log_ before calling this.
        log_.clear();
        return s;
    }

    std::string folder_;
    Log log_;
    FakeView view_;
    TapeOptions options_;
    // What the fake voice reports as its state: 0 lets a speech go on, -1 makes the tape stop it
    // again.
    std::int32_t state_ = 0;
    bool soundFails_ = false;
    int creations_ = 0;
    bool english_ = false;
    std::vector<std::string> refused_;
    // Declared last and so destroyed first, while the log, the view and the flags its ports refer
    // to still exist.
    std::unique_ptr<mdlY_Tape> tape_;
};

using Strings = std::vector<std::string>;

// Ports of a tape with only a view and a speech factory.
media::TapePorts viewOnly(media::TapeView* view, media::CreateSpeechPort create) {
    // The sound, option, data step and English ports stay empty.
    media::TapePorts p;
    p.view = view;
    p.createSpeech = std::move(create);
    return p;
}
// A null pointer from the factory means that no speech can be had.
std::unique_ptr<media::SpeechPort> noSpeech() { return nullptr; }

}  // namespace

TEST_F(Tape, InitSpeechSetsUpTheFrameByWhetherSpeechCanBeHad) {
    tape_->InitSpeech();
    EXPECT_TRUE(tape_->SpeechAvailable());
    EXPECT_EQ(view_.caption, "音合使用可");
    EXPECT_TRUE(view_.frameEnabled);
    EXPECT_FALSE(view_.buttonsEnabled) << "the buttons wait for a broadcast file";

    // Uses the same view, so the caption and frame have to be switched back, not merely left
    // alone.
    mdlY_Tape noEngine(viewOnly(&view_, noSpeech));
    noEngine.InitSpeech();
    EXPECT_FALSE(noEngine.SpeechAvailable());
    EXPECT_EQ(view_.caption, "音合使用不可");
    EXPECT_FALSE(view_.frameEnabled);
}

TEST_F(Tape, StepsThroughAThreeLineFile) {
    ready({"一番目,0,0", "二番目,0,0", "三番目,0,0"});
    EXPECT_EQ(tape_->GetCurrentEntry(), 0);
    tape_->TapeNext();
    tape_->TapeNext();
    tape_->TapeNext();
    EXPECT_EQ(spoken(), (Strings{"一番目", "二番目", "三番目"}));
    // The position stays at 3 instead of running on, which is why the next back step lands on
    // entry 2 and speaks it.
    tape_->TapeNext();
    EXPECT_TRUE(spoken().empty()) << "past the end nothing is said";
    EXPECT_EQ(tape_->GetCurrentEntry(), 3);
    tape_->TapeBack();
    EXPECT_EQ(spoken(), (Strings{"二番目"}));
    EXPECT_EQ(tape_->GetCurrentEntry(), 2);
}

TEST_F(Tape, BackOnAFreshListGoesToTheFirstEntrySilently) {
    ready({"一番目", "二番目", "三番目"});
    // Position 0 means "before the first entry". Back goes from 0 to 1 without speaking, and the
    // next forward step goes to 2, so the first entry is not heard in this sequence.
    tape_->TapeBack();
    EXPECT_EQ(tape_->GetCurrentEntry(), 1);
    EXPECT_TRUE(log_.empty());
    tape_->TapeNext();
    EXPECT_EQ(spoken(), (Strings{"二番目"}));
}

TEST_F(Tape, AnEmptyListNeverMovesOffZero) {
    ready({});
    tape_->cmdTapeBack_Click();
    EXPECT_EQ(tape_->GetCurrentEntry(), 0);
    tape_->cmdTapeNext_Click();
    EXPECT_EQ(tape_->GetCurrentEntry(), 0);
    // Not even a stop is sent to the voice.
    EXPECT_TRUE(log_.empty());
}

TEST_F(Tape, EachLoadReplacesTheListAndStartsAgain) {
    ready({"1", "2", "3", "4", "5", "6", "7", "8"});
    tape_->TapeNext();
    tape_->TapeNext();
    log_.clear();
    writeRoute("7", {"a", "b", "c", "d", "e"});
    tape_->LoadBroadcastData(folder_ + "/", "7");
    EXPECT_EQ(tape_->GetEntryCount(), 5);
    EXPECT_EQ(tape_->GetCurrentEntry(), 0);
    EXPECT_EQ(tape_->GetText(5), "e");
    // The old list had an entry 6, so an empty text here shows that none of its eight entries
    // remain behind the five new ones.
    EXPECT_EQ(tape_->GetText(6), "");
    EXPECT_EQ(tape_->GetLinkFlag(6), 0);
    tape_->TapeNext();
    EXPECT_EQ(spoken(), (Strings{"a"}));
}

// One past the last entry (and before the first) there is no entry: no
// flags, no text, and nothing is read past the end of the list (which the
// sanitizer build reports).
TEST_F(Tape, NoEntryOnePastTheEndNorBeforeTheFirst) {
    // All flags are non-zero, so a 0 read below cannot have come from a real entry. With three
    // entries the loop tries 4, 5, 0 and -1.
    ready({"一,1,3", "二,1,3", "三,1,3"});
    const std::int32_t count = tape_->GetEntryCount();
    EXPECT_EQ(tape_->GetText(count), "三");
    EXPECT_EQ(tape_->GetLinkFlag(count), 1);
    for (std::int32_t index : {count + 1, count + 2, 0, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(tape_->GetLinkFlag(index), 0);
        EXPECT_EQ(tape_->GetSoundFlag(index), 0);
        EXPECT_EQ(tape_->GetText(index), "");
    }
}

TEST_F(Tape, LinkedEntriesStepTheFareDataAlsoAtTheEnd) {
    ready({"一,1,0", "二,0,0", "三,1,0"});
    tape_->cmdTapeNext_Click();
    // The data step comes after the speech. Its argument gives the direction: 1 forward, 0 back.
    EXPECT_EQ(log_, (Log{"stop", "speak 一", "step 1"}));
    log_.clear();
    tape_->cmdTapeNext_Click();
    EXPECT_EQ(log_, (Log{"stop", "speak 二"})) << "link flag 0: no data step";
    log_.clear();
    tape_->cmdTapeNext_Click();
    tape_->cmdTapeNext_Click();
    tape_->cmdTapeNext_Click();
    // Speech once, but a data step on every press while the last entry is linked.
    EXPECT_EQ(log_, (Log{"stop", "speak 三", "step 1", "step 1", "step 1"}));
    log_.clear();
    tape_->cmdTapeBack_Click();
    tape_->cmdTapeBack_Click();
    // Back from entry 3 lands on 二, whose link flag is 0, and gives no step; then on 一, which is
    // linked, and gives "step 0". The entry arrived at decides, not the one left.
    EXPECT_EQ(log_, (Log{"stop", "speak 二", "stop", "speak 一", "step 0"}));
}

TEST_F(Tape, OnlyLinkFlagOneLinks) {
    // A link flag that is no number does not spoil the load: ready() still counts three entries.
    ready({"a,2,0", "b,-1,0", "c,x,0"});
    for (int i = 0; i < 3; ++i) tape_->cmdTapeNext_Click();
    for (const auto& l : log_) EXPECT_NE(l.rfind("step", 0), 0u) << l;
}

TEST_F(Tape, ChimeBySoundFlagPlaysBeforeTheSpeech) {
    ready({"一,0,1", "二,0,2", "三,0,3", "四,0,0", "五,0,4"});
    // Waiting is passed to the player as -1, not waiting as 0. The channel follows the direction:
    // S3 for a forward step, S2 for a step back.
    options_.waitForSound = true;
    for (int i = 0; i < 5; ++i) tape_->TapeNext();
    EXPECT_EQ(log_,
              (Log{"sound /s/flag1.wav S3 -1 0", "stop", "speak 一", "sound /s/flag2.mp3 S3 -1 0", "stop", "speak 二",
                   "sound /s/flag3.mid S3 -1 0", "stop", "speak 三", "stop", "speak 四",  // flags 0 and 4: no chime
                   "stop", "speak 五"}));
    log_.clear();
    options_.waitForSound = false;
    tape_->TapeBack();  // to 四: no chime
    tape_->TapeBack();  // to 三: flag 3 on S2, not waited
    EXPECT_EQ(log_, (Log{"stop", "speak 四", "sound /s/flag3.mid S2 0 0", "stop", "speak 三"}));
}

// Going forward, the "always" sound replaces the entry's own: 二 has flag 2, yet flag2.mp3 is never
// asked for. Going back, only the entry's flag counts, and 一 has 0.
TEST_F(Tape, AlwaysSoundIsForForwardStepsOnly) {
    ready({"一,0,0", "二,0,2"});
    options_.alwaysSound = true;
    tape_->TapeNext();
    tape_->TapeNext();
    tape_->TapeBack();
    tape_->TapeNext();
    EXPECT_EQ(log_, (Log{"sound /s/always.wav S3 0 0", "stop", "speak 一", "sound /s/always.wav S3 0 0", "stop",
                         "speak 二", "stop", "speak 一",  // 戻し to flag 0: no chime despite "always"
                         "sound /s/always.wav S3 0 0", "stop", "speak 二"}));
}

TEST_F(Tape, BackToAFlaggedEntryPlaysItsOwnSoundEvenWithAlways) {
    ready({"一,0,2", "二,0,0"});
    options_.alwaysSound = true;
    tape_->TapeNext();
    tape_->TapeNext();
    log_.clear();
    tape_->TapeBack();
    // Forward, this entry was announced with the "always" sound; on the way back its flag 2 picks
    // flag2.mp3.
    EXPECT_EQ(log_, (Log{"sound /s/flag2.mp3 S2 0 0", "stop", "speak 一"}));
}

TEST_F(Tape, EmptySoundTextMeansNoChime) {
    ready({"一,0,1"});
    // Entry 1 has sound flag 1, which takes index 0. The empty name leaves two blanks in a row in
    // the expected log line.
    options_.flagSoundFiles[0] = "";
    tape_->TapeNext();
    // The player is asked with the empty name, which it ignores; the entry
    // is spoken all the same.
    EXPECT_EQ(log_, (Log{"sound  S3 0 0", "stop", "speak 一"}));
}

// The position moves before the sound is played, and the tape absorbs the error. So entry 1 stays
// current although it was not spoken, and the next press goes on with entry 2, whose flag 0 asks
// for no sound.
TEST_F(Tape, AFailingSoundEndsTheStepSilently) {
    ready({"一,0,1", "二,0,0"});
    soundFails_ = true;
    tape_->TapeNext();
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(tape_->GetCurrentEntry(), 1);
    tape_->TapeNext();
    EXPECT_EQ(spoken(), (Strings{"二"}));
}

TEST_F(Tape, SpeechReportingFailureIsStoppedAgain) {
    ready({"一"});
    // The first stop in the log precedes any speech; the second is the answer to this state, read
    // after Speak.
    state_ = -1;
    tape_->TapeNext();
    EXPECT_EQ(log_, (Log{"stop", "speak 一", "stop"}));
}

TEST_F(Tape, StopAndAdjustGoToTheSpeechVoice) {
    ready({"一"});
    tape_->cmdTapeStop_Click();
    tape_->cmdTapeSet_Click();
    EXPECT_EQ(log_, (Log{"stop", "adjust 4711 音声の調節"}));
    tape_->ReleaseSpeech();
    log_.clear();
    tape_->cmdTapeNext_Click();
    tape_->cmdTapeStop_Click();
    tape_->cmdTapeSet_Click();
    EXPECT_TRUE(log_.empty()) << "after release nothing reaches the voice";
}

TEST_F(Tape, LoadEnablesTheFrameAndButtonsOnlyWithSpeech) {
    tape_->InitSpeech();
    // InitSpeech has already enabled the frame. Switching it off here shows that the load enables
    // it by itself.
    view_.frameEnabled = false;
    writeRoute("12", {"a"});
    tape_->LoadBroadcastData(folder_, "12");  // the folder without its "/"
    EXPECT_EQ(tape_->GetEntryCount(), 1);
    EXPECT_TRUE(view_.frameEnabled);
    EXPECT_TRUE(view_.buttonsEnabled);

    FakeView other;
    mdlY_Tape mute(viewOnly(&other, noSpeech));
    mute.InitSpeech();
    mute.LoadBroadcastData(folder_, "12");
    EXPECT_EQ(mute.GetEntryCount(), 1) << "the list loads without speech too";
    EXPECT_FALSE(other.frameEnabled);
    EXPECT_FALSE(other.buttonsEnabled);
}

TEST_F(Tape, Utf8FilesAreSpokenAsWritten) {
    tape_->InitSpeech();
    // Once without and once with a UTF-8 byte order mark, which must not become part of the first
    // text.
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        // 𠮷 does not exist in code page 932, so it can only arrive intact if the file is read as
        // UTF-8. The reading in 《》 is handed to the voice unchanged.
        testsupport::writeFile(folder_ + "/8tp.csv", bom + "次は、東雲《しののめ》通りです,1,2\r\n𠮷野家前,0,0\r\n");
        tape_->LoadBroadcastData(folder_ + "/", "8");
        log_.clear();
        tape_->TapeNext();
        tape_->TapeNext();
        EXPECT_EQ(spoken(), (Strings{"次は、東雲《しののめ》通りです", "𠮷野家前"}));
    }
}

TEST_F(Tape, WithEnglishOnEntriesOfTheSidecarAreSaidInEnglishAfterwards) {
    // The second entry has no English text, the fourth none in the file.
    testsupport::writeFile(folder_ + "/12tpen.txt",
                           "The next stop is Shiyakusho-mae.\n\nThe next stop is Chuo-eki-mae.\n");
    ready({"次は、市役所前です。,0,0", "発車します。,0,0", "次は、中央駅前です。,1,0", "終点です。,0,0"});
    for (bool on : {false, true}) {
        english_ = on;
        // Loading again puts the tape back before the first entry, so both passes make the same
        // five steps. The last one goes back from entry 4 to 3, which repeats the English too.
        tape_->LoadBroadcastData(folder_ + "/", "12");
        log_.clear();
        for (int i = 0; i < 4; ++i) tape_->cmdTapeNext_Click();
        tape_->cmdTapeBack_Click();
        const Strings expected = on ? Strings{"次は、市役所前です。 / The next stop is Shiyakusho-mae.", "発車します。",
                                              "次は、中央駅前です。 / The next stop is Chuo-eki-mae.", "終点です。",
                                              "次は、中央駅前です。 / The next stop is Chuo-eki-mae."}
                                    : Strings{"次は、市役所前です。", "発車します。", "次は、中央駅前です。",
                                              "終点です。", "次は、中央駅前です。"};
        EXPECT_EQ(spoken(), expected) << on;
    }
    EXPECT_TRUE(refused_.empty());

    // The next route's announcements have English texts of their own, or none.
    writeRoute("13", {"次は、市役所前です。,0,0"});
    // English is still on from the last pass and the sentence is the same as in route 12. Route 13
    // has no sidecar, so any English spoken here would be left over from the route before.
    tape_->LoadBroadcastData(folder_ + "/", "13");
    tape_->TapeNext();
    EXPECT_EQ(spoken(), Strings{"次は、市役所前です。"});
}

TEST_F(Tape, AMalformedSidecarIsNotUsedAndIsShownOnlyWithEnglishOn) {
    testsupport::writeFile(folder_ + "/12tpen.txt", "The next stop is Shiyakusho-mae.\nbad \xFF byte\n");
    for (bool on : {false, true}) {
        english_ = on;
        refused_.clear();
        ready({"次は、市役所前です。,0,0", "発車します。,0,0"});
        EXPECT_EQ(refused_, on ? Strings{"12tpen.txt, line 2: the text has not UTF-8"} : Strings{}) << on;
        tape_->TapeNext();
        EXPECT_EQ(spoken(), Strings{"次は、市役所前です。"});
        EXPECT_EQ(tape_->GetEnglishText(1), "");
    }
}

TEST_F(Tape, FilesThatCannotBeOpenedEmptyTheListAndDisableTheFrame) {
    // The route set now has no announcements; those of the route before
    // must not be spoken over its board. 99: no file; 98: beyond the size
    // limit (sparse, so it takes no room on disk);
    // 97: a named pipe nobody writes to; 96: a link to an endless device.
    {
        std::ofstream big(folder_ + "/98tp.csv");
        big << "a,0,0\r\n";
    }
    // Three GiB, or 3,221,225,472 bytes. The shift is done in uintmax_t because the result does
    // not fit a 32-bit int.
    std::filesystem::resize_file(folder_ + "/98tp.csv", std::uintmax_t(3) << 30);
    // An ordinary blocking open of a pipe for reading waits until somebody opens it for writing,
    // so a load that tried this would hang.
    ASSERT_EQ(::mkfifo((folder_ + "/97tp.csv").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder_ + "/96tp.csv");

    for (const char* route : {"99", "98", "97", "96"}) {
        SCOPED_TRACE(route);
        // Route 12 is loaded afresh for each case and stepped to entry 1, so the zeros checked
        // below show a reset rather than a list that was empty all along.
        ready({"一,1,2", "二,0,0"});
        tape_->TapeNext();
        ASSERT_TRUE(view_.frameEnabled);
        const auto start = std::chrono::steady_clock::now();
        tape_->LoadBroadcastData(folder_ + "/", route);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "refused without reading";
        EXPECT_FALSE(view_.frameEnabled);
        EXPECT_TRUE(view_.buttonsEnabled) << "the buttons stay enabled";
        EXPECT_EQ(tape_->GetEntryCount(), 0);
        EXPECT_EQ(tape_->GetCurrentEntry(), 0);
        // Entry 1 had sound flag 2 before the failed load.
        EXPECT_EQ(tape_->GetSoundFlag(1), 0);
    }
}

TEST_F(Tape, AFileThatCannotBeReadWholeFailsTheLoad) {
    const std::u16string utf16 = u"\uFEFF次は、本町です,1,1\r\n";
    // Each char16_t takes two bytes, hence the doubled size. The bytes come out in the machine's
    // own order, which is little-endian on the usual platforms.
    const std::string utf16le(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
    for (int broken = 0; broken < 2; ++broken) {
        SCOPED_TRACE(broken == 0 ? "four fields" : "UTF-16");
        ready({"一", "二"});
        tape_->TapeNext();
        // The row with four fields stands between two good ones. Row "a" has been read by then,
        // but it must not survive as a shortened list.
        if (broken == 0)
            writeRoute("13", {"a,0,0", "b,0,0,extra", "c,0,0"});
        else
            testsupport::writeFile(folder_ + "/13tp.csv", utf16le);
        tape_->LoadBroadcastData(folder_ + "/", "13");
        EXPECT_FALSE(view_.frameEnabled);
        // Nothing of the broken file is announced, and the old list is gone.
        EXPECT_EQ(tape_->GetEntryCount(), 0);
        EXPECT_EQ(tape_->GetCurrentEntry(), 0);
        log_.clear();
        tape_->cmdTapeNext_Click();
        EXPECT_TRUE(log_.empty());
    }
}

TEST(TapeWithSystemSpeech, DefaultPortsUseThePlatformVoiceAndTheCompanionLibrary) {
    std::string config = testsupport::makeTempDir();
    // Set before InitSpeech, so that the speech is created with an empty configuration folder and
    // not the user's own.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    FakeView view;
    // createSpeech stays empty, which makes the tape use the system's voice instead of a fake.
    media::TapePorts ports;
    ports.view = &view;
    mdlY_Tape tape(ports);
    tape.InitSpeech();
    EXPECT_TRUE(tape.SpeechAvailable());
    EXPECT_EQ(view.caption, "音合使用可");
    std::string folder = testsupport::makeTempDir();
    testsupport::writeFile(folder + "/3tp.csv", platform::cp932::encode("次は、市役所前です。,0,0\r\n"));
    tape.LoadBroadcastData(folder, "3");
    tape.cmdTapeNext_Click();  // speaks; no ports for sounds or steps are needed
    tape.cmdTapeStop_Click();
    // The position shows that the step was made; what is heard is not checked here.
    EXPECT_EQ(tape.GetCurrentEntry(), 1);
    tape.ReleaseSpeech();
}
