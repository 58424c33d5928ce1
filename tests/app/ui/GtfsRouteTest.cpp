// A route imported from the sample GTFS feed, driven in the simulator from
// end to end: reset, the announcements stepping the board to the last stop,
// and back.
#include "app/ui/Simulator.h"
#include "fare/FareFile.h"
#include "media/BroadcastFile.h"
#include "platform/JapaneseReading.h"
#include "tests/tools/ToolRun.h"
#include "tests/app/ui/RunningSimulator.h"
#include "tests/support/TestSupport.h"
#include "tools/hy3/Hy3.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using app::Simulator;

namespace {

// Keeps what the tape has spoken.
class RecordingSpeech : public media::SpeechPort {
public:
    explicit RecordingSpeech(std::vector<std::string>& spoken) : spoken_(spoken) {}
    void Speak(const std::string& text) override { spoken_.push_back(text); }
    void SpeakWithEnglish(const std::string& japanese, const std::string& english) override {
        spoken_.push_back(japanese + " / " + english);
    }
    void Stop() override {}
    std::int32_t State() override { return 0; }
    void ShowAdjustDialog(platform::handles::Handle, const std::string&) override {}

private:
    std::vector<std::string>& spoken_;
};

QImage stripFor(const controls::ChimeiCtl_C2& shown, const std::string& text) {
    controls::ChimeiCtl_C2 ref;
    ref.setBackColor(shown.BackColor());
    ref.setForeColor(shown.ForeColor());
    ref.setTsugiwaMode(shown.TsugiwaMode());
    ref.SetChimei(text);
    return ref.Picture1()->image();
}

class GtfsRouteTest : public apptest::RunningSimulator {
protected:
    void SetUp() override {
        tooltest::ToolRun r = tooltest::hy3Run(
            {"from-gtfs", testsupport::sourceDir() + "/samples/gtfs", "--route", "R1", "--pattern", "1", "--out", dir});
        ASSERT_EQ(r.code, 0) << r.err;
        fare::LoadResult read = fare::readFareFile(testsupport::readFile(dir + "/1.hy3"), rows);
        ASSERT_TRUE(read.ok()) << read.message();
        media::BroadcastData b = media::readBroadcastFile(dir + "/1tp.csv");
        ASSERT_EQ(b.status, media::BroadcastStatus::Loaded);
        entries = b.entries;

        startSimulator(
            [this]() -> std::unique_ptr<media::SpeechPort> { return std::make_unique<RecordingSpeech>(spoken); });
    }

    app::FrmCtl& c() { return sim->console(); }
    app::Form1& d() { return sim->display(); }
    int current() { return sim->logic().state().CurrentIndex; }

    // The board shows row `index` + 1 of the imported route.
    void expectBoardAt(int index) {
        const fare::StopRow& row = rows.at(static_cast<std::size_t>(index));
        for (int i = 1; i <= 24; ++i)
            EXPECT_EQ(std::get<long long>(d().Degit(i)->Value()), row.Cells[static_cast<std::size_t>(i)])
                << row.StopName << " cell " << i;
        EXPECT_EQ(d().ChimeiCtl()->Picture1()->image(), stripFor(*d().ChimeiCtl(), row.StopName)) << row.StopName;
    }

    std::vector<fare::StopRow> rows;
    std::vector<media::AnnouncementEntry> entries;
    std::vector<std::string> spoken;
    testsupport::MessageRecorder messages;
};

}  // namespace

TEST_F(GtfsRouteTest, AnnouncementsStepTheBoardToTheLastStopAndBack) {
    ASSERT_EQ(rows.size(), 8u);
    ASSERT_EQ(entries.size(), rows.size());

    // Route 1 from section 1 on the keypad.
    key(10);
    key(1);
    key(11);
    key(1);
    click(c().Command1(1));
    ASSERT_TRUE(messages.messages().empty()) << messages.texts().front();
    EXPECT_EQ(sim->logic().state().RecordCount, 8);
    EXPECT_EQ(current(), 0);
    expectBoardAt(0);
    ASSERT_EQ(sim->tape().GetEntryCount(), 8);
    ASSERT_TRUE(c().cmdTapeNext()->isEnabled());

    // Each 送り speaks the next entry and steps the board to the stop it
    // announces; the last one, the arrival, leaves the board at the terminal.
    for (int k = 1; k <= 8; ++k) {
        click(c().cmdTapeNext());
        ASSERT_EQ(spoken.size(), static_cast<std::size_t>(k));
        EXPECT_EQ(spoken.back(), entries[static_cast<std::size_t>(k - 1)].Text);
        int shown = std::min(k, 7);
        EXPECT_EQ(current(), shown) << "after entry " << k;
        EXPECT_NE(spoken.back().find(rows[static_cast<std::size_t>(shown)].StopName + "《"), std::string::npos)
            << spoken.back();
        expectBoardAt(shown);
    }
    EXPECT_EQ(spoken.front().rfind("毎度ご乗車ありがとうございます。", 0), 0u);
    // At the end of the tape nothing more is said and the board stays.
    click(c().cmdTapeNext());
    EXPECT_EQ(spoken.size(), 8u);
    EXPECT_EQ(current(), 7);
    expectBoardAt(7);

    // 戻し speaks the entry before and steps the board back with it.
    click(c().cmdTapeBack());
    EXPECT_EQ(spoken.back(), entries[6].Text);
    EXPECT_EQ(current(), 6);
    expectBoardAt(6);
}

// The names are spoken by the kana given in the feed, not by the
// dictionary's guess (which reads 潮見橋 シオミキョー and 一口坂 ヒトクチザカ).
TEST_F(GtfsRouteTest, SpokenNamesUseTheFeedsReadings) {
    auto reader = platform::reading::JapaneseReader::open();
    if (!reader) GTEST_SKIP() << "no MeCab dictionary";
    std::string said = reader->pronunciation(entries.at(1).Text);  // 次は、潮見橋です。
    EXPECT_NE(said.find("シオミバシ"), std::string::npos) << said;
    said = reader->pronunciation(entries.at(2).Text);  // 次は、一口坂です。
    EXPECT_NE(said.find("イモアライザカ"), std::string::npos) << said;
    said = reader->pronunciation(entries.at(6).Text);  // 次は、終点、鴫野台ニュータウンです。
    EXPECT_NE(said.find("シギノダイニュータウン"), std::string::npos) << said;
}
