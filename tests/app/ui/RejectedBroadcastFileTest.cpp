// A broadcast file that a reset cannot use is silent. Whether it cannot be
// opened at all (missing, a folder, a named pipe) or is unreadable (a line
// with more than three fields), the route set has no announcements: none of
// the route before is spoken over its board. The tape group is switched
// off, nothing is shown, and the file and its folder are untouched on disk.
#include "app/ui/Simulator.h"
#include "platform/Cp932.h"
#include "tests/app/logic/ConsoleDoubles.h"
#include "tests/app/ui/RunningSimulator.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

using app::Simulator;
using testsupport::MessageRecorder;
namespace fs = std::filesystem;

namespace {

class RejectedBroadcastFile : public apptest::RunningSimulator {
protected:
    void SetUp() override {
        const std::string routes = testsupport::sourceDir() + "/samples/routes/";
        fs::copy_file(routes + "12.hy3", dir + "/12.hy3");
        fs::copy_file(routes + "12tp.csv", dir + "/12tp.csv");
        // Each of these routes has good fares but a broadcast file that
        // cannot be used.
        for (const char* route : {"201", "202", "203", "204", "205"})
            fs::copy_file(routes + "12.hy3", dir + "/" + route + ".hy3");
        fs::create_directory(dir + "/202tp.csv");
        ASSERT_EQ(::mkfifo((dir + "/203tp.csv").c_str(), 0600), 0);
        testsupport::writeFile(dir + "/204tp.csv",
                               platform::cp932::encode("次は、中央駅前です,1,0\r\n次は本町です,0,1\r\n"));
        testsupport::writeFile(dir + "/205tp.csv",
                               platform::cp932::encode("\"次は中央駅前です\",1,0\r\n\"本町\",0,1,\r\n"));

        startSimulator([this] { return std::make_unique<consoletest::RecordingVoice>(&said); });
    }

    void reset(const std::string& route) {
        click(sim->console().CommandButton1(10));
        for (char ch : route) click(sim->console().CommandButton1(ch - '0'));
        click(sim->console().CommandButton1(11));
        click(sim->console().CommandButton1(1));
        click(sim->console().Command1(1));
    }
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (int i = 1; i <= sim->tape().GetEntryCount(); ++i) t.push_back(sim->tape().GetText(i));
        return t;
    }

    std::vector<std::string> said;
    MessageRecorder messages;
};

}  // namespace

TEST_F(RejectedBroadcastFile, FilesThatCannotBeOpenedLeaveTheRouteWithoutAnnouncements) {
    const auto disk = testsupport::folderOnDisk(dir);
    for (const char* route : {"201", "202", "203"}) {
        SCOPED_TRACE(std::string("route ") + route);
        reset("12");
        ASSERT_TRUE(sim->tape().SpeechAvailable());
        ASSERT_GT(sim->tape().GetEntryCount(), 2);
        click(sim->console().cmdTapeNext());
        click(sim->console().cmdTapeNext());
        ASSERT_EQ(sim->tape().GetCurrentEntry(), 2);

        reset(route);
        EXPECT_EQ(sim->logic().state().RouteFileName, route);  // the fares were set
        EXPECT_TRUE(texts().empty());
        EXPECT_EQ(sim->tape().GetCurrentEntry(), 0);
        EXPECT_FALSE(sim->console().grpY_Tape()->isEnabled());
        // 表示消去 twice brings the tape group back with nothing to say, and
        // 送り does not step the board through route 12's link flags.
        click(sim->console().Check1());
        click(sim->console().Check1());
        ASSERT_TRUE(sim->console().grpY_Tape()->isEnabled());
        said.clear();
        click(sim->console().cmdTapeNext());
        EXPECT_TRUE(said.empty());
        EXPECT_EQ(sim->logic().state().CurrentIndex, 0);
    }
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(testsupport::folderOnDisk(dir), disk);
    EXPECT_FALSE(fs::exists(dir + "/201tp.csv"));
}

TEST_F(RejectedBroadcastFile, AnUnreadableFileAnnouncesNoneOfItsLines) {
    reset("204");
    ASSERT_EQ(texts(), (std::vector<std::string>{"次は、中央駅前です", "次は本町です"}));
    const auto disk = testsupport::folderOnDisk(dir);

    said.clear();
    reset("205");
    EXPECT_EQ(sim->tape().GetEntryCount(), 0);
    EXPECT_EQ(sim->tape().GetCurrentEntry(), 0);
    EXPECT_FALSE(sim->console().grpY_Tape()->isEnabled());
    // Restoring the display brings the tape group back; it has nothing to say.
    click(sim->console().Check1());
    click(sim->console().Check1());
    ASSERT_TRUE(sim->console().grpY_Tape()->isEnabled());
    click(sim->console().cmdTapeNext());
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(sim->tape().GetCurrentEntry(), 0);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(testsupport::folderOnDisk(dir), disk);
}
