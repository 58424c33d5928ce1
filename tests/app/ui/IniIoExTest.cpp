// The settings file as the running program writes and reads it: the real
// windows save at the confirmed exit and a fresh simulator loads the file
// as the last step of its start.
#include "app/ui/IniIoEx.h"
#include "app/ui/Simulator.h"
#include "app/ui/Twips.h"
#include "companion/Companion.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "platform/Mci.h"
#include "settings/SettingsFile.h"
#include "settings/ExtraKeys.h"
#include "tests/app/ui/DisplayMenu.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Seams.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <variant>

namespace fs = std::filesystem;
using app::Simulator;
using settings::OptionControl;
using settings::OptionKey;
using settings::OptionKind;
using settings::SettingsRecord;
using testsupport::MessageRecorder;

namespace {

const char* kExitQuestion = "カルネードを終了しますか？";

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::string failureText(int number) {
    return "エラー Code:" + std::to_string(number) + "\r\n内容:" + platform::errorDescription(number);
}

// Every option's value by name: numbers for checks, buttons, lists and
// colours, texts for the rest.
using OptionValues = std::map<std::string, std::variant<std::int32_t, std::string>>;
OptionValues valuesOf(const settings::Options& o) {
    OptionValues v;
    for (const OptionKey& key : settings::allOptions()) {
        OptionKind kind = settings::kindOf(key.control);
        if (kind == OptionKind::Text || kind == OptionKind::DateText)
            v[settings::optionName(key)] = o.text(key);
        else
            v[settings::optionName(key)] = o.value(key);
    }
    return v;
}

class IniIoExTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.emplace();
        dir_ = home->dir;
        // Nothing of the user's own configuration folder (speech.conf) is read.
        userConfig_ = testsupport::makeTempDir();
        xdg_.emplace("XDG_CONFIG_HOME", userConfig_);
    }
    void TearDown() override {
        sim.reset();
        settings::setWritableProbeForTesting({});
        xdg_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::remove_all(userConfig_, ec);
    }

    Simulator& start() {
        sim = std::make_unique<Simulator>();
        sim->start();
        return *sim;
    }
    // The confirmed exit, which saves.
    void exitProgram() {
        messages.setAnswer(platform::MsgResult::Yes);
        ASSERT_TRUE(sim->QueryUnload());
        sim.reset();
        messages.setAnswer(platform::MsgResult::Ok);
        // The exit asked the application's event loop to end. None runs in a
        // test, and until one has, every dialog would end at once: run one.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    // The speech rate the voice's adjustment dialog shows; `newRate` > 0
    // sets it and closes with OK.
    int adjustRate(int newRate = 0) {
        int shown = -1;
        testsupport::WhenModalShows act([&](QDialog* d) {
            auto* slider = d->findChild<QSlider*>("rateSlider");
            ASSERT_TRUE(slider);
            shown = slider->value();
            if (newRate > 0) {
                slider->setValue(newRate);
                d->accept();
            } else {
                d->reject();
            }
        });
        sim->tape().TapeAdjust();
        EXPECT_TRUE(act.ran()) << "no speech voice";
        return shown;
    }
    std::string conf() const { return dir_ + "/Zuv4.conf"; }
    std::string file() const { return dir_ + "/Zuv4.in4"; }
    void writeRecord(const SettingsRecord& r) { testsupport::writeFile(file(), settings::encode(r)); }

    // Where a fresh start without a settings file puts the two windows.
    std::pair<QPoint, QPoint> startUpPositions() {
        Simulator fresh;
        fresh.start();
        return {fresh.display().pos(), fresh.console().pos()};
    }

    std::string dir_;
    std::string userConfig_;
    std::optional<testsupport::ScopedEnv> xdg_;
    MessageRecorder messages;
    std::unique_ptr<Simulator> sim;
    std::optional<testsupport::ProgramHome> home;
    std::optional<testsupport::ScopedExecutablePath> exe_;  // a test's own place
    testsupport::ScopedClock clock_{platform::clock::DateTime{2024, 5, 6, 10, 20, 30}};
};

}  // namespace

TEST_F(IniIoExTest, FirstRunWithoutChangesWritesTheDefaults) {
    start();
    EXPECT_TRUE(messages.messages().empty());
    const QPoint console = sim->console().pos();
    exitProgram();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kExitQuestion});

    const std::string bytes = testsupport::readFile(file());
    const unsigned char first[] = {
        0x00, 0x00, 0x00, 0x00,                                                              // folders
        0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,  // labels
        0x00, 0x00, 0x00, 0x00,                                                              // style, leading zero
        0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // panel pictures
        0x80, 0x80, 0x80, 0x00, 0x96, 0x96, 0x96, 0x00, 0xF8, 0xD2, 0x72, 0x00,  // digit colours
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,                                         // information numbers
        0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,  // stop name
        0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,
    };
    static_assert(sizeof first == 98);
    ASSERT_GE(bytes.size(), 98u);
    EXPECT_EQ(bytes.substr(0, 98), std::string(reinterpret_cast<const char*>(first), 98));
    // The only text that is not empty is today's date, ten bytes.
    EXPECT_EQ(bytes.size(), settings::kFixedSize + 10);

    settings::DecodeResult d = settings::decode(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.record.PreviewOptions.Label10, "2024/05/06");
    const auto& c = d.record.ConsoleState;
    EXPECT_EQ(c.frmCtl_HScroll1_0, 1);
    EXPECT_EQ(c.frmCtl_HScroll1_1, 0);
    EXPECT_EQ(c.frmCtl_Left, app::twipsOf(console.x()));
    EXPECT_EQ(c.frmCtl_Top, app::twipsOf(console.y()));
    EXPECT_EQ(d.record.CellCount, 24);
    // Beside it, the program's other settings file.
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"Zuv4.in4", "Zuv4.conf"}));
}

TEST_F(IniIoExTest, FolderTextIsWrittenAsItsByteCount) {
    start().options().setText2(0, "abc運賃");
    app::mdlIniIoEx::SaveSettings(*sim);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(testsupport::readFile(file()).substr(0, 11), std::string("\x07\x00"
                                                                       "abc\x89\x5E\x92\xC0\x00\x00",
                                                                       11));
}

TEST_F(IniIoExTest, EveryFieldSurvivesARestart) {
    Simulator& first = start();
    settings::Options& o = first.options();
    const OptionValues defaults = valuesOf(o);
    std::int32_t colour = 0x00102030;
    for (const OptionKey& key : settings::allOptions()) {
        switch (settings::kindOf(key.control)) {
        case OptionKind::Check: o.setValue(key, 1 - o.value(key)); break;
        case OptionKind::Index: o.setValue(key, static_cast<std::int32_t>(o.items(key).size()) - 1); break;
        case OptionKind::Colour: o.setValue(key, colour += 0x00030507); break;
        case OptionKind::Text: o.setText(key, "/路線/" + settings::optionName(key)); break;
        case OptionKind::DateText: o.setText(key, "2031/12/24"); break;
        case OptionKind::OptionButton: break;
        }
    }
    // The button of each group that is off at first.
    const std::pair<OptionControl, int> buttons[] = {
        {OptionControl::Option3, 1}, {OptionControl::Option3, 6}, {OptionControl::Option3, 2},
        {OptionControl::Option3, 5}, {OptionControl::Option6, 0}, {OptionControl::Option2, 1},
        {OptionControl::Option2, 3}, {OptionControl::Option7, 1}, {OptionControl::Option4, 2},
    };
    for (const auto& [control, index] : buttons) o.setValue({control, index}, -1);
    const OptionValues saved = valuesOf(o);
    // Every option differs from its start-up value, but for the middle
    // button of the three ticket-date buttons, off before and after.
    for (const auto& [name, value] : saved) {
        if (name != "Option4(1)") {
            EXPECT_NE(value, defaults.at(name)) << name;
        }
    }

    app::FrmCtl& c = first.console();
    c.HScroll1(0)->setValue(700);
    c.HScroll1(1)->setValue(1500);
    c.Check2()->setChecked(true);
    c.Check4()->click();
    c.Frame1_DblClick(1);
    c.move(123, 45);
    first.display().move(31, 17);
    // A different Shift / FillZero / ZeroMode for every cell.
    for (int i = 1; i <= 24; ++i) {
        controls::Y_Degit* cell = first.display().Degit(i);
        cell->setShift(static_cast<std::int16_t>((i - 1) % 3));
        cell->setFillZero(static_cast<std::int16_t>((i - 1) / 3 % 4));
        cell->setZeroMode(static_cast<std::int16_t>(1 + (i - 1) / 12));
    }
    for (int i = 0; i < 17; ++i) first.optionsDialog().CustomColours()[static_cast<size_t>(i)] = 0x000A0B00 + i;
    exitProgram();
    const std::string written = testsupport::readFile(file());

    Simulator& again = start();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kExitQuestion});
    EXPECT_EQ(valuesOf(again.options()), saved);

    app::FrmCtl& c2 = again.console();
    EXPECT_EQ(c2.HScroll1(0)->value(), 700);
    EXPECT_EQ(c2.HScroll1(1)->value(), 1500);
    // The sliders' reactions ran: labels and the stop-name strip follow.
    EXPECT_EQ(c2.Label1(0)->text(), "700");
    EXPECT_EQ(c2.Label1(1)->text(), "1500");
    EXPECT_EQ(again.display().ChimeiCtl()->Speed(), 700);
    EXPECT_EQ(again.display().ChimeiCtl()->ScrollStartWait(), 1500);
    EXPECT_TRUE(c2.Check2()->isChecked());
    EXPECT_TRUE(c2.Check4()->isChecked());
    EXPECT_EQ(c2.width(), app::px(9000 - 90));  // the preview panel is open
    EXPECT_EQ(c2.HiddenEntryFrame(), 1);
    EXPECT_EQ(c2.pos(), QPoint(123, 45));
    EXPECT_EQ(again.display().pos(), QPoint(31, 17));

    for (int i = 1; i <= 24; ++i) {
        SCOPED_TRACE(i);
        const controls::Y_Degit* cell = again.display().Degit(i);
        EXPECT_EQ(cell->Shift(), (i - 1) % 3);
        EXPECT_EQ(cell->FillZero(), (i - 1) / 3 % 4);
        EXPECT_EQ(cell->ZeroMode(), 1 + (i - 1) / 12);
        EXPECT_EQ(cell->BackColor(), again.options().Command8(0));
        EXPECT_EQ(cell->DegitForeColor(), again.options().Command8(2));
    }
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(again.optionsDialog().CustomColours()[static_cast<size_t>(i)], 0x000A0B00 + i);
    EXPECT_EQ(again.optionsDialog().Y_Degit1()->BackColor(), again.options().Command8(0));
    // The options were applied to the display at the end: labels hidden with
    // Check1 off, the stop-name font from Combo3.
    EXPECT_TRUE(again.display().lblSeiriNum(1)->isHidden());
    EXPECT_EQ(again.display().ChimeiCtl()->FontMode(), 4);

    // Nothing was lost on the way: saving again writes the same bytes.
    exitProgram();
    EXPECT_EQ(testsupport::readFile(file()), written);
}

TEST_F(IniIoExTest, StyleBeyondItsListStopsTheLoadThere) {
    const auto [displayAt, consoleAt] = startUpPositions();
    SettingsRecord r;
    r.DataFolders.Text2_0 = "/運賃";
    r.DataFolders.Text2_1 = "/放送";
    r.PanelOptions.Check1 = 0;
    r.PanelOptions.Command5_0 = 0x010203;
    r.PanelOptions.Command5_1 = 0x040506;
    r.PanelOptions.Command5_2 = 0x070809;
    r.PanelOptions.Combo2 = 12;  // one past the last style
    r.PanelOptions.Check2 = 1;
    r.DigitOptions.Command8_0 = 0x111111;
    r.DigitOptions.Command8_1 = 0x222222;
    r.DigitOptions.Command8_2 = 0x333333;
    r.StopNameOptions.Command9_0 = 0x444444;
    r.StopNameOptions.Command9_1 = 0x555555;
    r.StopNameOptions.Combo6 = 2;
    r.StopNameOptions.Command9_2 = 0x666666;
    r.StopNameOptions.Combo5 = 3;
    r.StopNameOptions.Check5 = 1;
    r.ConsoleState.frmCtl_Left = 1500;
    r.ConsoleState.frmCtl_Top = 750;
    r.DisplayPosition.Form1_Left = 3000;
    r.DisplayPosition.Form1_Top = 1500;
    r.CustomColours[3] = 0x00ABCDEF;
    r.CellDigitSettings[0] = {2, 3, 1};
    writeRecord(r);

    Simulator& s = start();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, failureText(platform::err::kInvalidPropertyValue));
    EXPECT_EQ(messages.messages()[0].title, platform::kAppTitle);
    EXPECT_EQ(messages.messages()[0].buttons, platform::MsgButtons::Ok);

    // Applied before the refused value.
    EXPECT_EQ(s.options().Text2(0), "/運賃");
    EXPECT_EQ(s.options().Text2(1), "/放送");
    EXPECT_EQ(s.options().Check1(), 0);
    EXPECT_EQ(s.options().Command5(0), 0x010203);
    EXPECT_EQ(s.options().Command5(2), 0x070809);
    EXPECT_EQ(s.optionsDialog().CustomColours()[3], 0x00ABCDEF);
    const controls::Y_Degit* cell = s.display().Degit(1);
    EXPECT_EQ(cell->BackColor(), 0x111111);
    EXPECT_EQ(cell->BaseForeColor(), 0x222222);
    EXPECT_EQ(cell->DegitForeColor(), 0x333333);
    EXPECT_EQ(cell->Shift(), 2);
    EXPECT_EQ(cell->ZeroMode(), 3);
    EXPECT_EQ(cell->FillZero(), 1);
    EXPECT_EQ(s.display().TimeDegit(1)->BackColor(), 0x111111);
    const controls::ChimeiCtl_C2* strip = s.display().ChimeiCtl();
    EXPECT_EQ(strip->BackColor(), 0x444444);
    EXPECT_EQ(strip->ForeColor(), 0x555555);
    EXPECT_EQ(strip->TsugiwaMode(), 2);
    EXPECT_EQ(strip->TsugiwaColor(), 0x666666);
    EXPECT_EQ(strip->TsugiwaFontMode(), 3);
    EXPECT_TRUE(strip->TsugiwaBold());

    // Nothing after it: the style and the rest of the options keep their
    // start-up values, the windows their places, and the options were not
    // applied again (the labels stay shown although Check1 is off).
    EXPECT_EQ(s.options().Combo2(), 0);
    EXPECT_EQ(s.options().Check2(), 0);
    EXPECT_EQ(s.options().Command8(0), 0x808080);
    EXPECT_EQ(s.options().Combo6(), -1);
    EXPECT_EQ(s.display().pos(), displayAt);
    EXPECT_EQ(s.console().pos(), consoleAt);
    EXPECT_FALSE(s.display().lblSeiriNum(1)->isHidden());
}

TEST_F(IniIoExTest, ConsoleValuesTheConsoleRefusesStopTheLoad) {
    const QPoint displayAt = startUpPositions().first;
    using State = settings::ConsoleStateSection;
    struct Case {
        const char* what;
        void (*breakIt)(State&);
        int error;
        int speed;         // the speed slider afterwards: 700 once it was reached
        bool panelOpened;  // the preview button was reached before the failure
    } cases[] = {
        {"speed beyond 16 bits", [](State& c) { c.frmCtl_HScroll1_0 = 40000; }, platform::err::kOverflow, 1, false},
        {"wait below 16 bits", [](State& c) { c.frmCtl_HScroll1_1 = -32769; }, platform::err::kOverflow, 700, false},
        {"speed off the slider", [](State& c) { c.frmCtl_HScroll1_0 = 0; }, platform::err::kInvalidPropertyValue, 1,
         false},
        {"wait off the slider", [](State& c) { c.frmCtl_HScroll1_1 = 3001; }, platform::err::kInvalidPropertyValue, 700,
         false},
        {"preview button 2", [](State& c) { c.frmCtl_Check4 = 2; }, platform::err::kInvalidPropertyValue, 700, false},
        {"entry frame 2", [](State& c) { c.HiddenEntryFrame = 2; }, platform::err::kSubscriptOutOfRange, 700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRecord r;
        r.DataFolders.Text2_0 = "/運賃";
        r.PanelOptions.Check1 = 0;
        r.ConsoleState.frmCtl_Left = 1500;
        r.ConsoleState.frmCtl_Top = 750;
        r.ConsoleState.frmCtl_Check4 = 1;
        r.ConsoleState.frmCtl_HScroll1_0 = 700;
        r.DisplayPosition.Form1_Left = 3000;
        r.DisplayPosition.Form1_Top = 1500;
        c.breakIt(r.ConsoleState);
        writeRecord(r);
        messages.clear();

        Simulator& s = start();
        EXPECT_EQ(messages.texts(), std::vector<std::string>{failureText(c.error)});
        EXPECT_EQ(s.options().Text2(0), "/運賃");
        EXPECT_EQ(s.console().pos(), QPoint(100, 50));  // the first console step ran
        EXPECT_EQ(s.console().HScroll1(0)->value(), c.speed);
        EXPECT_EQ(s.console().Check4()->isChecked(), c.panelOpened);
        EXPECT_EQ(s.console().HiddenEntryFrame(), 0);
        EXPECT_EQ(s.display().pos(), displayAt);
        EXPECT_FALSE(s.display().lblSeiriNum(1)->isHidden());
        sim.reset();
    }
}

TEST_F(IniIoExTest, UnreadableFilesApplyNothing) {
    SettingsRecord r;
    r.DataFolders.Text2_0 = "/運賃";
    r.SoundOptions.txtSelectSound_0 = "chime.wav";
    r.DigitOptions.Command8_0 = 0x111111;
    const std::string whole = settings::encode(r);
    const std::size_t sound = whole.find("chime.wav");
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    } cases[] = {
        {"a text cut by the end", whole.substr(0, sound + 3), platform::err::kInputPastEnd},
        // The broadcast folder's count, after the 2 + 5 bytes of "/運賃".
        {"a count past the end",
         whole.substr(0, 7) + "\xFF\x7F"
                              "abc",
         platform::err::kInputPastEnd},
        {"a negative count", whole.substr(0, 7) + std::string("\x00\x80", 2) + whole.substr(9),
         platform::err::kInvalidCall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(file(), c.bytes);
        messages.clear();
        Simulator& s = start();
        EXPECT_EQ(messages.texts(), std::vector<std::string>{failureText(c.error)});
        EXPECT_EQ(s.options().Text2(0), "");
        EXPECT_EQ(s.display().Degit(1)->BackColor(), 0x808080);
        sim.reset();
    }

    // A folder where the file should be.
    fs::remove(file());
    fs::create_directory(file());
    messages.clear();
    start();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{failureText(platform::err::kPathFileAccess)});
}

TEST_F(IniIoExTest, FieldsAfterTheEndOfAShortFileKeepTheirStartUpValues) {
    const auto [displayAt, consoleAt] = startUpPositions();
    SettingsRecord r;
    r.DataFolders.Text2_0 = "/運賃";
    r.StopNameOptions.Combo3 = 2;
    r.ConsoleState.frmCtl_HScroll1_0 = 700;
    r.ConsoleState.frmCtl_HScroll1_1 = 1500;
    r.ConsoleState.frmCtl_Check4 = 1;
    r.ConsoleState.frmCtl_Left = 1500;
    r.DisplayPosition.Form1_Left = 3000;
    r.CustomColours[0] = 7;
    r.CellDigitSettings[5] = {1, 1, 1};
    const std::string whole = settings::encode(r);
    // Cut right after the two sliders: 12 bytes of console state, the display
    // position, the custom colours, the count and the cells are missing.
    testsupport::writeFile(file(), whole.substr(0, whole.size() - (12 + 8 + 68 + 2 + 144)));

    Simulator& s = start();
    EXPECT_TRUE(messages.messages().empty()) << messages.texts().front();
    EXPECT_EQ(s.options().Text2(0), "/運賃");
    EXPECT_EQ(s.console().HScroll1(0)->value(), 700);
    EXPECT_EQ(s.console().HScroll1(1)->value(), 1500);
    EXPECT_FALSE(s.console().Check4()->isChecked());
    EXPECT_EQ(s.console().pos(), consoleAt);
    EXPECT_EQ(s.display().pos(), displayAt);
    EXPECT_EQ(s.optionsDialog().CustomColours()[0], 0);
    EXPECT_EQ(s.display().Degit(6)->Shift(), 0);
    EXPECT_EQ(s.display().ChimeiCtl()->FontMode(), 2);  // applied at the end
}

TEST_F(IniIoExTest, AFileTooShortForItsFirstSectionIsNoFileAfterTheMessage) {
    SettingsRecord r;
    r.DataFolders.Text2_0 = "/運賃";
    const std::string whole = settings::encode(r);
    const std::string defaults = [&] {
        start();
        exitProgram();
        return testsupport::readFile(file());
    }();
    // Empty; cut inside the first text; cut inside the second text's count.
    for (const std::string& bytes : {std::string(), whole.substr(0, 5), whole.substr(0, 8)}) {
        SCOPED_TRACE(bytes.size());
        testsupport::writeFile(file(), bytes);
        messages.clear();
        Simulator& s = start();
        EXPECT_EQ(messages.texts(), std::vector<std::string>{failureText(platform::err::kInputPastEnd)});
        // Colours as at every first start, not black on black.
        EXPECT_EQ(s.display().Degit(1)->BackColor(), 0x808080);
        EXPECT_EQ(s.options().Command8(2), 0x72D2F8);
        EXPECT_EQ(s.options().Text2(0), "");
        exitProgram();
        EXPECT_EQ(testsupport::readFile(file()), defaults);
    }
}

TEST_F(IniIoExTest, FailedSaveShowsTheMessageKeepsTheOldFileAndStillEnds) {
    // An installed program whose configuration folder is read-only. Root may
    // write anywhere, so the run takes the rights of the user "nobody".
    const std::string app = dir_ + "/app";
    const std::string config = dir_ + "/config/Zuv4";
    fs::create_directories(app);
    fs::create_directories(config);
    exe_.emplace(app + "/Zuv4");
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", dir_ + "/config");
    SettingsRecord before;
    before.DataFolders.Text2_0 = "/前の設定";
    const std::string previous = settings::encode(before);
    testsupport::writeFile(config + "/Zuv4.in4", previous);
    ::chmod(dir_.c_str(), 0755);
    ::chmod((dir_ + "/config").c_str(), 0755);
    ::chmod((config + "/Zuv4.in4").c_str(), 0644);
    ::chmod(config.c_str(), 0555);
    ::chmod(app.c_str(), 0555);

    bool dropped = false;
    if (::geteuid() == 0) {
        if (::seteuid(65534) != 0) GTEST_SKIP() << "cannot take another user's rights";
        dropped = true;
    }
    Simulator& s = start();
    const bool loadedFromConfig = s.options().Text2(0) == "/前の設定";
    s.options().setText2(0, "/新しい設定");
    messages.setAnswer(platform::MsgResult::Yes);
    const bool ended = s.QueryUnload();
    const bool hidden = !s.console().isVisible() && !s.display().isVisible();
    sim.reset();
    if (dropped) {
        ASSERT_EQ(::seteuid(0), 0);
    }

    EXPECT_TRUE(loadedFromConfig);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(hidden);
    // Each settings file that could not be written is named by what could
    // not be written: the folder.
    const std::string named = "（" + config + "）";
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{kExitQuestion, failureText(platform::err::kPermissionDenied) + named,
                                        failureText(platform::err::kPermissionDenied) + named}));
    EXPECT_EQ(testsupport::readFile(config + "/Zuv4.in4"), previous);
    EXPECT_EQ(namesIn(config), std::set<std::string>{"Zuv4.in4"});
    EXPECT_TRUE(namesIn(app).empty());
}

TEST_F(IniIoExTest, BacklightStartsOffWhileThePreviewPanelIsRestored) {
    Simulator& first = start();
    first.options().setCommand5(0, 0x000011);
    first.options().setCommand5(2, 0x000022);
    first.console().Option4(2)->click();
    first.console().Check4()->click();
    ASSERT_TRUE(first.console().Option4(2)->isChecked());
    exitProgram();

    Simulator& again = start();
    EXPECT_TRUE(again.console().Option4(0)->isChecked());
    EXPECT_FALSE(again.console().Option4(2)->isChecked());
    EXPECT_EQ(again.backlightIndex(), 0);
    EXPECT_EQ(again.display().lblSeiriNum(1)->palette().color(QPalette::WindowText), QColor(0x11, 0, 0));
    EXPECT_TRUE(again.console().Check4()->isChecked());
    EXPECT_EQ(again.console().Check4()->text(), "<<");
    EXPECT_EQ(again.console().width(), app::px(9000 - 90));
}

TEST_F(IniIoExTest, InstalledProgramStartsAtTheInstalledSamples) {
    // <prefix>/bin/Zuv4 with <prefix>/share/zuv4/samples/routes; the bin
    // folder counts as read-only.
    const std::string bin = dir_ + "/prefix/bin";
    const std::string samples = dir_ + "/prefix/share/zuv4/samples/routes";
    fs::create_directories(bin);
    fs::create_directories(samples);
    exe_.emplace(bin + "/Zuv4");
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", dir_ + "/config");
    settings::setWritableProbeForTesting([bin](const std::string& folder) { return folder != bin; });

    testsupport::writeFile(samples + "/40.hy3", "");
    testsupport::writeFile(samples + "/7.hy3", "");
    Simulator& s = start();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(s.options().Text2(0), samples);
    EXPECT_EQ(s.options().Text2(1), samples);
    // The first start shows how to set a route, with the lowest sample route,
    // over the board until the first key.
    QPointer<QLabel> hint = s.display().findChild<QLabel*>("firstStartHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains("サンプルの系統 7")) << hint->text().toStdString();
    s.console().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.console()));
    QTest::keyClick(&s.console(), Qt::Key_1);
    EXPECT_TRUE(QTest::qWaitFor([&hint] { return hint.isNull(); }));
    EXPECT_EQ(s.console().Label2(2)->text(), "1");  // the key still did its work
    s.options().setText2(1, "/自分の放送");
    exitProgram();
    EXPECT_TRUE(namesIn(bin).empty());
    ASSERT_TRUE(fs::exists(dir_ + "/config/Zuv4/Zuv4.in4"));

    // The next start reads the user's own choices.
    Simulator& again = start();
    EXPECT_EQ(again.options().Text2(0), samples);
    EXPECT_EQ(again.options().Text2(1), "/自分の放送");
    EXPECT_EQ(again.display().findChild<QLabel*>("firstStartHint"), nullptr);
    sim.reset();

    // Where it may write its own folder (root), an installed program still
    // keeps its settings in the configuration folder and starts at the
    // samples.
    fs::remove_all(dir_ + "/config");
    settings::setWritableProbeForTesting([](const std::string&) { return true; });
    Simulator& asRoot = start();
    EXPECT_EQ(asRoot.options().Text2(0), samples);
    exitProgram();
    EXPECT_TRUE(namesIn(bin).empty());
    EXPECT_TRUE(fs::exists(dir_ + "/config/Zuv4/Zuv4.in4"));

    // Without the installed data it is a portable copy: settings beside it,
    // the empty folders of a first start.
    fs::remove_all(dir_ + "/prefix/share");
    Simulator& portable = start();
    EXPECT_EQ(portable.options().Text2(0), "");
    EXPECT_EQ(portable.display().findChild<QLabel*>("firstStartHint"), nullptr);
    EXPECT_EQ(portable.options().Text2(1), "");
    exitProgram();
    EXPECT_EQ(namesIn(bin), (std::set<std::string>{"Zuv4.in4", "Zuv4.conf"}));
}

// The route editor keeps its recent files in Zuv4.conf while the simulator
// runs: the simulator's exit writes them as the file has them then.
TEST_F(IniIoExTest, RecentFilesTheEditorAddedMeanwhileSurviveTheExit) {
    testsupport::writeFile(conf(), "[recent_files]\nfile1=/old/1.hy3\n");
    start();
    adjustRate(260);
    testsupport::writeFile(conf(), "[recent_files]\nfile1=/new/2.hy3\nfile2=/old/1.hy3\n");
    exitProgram();
    const std::string written = testsupport::readFile(conf());
    EXPECT_NE(written.find("[recent_files]\nfile1=/new/2.hy3\nfile2=/old/1.hy3\n"), std::string::npos) << written;
    EXPECT_NE(written.find("rate=260\n"), std::string::npos) << written;

    // Emptied by the editor meanwhile: emptied.
    start();
    testsupport::writeFile(conf(), "[speech]\nrate=260\n");
    exitProgram();
    EXPECT_EQ(testsupport::readFile(conf()).find("recent_files"), std::string::npos);
}

// Zuv4.conf, the settings beyond this file, goes with it.
TEST_F(IniIoExTest, VoiceSettingsAndUnknownKeysOfTheOtherFileSurviveARestart) {
    testsupport::writeFile(conf(), "# mine\n[later]\nfeature=on\n");
    start();
    EXPECT_EQ(adjustRate(), platform::speech::kRateDefault);
    adjustRate(260);
    // Kept at the confirmed exit, not before.
    EXPECT_EQ(testsupport::readFile(conf()), "# mine\n[later]\nfeature=on\n");
    exitProgram();
    const std::string written = testsupport::readFile(conf());
    EXPECT_NE(written.find("# mine\n[later]\nfeature=on\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[speech]\nrate=260\n"), std::string::npos) << written;
    EXPECT_TRUE(fs::exists(file()));

    start();
    EXPECT_EQ(adjustRate(), 260);
    EXPECT_EQ(sim->extraSettings().get(settings::keys::kSpeechRate), 260);
}

TEST_F(IniIoExTest, EnglishSwitchedFromTheMenuSurvivesARestart) {
    testsupport::writeFile(conf(), "[english]\nswitch_seconds=7\n");
    for (bool on : {true, false}) {
        start();
        EXPECT_EQ(sim->display().ChimeiCtl()->EnglishSwitchMs(), 7000);
        EXPECT_EQ(sim->englishEnabled(), !on);
        ASSERT_TRUE(displaymenu::toggleEnglish(*sim));
        EXPECT_EQ(sim->englishEnabled(), on);
        exitProgram();
        const std::string written = testsupport::readFile(conf());
        EXPECT_NE(written.find(std::string("[english]\nswitch_seconds=7\nenabled=") + (on ? "true" : "false")),
                  std::string::npos)
            << written;
    }
    start();
    EXPECT_FALSE(sim->englishEnabled());
}

TEST_F(IniIoExTest, OldSpeechSettingsAreTakenOver) {
    fs::create_directories(userConfig_ + "/Zuv4");
    testsupport::writeFile(userConfig_ + "/Zuv4/speech.conf", "rate=300\n");
    start();
    EXPECT_EQ(adjustRate(), 300);
    exitProgram();
    EXPECT_NE(testsupport::readFile(conf()).find("rate=300\n"), std::string::npos);
}

TEST_F(IniIoExTest, ADamagedOrStrangeOtherFileGivesTheDefaultsAndLeavesThisFileAlone) {
    // Zuv4.in4 with a folder of its own.
    start().options().setText2(0, "/運賃");
    exitProgram();
    const std::string settingsBytes = testsupport::readFile(file());

    struct Case {
        const char* what;
        void (*make)(const std::string&);
    } cases[] = {
        {"binary",
         [](const std::string& p) { testsupport::writeFile(p, std::string("\x00\xFF\x89[speech]\nrate=300\n", 19)); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(conf());
        c.make(conf());
        messages.clear();
        Simulator& s = start();
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(s.options().Text2(0), "/運賃");
        EXPECT_EQ(adjustRate(), platform::speech::kRateDefault);
        sim.reset();
        EXPECT_EQ(testsupport::readFile(file()), settingsBytes);
    }
}

TEST_F(IniIoExTest, NamesCodePage932SpellsAnotherWayFindTheirFilesAfterARestart) {
    // Folders as Linux input methods type them; code page 932 reads its
    // codes for 〜 − ‖ ¢ back as ～ － ∥ ￠.
    const std::string fares = dir_ + "/波〜線−‖¢";
    fs::create_directories(fares);
    const std::string sound = fares + "/チャイム.wav";
    fs::copy_file(testsupport::sourceDir() + "/samples/sounds/key.wav", sound);
    // Bytes that are no code page 932 at all, in the broadcast folder.
    SettingsRecord r;
    r.DataFolders.Text2_1 = "@@";
    std::string bytes = settings::encode(r);
    const std::string odd = "/x\x85\x40y";  // 0x8540 has no character
    bytes.replace(bytes.find(std::string("\x02\x00@@", 4)), 4, std::string(1, char(odd.size())) + '\0' + odd);
    testsupport::writeFile(file(), bytes);

    // Typed into the fare folder's box, picked for the route-setting sound.
    Simulator& first = start();
    settings::FrmOption& dialog = first.optionsDialog();
    dialog.Text2(0)->clear();
    testsupport::typeIn(dialog.Text2(0), QString::fromStdString(fares));
    testsupport::WhenModalShows pick([&](QDialog* shown) {
        auto* d = qobject_cast<QFileDialog*>(shown);
        ASSERT_NE(d, nullptr);
        testsupport::typeFileName(d, QString::fromStdString(sound));
        shown->accept();
    });
    dialog.cmdSelectSound(0)->click();
    ASSERT_TRUE(pick.ran());
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(first.options().Text2(0), fares);
    EXPECT_EQ(first.options().txtSelectSound(0), sound);
    exitProgram();
    const std::string saved = testsupport::readFile(file());
    EXPECT_NE(saved.find(platform::cp932::encode(fares)), std::string::npos);
    EXPECT_NE(saved.find(odd), std::string::npos) << "the odd bytes are written back as they were";

    Simulator& again = start();
    EXPECT_EQ(again.options().Text2(0), fares);
    EXPECT_EQ(again.options().txtSelectSound(0), sound);
    // The multimedia command reads the name through code page 932 as well.
    const std::string open = "open \"" + platform::cp932::encode(sound) + "\" type waveaudio alias pathsS1 wait";
    EXPECT_EQ(platform::mci::sendString(open), 0);
    platform::mci::sendString("close pathsS1");
}

TEST_F(IniIoExTest, AReadOnlyCopyStartsFromTheFileBesideItAndKeepsTheUsersOwnFile) {
    settings::setWritableProbeForTesting([this](const std::string& folder) { return folder != dir_; });
    SettingsRecord shipped;
    shipped.DataFolders.Text2_0 = "/同梱の運賃";
    writeRecord(shipped);
    const std::string users = userConfig_ + "/Zuv4/Zuv4.in4";

    Simulator& s = start();
    EXPECT_EQ(s.options().Text2(0), "/同梱の運賃");
    s.options().setText2(1, "/自分の放送");
    exitProgram();
    EXPECT_EQ(testsupport::readFile(file()), settings::encode(shipped)) << "the shipped file is kept";
    ASSERT_TRUE(fs::exists(users));

    // From now on the user's file is read.
    SettingsRecord changed = shipped;
    changed.DataFolders.Text2_0 = "/更新された同梱";
    writeRecord(changed);
    Simulator& again = start();
    EXPECT_EQ(again.options().Text2(0), "/同梱の運賃");
    EXPECT_EQ(again.options().Text2(1), "/自分の放送");
}

TEST_F(IniIoExTest, AReadOnlyFileIsKeptWithTheMessageAndALinkIsFollowed) {
    start().options().setText2(0, "/一回目");
    exitProgram();
    const std::string first = testsupport::readFile(file());
    ::chmod(file().c_str(), 0444);
    start().options().setText2(0, "/二回目");
    exitProgram();
    EXPECT_EQ(testsupport::readFile(file()), first);
    EXPECT_EQ(messages.texts().back(), failureText(platform::err::kPermissionDenied) + "（" + file() + "）");

    // A link to a file kept elsewhere: that file takes the settings.
    fs::remove(file());
    fs::create_directories(dir_ + "/kept");
    fs::rename(dir_ + "/Zuv4.conf", dir_ + "/kept/mine.conf");
    fs::create_symlink("kept/mine.conf", dir_ + "/Zuv4.conf");
    testsupport::writeFile(dir_ + "/kept/mine.in4", first);
    fs::create_symlink("kept/mine.in4", file());
    Simulator& linked = start();
    EXPECT_EQ(linked.options().Text2(0), "/一回目");
    linked.options().setText2(0, "/三回目");
    // An earlier save that was killed left its temporary file behind.
    testsupport::writeFile(dir_ + "/kept/mine.in4.tmpAb12Cd", "half");
    exitProgram();
    EXPECT_TRUE(fs::is_symlink(file()));
    settings::LoadResult back = settings::load(dir_ + "/kept/mine.in4");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.record.DataFolders.Text2_0, "/三回目");
    EXPECT_EQ(namesIn(dir_ + "/kept"), (std::set<std::string>{"mine.in4", "mine.conf"}));
}

TEST_F(IniIoExTest, ASaveWithNoHomeAndAReadOnlyFolderNamesWhatCouldNotBeWritten) {
    settings::setWritableProbeForTesting([this](const std::string& folder) { return folder != dir_; });
    xdg_.reset();
    testsupport::ScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
    testsupport::ScopedEnv noHome("HOME", std::nullopt);
    // The configuration folder then comes from the password database; a user
    // who may not write there (root may) sees what could not be written.
    const std::string config = settings::configFolder();
    start();
    bool dropped = false;
    if (::geteuid() == 0) {
        if (::seteuid(65534) != 0) GTEST_SKIP() << "cannot take another user's rights";
        dropped = true;
    }
    exitProgram();
    if (dropped) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ASSERT_GE(messages.texts().size(), 2u);
    const std::string shown = messages.texts()[1];
    EXPECT_EQ(shown.find(failureText(platform::err::kFileNotFound) + "\r\n"), std::string::npos);
    const std::size_t open = shown.find("（");
    ASSERT_NE(open, std::string::npos) << shown;
    const std::string named = shown.substr(open + 3, shown.size() - open - 6);
    EXPECT_EQ(config.rfind(named, 0), 0u) << named << " is not on the way to " << config;
}
