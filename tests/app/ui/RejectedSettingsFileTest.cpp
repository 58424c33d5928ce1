// A settings file that the start-up cannot read: the error message, every
// option, the console and both windows exactly as a start without any file
// leaves them, and the file on disk untouched (nothing is written before
// the exit). A file that reads but holds a value a control refuses is
// applied up to that control; it too stays on disk as it was.
#include "app/ui/IniIoEx.h"
#include "app/ui/Simulator.h"
#include "companion/Companion.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "settings/SettingsFile.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

#include <filesystem>
#include <map>

using app::Simulator;
using settings::SettingsRecord;
using testsupport::MessageRecorder;
namespace fs = std::filesystem;
namespace ini = app::mdlIniIoEx;

namespace {

std::string failureText(int number) {
    return "エラー Code:" + std::to_string(number) + "\r\n内容:" + platform::errorDescription(number);
}

// What the running program would save: every field it carries.
SettingsRecord stateOf(Simulator& s) {
    SettingsRecord r;
    ini::GetOptionInfo(s.options(), r);
    ini::GetCtrlDataInfo(s.console(), r);
    ini::GetFormInfo(s.display(), r);
    ini::GetCellDigitSettings(s.display(), r);
    return r;
}

class RejectedSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        home.emplace();
        dir = home->dir;
        // What a start without any settings file gives.
        Simulator fresh;
        fresh.start();
        startUp = stateOf(fresh);
        ASSERT_TRUE(messages.messages().empty());
    }
    void TearDown() override {
        sim.reset();
        fs::remove_all(dir);
    }

    std::string file() const { return dir + "/Zuv4.in4"; }
    Simulator& start() {
        sim = std::make_unique<Simulator>();
        sim->start();
        return *sim;
    }

    std::string dir;
    std::optional<testsupport::ProgramHome> home;
    testsupport::ScopedClock clock{platform::clock::DateTime{2024, 5, 6, 10, 20, 30}};
    SettingsRecord startUp;
    MessageRecorder messages;
    std::unique_ptr<Simulator> sim;
};

}  // namespace

TEST_F(RejectedSettingsFile, AnUnreadableFileAppliesNothingAndStaysAsItWas) {
    SettingsRecord saved;
    saved.DataFolders.Text2_0 = "/運賃";
    saved.DataFolders.Text2_1 = "/放送";
    saved.DigitOptions.Command8_0 = 0x111111;
    saved.ConsoleState.frmCtl_HScroll1_0 = 700;
    saved.CustomColours[3] = 0x123456;
    const std::string whole = settings::encode(saved);
    // The second text starts after the 2 + 5 bytes of "/運賃".
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    } cases[] = {
        {"a negative text count", whole.substr(0, 7) + std::string("\x00\x80", 2) + whole.substr(9),
         platform::err::kInvalidCall},
        {"a text count past the end",
         whole.substr(0, 7) + "\xFF\x7F"
                              "abc",
         platform::err::kInputPastEnd},
        {"cut inside a text", whole.substr(0, 10), platform::err::kInputPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(file(), c.bytes);
        const auto disk = testsupport::folderOnDisk(dir);
        messages.clear();
        Simulator& s = start();
        EXPECT_EQ(messages.texts(), std::vector<std::string>{failureText(c.error)});
        EXPECT_EQ(stateOf(s), startUp);
        EXPECT_EQ(testsupport::folderOnDisk(dir), disk);
        sim.reset();
    }

    // Places where no file can be read.
    fs::remove(file());
    fs::create_directory(file());
    messages.clear();
    EXPECT_EQ(stateOf(start()), startUp);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{failureText(platform::err::kPathFileAccess)});
    sim.reset();
    fs::remove(file());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    const auto disk = testsupport::folderOnDisk(dir);
    messages.clear();
    EXPECT_EQ(stateOf(start()), startUp);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{failureText(platform::err::kDeviceUnavailable)});
    EXPECT_EQ(testsupport::folderOnDisk(dir), disk);
}

TEST_F(RejectedSettingsFile, AValueAControlRefusesLeavesTheFileAsItWas) {
    SettingsRecord saved;
    saved.DataFolders.Text2_0 = "/運賃";
    saved.PanelOptions.Combo2 = 12;  // one past the last ticket label style
    testsupport::writeFile(file(), settings::encode(saved));
    const auto disk = testsupport::folderOnDisk(dir);

    Simulator& s = start();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{failureText(platform::err::kInvalidPropertyValue)});
    EXPECT_EQ(s.options().Text2(0), "/運賃");  // applied before the refusal
    EXPECT_EQ(s.options().Combo2(), startUp.PanelOptions.Combo2);
    EXPECT_EQ(testsupport::folderOnDisk(dir), disk);
}
