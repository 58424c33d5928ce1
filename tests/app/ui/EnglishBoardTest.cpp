// The next stop in English on the fare board: the names the console hands to
// the strip (the route's NNNNNen.csv, else romanised), and the strip of the
// running program switching between the two languages.
#include "tests/app/logic/ConsoleDoubles.h"

#include "app/ui/Form1.h"
#include "app/ui/Simulator.h"
#include "tests/app/ui/DisplayMenu.h"
#include "platform/AppPaths.h"
#include "platform/JapaneseReading.h"
#include "settings/ExtraKeys.h"

#include <QTest>

using namespace consoletest;

namespace {

const std::vector<Stop> kStops = {{"市役所前", 1, {}}, {"本町三丁目", 2, {}}, {"中央駅前", 3, {}}};

class EnglishBoard : public ConsoleFixture {
protected:
    EnglishBoard() {
        logic->setEnglishEnabled([this] { return english; });
        options.setCombo6(0);
        writeRoute("12", kStops);
    }
    void SetUp() override {
        if (!platform::reading::JapaneseReader::open()) GTEST_SKIP() << "no MeCab dictionary";
    }
    // What the strip was given, from the reset on.
    Log shown() const {
        Log out;
        for (const auto& e : log)
            if (e.rfind("SetChimei", 0) == 0 && e.find("系統設定") == std::string::npos) out.push_back(e);
        return out;
    }
    void drive() {
        log.clear();
        resetKeypad("12", "1");
        logic->StepData(1);
        logic->StepData(1);
    }
    bool english = true;
};

}  // namespace

TEST_F(EnglishBoard, EachStopGetsItsNameFromTheSidecarOrItsRomanisation) {
    options.setCombo6(1);
    testsupport::writeFile(folder + "/12en.csv", "# route 12\n2, Honmachi Sanchome \n");
    drive();
    EXPECT_EQ(shown(), (Log{"SetChimeiWithEnglish(市役所前,Shiyakusho-mae)@0",
                            "SetChimeiWithEnglish(本町三丁目,Honmachi Sanchome)@1",
                            "SetChimeiWithEnglish(中央駅前,Chuo-eki-mae)@1"}));
    EXPECT_TRUE(messages.messages().empty());

    // Switched off, the board is today's again from the next stop on.
    english = false;
    log.clear();
    logic->StepData(0);
    EXPECT_EQ(shown(), Log{"SetChimei(本町三丁目)@1"});
}

TEST_F(EnglishBoard, AMalformedSidecarIsShownAndTheNamesAreRomanised) {
    testsupport::writeFile(folder + "/12en.csv", "2,Honmachi Sanchome\nx,City Hall\n");
    drive();
    EXPECT_EQ(messages.texts(), Log{"12en.csv, line 2: the stop number \"x\" is not a whole number"});
    EXPECT_EQ(shown()[1], "SetChimeiWithEnglish(本町三丁目,Honmachi 3-chome)@0");

    // With English off the file is not asked for: no message.
    english = false;
    messages.clear();
    drive();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(shown()[1], "SetChimei(本町三丁目)@0");
}

// ---- the running program ----

namespace {

class EnglishProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::reading::JapaneseReader::open()) GTEST_SKIP() << "no MeCab dictionary";
        dir = testsupport::makeTempDir();
        testsupport::writeFile(dir + "/12.hy3", fareFileBytes(kStops));
        testsupport::writeFile(dir + "/12en.csv", "3,Chuo Station\n");
        sim = std::make_unique<app::Simulator>(
            [this]() -> std::unique_ptr<media::SpeechPort> { return std::make_unique<RecordingVoice>(&said); });
        sim->start();
        sim->options().setText2(0, dir);
        sim->options().setText2(1, dir);
        sim->options().setCombo6(1);
        strip().setScrollClock([this] { return now; });
    }
    void TearDown() override {
        sim.reset();
        std::filesystem::remove_all(dir);
    }
    controls::ChimeiCtl_C2& strip() { return *sim->display().ChimeiCtl(); }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 8)); }
    void resetToStop(int stop) {
        app::FrmCtl& c = sim->console();
        c.Label2(0)->setText("12");
        c.Label2(2)->setText(QString::number(stop));
        click(c.Command1(1));
    }
    QImage picture() { return strip().Picture1()->image(); }
    void at(std::int64_t ms) {
        now = ms * 1'000'000;
        strip().advanceAlternation();
    }

    std::string dir;
    std::vector<std::string> said;
    std::unique_ptr<app::Simulator> sim;
    std::int64_t now = 0;
    testsupport::MessageRecorder messages;
};

// The strip of a control of its own, laid out as today.
QImage todaysStrip(const controls::ChimeiCtl_C2& shown, const std::string& text, std::int16_t tsugiwaMode) {
    controls::ChimeiCtl_C2 ref;
    ref.setBackColor(shown.BackColor());
    ref.setForeColor(shown.ForeColor());
    ref.setTsugiwaColor(shown.TsugiwaColor());
    ref.setTsugiwaMode(tsugiwaMode);
    ref.SetChimei(text);
    return ref.Picture1()->image();
}

}  // namespace

TEST_F(EnglishProgram, TheMenuEntrySwitchesTheStripBetweenTodayAndTurns) {
    QMenu* menu = displaymenu::open(*sim);
    QAction* entry = displaymenu::englishEntry(menu);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_FALSE(entry->isChecked());
    menu->close();

    // Off: today's strip, and it stays so.
    resetToStop(2);
    EXPECT_FALSE(strip().alternating());
    EXPECT_EQ(picture(), todaysStrip(strip(), "本町三丁目", 1));
    at(60000);
    EXPECT_EQ(picture(), todaysStrip(strip(), "本町三丁目", 1));

    // On: the stop on the board shows again, by turns with its English name.
    now = 0;
    ASSERT_TRUE(displaymenu::toggleEnglish(*sim));
    EXPECT_TRUE(sim->englishEnabled());
    menu = displaymenu::open(*sim);
    EXPECT_TRUE(displaymenu::englishEntry(menu)->isChecked());
    menu->close();
    EXPECT_TRUE(strip().alternating());
    EXPECT_EQ(picture(), todaysStrip(strip(), "本町三丁目", 1));
    EXPECT_FALSE(sim->display().desuCovered());
    at(sim->extraSettings().get(settings::keys::kEnglishSwitchSeconds) * 1000);
    EXPECT_TRUE(strip().showingEnglish());
    EXPECT_NE(picture(), todaysStrip(strip(), "本町三丁目", 1));
    // The panel's 「です」 does not follow an English name: the blank panel
    // below it is shown there instead.
    ASSERT_TRUE(sim->display().desuCovered());
    auto rgb = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); };
    const QRect desu = app::Form1::desuRect();
    const QImage shown = rgb(sim->display().grab(desu));
    EXPECT_EQ(shown, rgb(app::Form1::builtInPanel().copy(desu.translated(0, desu.height() + 4))));
    EXPECT_NE(shown, rgb(app::Form1::builtInPanel().copy(desu)));

    // The sidecar's name at the last stop.
    click(sim->console().Command2(1));
    EXPECT_TRUE(strip().alternating());
    EXPECT_EQ(sim->logic().EnglishStopName(3), "Chuo Station");

    ASSERT_TRUE(displaymenu::toggleEnglish(*sim));
    EXPECT_FALSE(sim->englishEnabled());
    EXPECT_FALSE(strip().alternating());
    EXPECT_FALSE(sim->display().desuCovered());
    EXPECT_EQ(picture(), todaysStrip(strip(), "中央駅前", 1));
}
