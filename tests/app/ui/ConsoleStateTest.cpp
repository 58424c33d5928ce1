// What the console shows stays true to the route on the board: a reset that
// fails changes nothing anyone can see or hear, a row that cannot be shown
// is not stepped onto, and a stop name of any length leaves the console
// answering at once. Driven through the real windows.
#include "app/ui/Simulator.h"
#include "platform/Cp932.h"
#include "tests/app/logic/ConsoleDoubles.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using app::Simulator;
using consoletest::fareFileBytes;
using consoletest::route;
using testsupport::MessageRecorder;

namespace {

// Everything of the console and the display that a failed reset must leave
// alone.
struct Observed {
    std::vector<std::string> cells;
    std::vector<QImage> faces;
    QImage strip;
    std::string routeNumber, routeFileName, ticketDate;
    int startSection = 0, recordCount = 0, currentIndex = 0;
    std::vector<std::string> announcements;
    int currentEntry = 0;
    bool tapeEnabled = false, tapeButtonsEnabled = false;
    bool stepEnabled = false, clearEnabled = false;
    bool operator==(const Observed&) const = default;
};

void PrintTo(const Observed& o, std::ostream* os) {
    *os << "route " << o.routeNumber << " (" << o.routeFileName << ") section " << o.startSection << " records "
        << o.recordCount << " index " << o.currentIndex << " date " << o.ticketDate << " entry " << o.currentEntry
        << "/" << o.announcements.size() << " tape " << o.tapeEnabled << o.tapeButtonsEnabled << " step "
        << o.stepEnabled << " clear " << o.clearEnabled << " cells";
    for (const std::string& c : o.cells) *os << " " << c;
    *os << " strip " << o.strip.cacheKey();
}

// The preview's arguments but the time of day.
struct Preview {
    std::string stopName, date;
    std::int32_t route = 0;
    std::int16_t ticket = 0, row = 0, company = 0;
    bool operator==(const Preview&) const = default;
};

class ConsoleState : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::makeTempDir();
        testsupport::writeFile(dir + "/7.hy3", fareFileBytes(route(12, "七番", 10)));
        testsupport::writeFile(dir + "/7tp.csv", platform::cp932::encode("七の一,1,0\r\n七の二,1,0\r\n七の三,1,0\r\n"));
        testsupport::writeFile(dir + "/8.hy3", fareFileBytes(route(3, "八番", 20)));
        testsupport::writeFile(dir + "/8tp.csv", platform::cp932::encode("八の一,1,0\r\n八の二,1,0\r\n"));
        sim = std::make_unique<Simulator>([this] { return std::make_unique<consoletest::RecordingVoice>(&said); });
        sim->start();
        sim->options().setText2(0, dir);
        sim->options().setText2(1, dir);
        sim->options().setChkUseSeiriPrev(1);
        sim->logic().setSeirikenDrawer([this](const std::string&, platform::handles::Handle, std::string& name,
                                              const std::string& date, const std::string&, std::int32_t route,
                                              std::int16_t ticket, std::int16_t row, std::int16_t company) {
            previews.push_back({name, date, route, ticket, row, company});
        });
    }
    void TearDown() override {
        sim.reset();
        std::filesystem::remove_all(dir);
    }

    app::FrmCtl& c() { return sim->console(); }
    app::Form1& d() { return sim->display(); }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(12, 10)); }
    void reset(const std::string& route, const std::string& section) {
        click(c().CommandButton1(10));
        for (char ch : route) click(c().CommandButton1(ch - '0'));
        click(c().CommandButton1(11));
        for (char ch : section) click(c().CommandButton1(ch - '0'));
        click(c().Command1(1));
    }
    std::string cell(int i) {
        const auto v = d().Degit(i)->Value();
        if (const auto* n = std::get_if<long long>(&v)) return std::to_string(*n);
        return std::get<std::string>(v);
    }

    Observed observe() {
        Observed o;
        for (int i = 1; i <= 24; ++i) {
            o.cells.push_back(cell(i));
            o.faces.push_back(d().Degit(i)->face());
        }
        o.strip = d().ChimeiCtl()->Picture1()->image();
        const app::ConsoleState& s = sim->logic().state();
        o.routeNumber = s.RouteNumber;
        o.routeFileName = s.RouteFileName;
        o.ticketDate = s.TicketDate;
        o.startSection = s.StartSection;
        o.recordCount = s.RecordCount;
        o.currentIndex = s.CurrentIndex;
        for (int i = 1; i <= sim->tape().GetEntryCount(); ++i) o.announcements.push_back(sim->tape().GetText(i));
        o.currentEntry = sim->tape().GetCurrentEntry();
        o.tapeEnabled = c().grpY_Tape()->isEnabled();
        o.tapeButtonsEnabled = c().cmdTapeNext()->isEnabled();
        o.stepEnabled = c().Command2(0)->isEnabled() && c().Command2(1)->isEnabled();
        o.clearEnabled = c().Check1()->isEnabled();
        return o;
    }

    std::string dir;
    std::vector<std::string> said;
    std::vector<Preview> previews;
    MessageRecorder messages;
    std::unique_ptr<Simulator> sim;
};

}  // namespace

TEST_F(ConsoleState, FailedResetLeavesEverythingOfTheRouteOnTheBoard) {
    reset("7", "2");
    click(c().Command2(1));
    click(c().cmdTapeNext());  // 七の一, linked: the board steps too
    ASSERT_TRUE(messages.messages().empty()) << messages.texts().front();
    ASSERT_EQ(sim->logic().state().CurrentIndex, 3);
    ASSERT_TRUE(c().grpY_Tape()->isEnabled());
    // Cleared and restored once, as it is after each failure below: cell 1,
    // below the start section, is blank from then on.
    click(c().Check1());
    click(c().Check1());
    const Observed before = observe();
    const Preview preview = previews.back();
    EXPECT_EQ(preview.stopName, "七番4");
    EXPECT_EQ(preview.route, 7);

    // Route 8 has three rows, so section 5 lies beyond them; route 99 has no
    // fare file at all.
    for (auto [route, section] : {std::pair{"8", "5"}, std::pair{"99", "1"}}) {
        SCOPED_TRACE(route);
        messages.clear();
        reset(route, section);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(observe(), before);
        // Composed again, the board and the preview are route 7's.
        previews.clear();
        click(c().Check1());
        click(c().Check1());
        EXPECT_EQ(observe(), before);
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(previews[0], preview);
    }

    // 送り speaks route 7's next entry and steps route 7's board.
    said.clear();
    click(c().cmdTapeNext());
    EXPECT_EQ(said, (std::vector<std::string>{"七の二"}));
    EXPECT_EQ(sim->logic().state().CurrentIndex, 4);
    EXPECT_EQ(cell(24), std::to_string(10 * 5 + 24));
    // ← fills every cell from route 7's start section 2.
    click(c().Command2(0));
    EXPECT_EQ(cell(1), "");
    for (int j = 2; j <= 24; ++j) EXPECT_EQ(cell(j), std::to_string(10 * 4 + j)) << j;
    EXPECT_EQ(previews.back().route, 7);
}

TEST_F(ConsoleState, SuccessfulResetTakesBothFilesOver) {
    reset("7", "2");
    reset("8", "1");
    ASSERT_TRUE(messages.messages().empty());
    EXPECT_EQ(sim->logic().state().RouteNumber, "8");
    EXPECT_EQ(sim->logic().state().StartSection, 1);
    EXPECT_EQ(sim->tape().GetEntryCount(), 2);
    EXPECT_EQ(sim->tape().GetText(1), "八の一");
    EXPECT_TRUE(c().grpY_Tape()->isEnabled());
    EXPECT_EQ(previews.back().route, 8);
    EXPECT_EQ(previews.back().stopName, "八番1");
}

TEST_F(ConsoleState, LateNightOverflowLeavesThePositionWithTheBoard) {
    auto stops = route(5, "九番", 10);
    stops[2].cells[5] = 20000;  // row 3 cannot be doubled within 16 bits
    testsupport::writeFile(dir + "/9.hy3", fareFileBytes(stops));
    reset("9", "1");
    click(c().Check2());
    ASSERT_TRUE(c().Check2()->isChecked());
    click(c().Command2(1));
    const Observed onRow2 = observe();
    ASSERT_EQ(onRow2.currentIndex, 1);
    ASSERT_EQ(cell(5), std::to_string(2 * (20 + 5)));

    click(c().Command2(1));
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{platform::errorDescription(platform::err::kOverflow)}));
    EXPECT_EQ(observe(), onRow2);
    // Without the late-night fare the next → shows row 3, not row 4.
    click(c().Check2());
    click(c().Command2(1));
    EXPECT_EQ(sim->logic().state().CurrentIndex, 2);
    EXPECT_EQ(cell(5), "20000");

    // The same at a reset whose start row cannot be shown: it fails whole.
    click(c().Check2());
    messages.clear();
    const Observed onRow3 = observe();
    reset("9", "3");
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{platform::errorDescription(platform::err::kOverflow)}));
    EXPECT_EQ(observe(), onRow3);
}

TEST_F(ConsoleState, LongestStopNameLeavesTheConsoleAnswering) {
    // Row 2 holds a name of 65,535 bytes, the most a fare file can hold.
    auto stops = route(3, "十番", 10);
    stops[1].name.clear();
    for (int i = 0; i < 32767; ++i) stops[1].name += "駅";
    stops[1].name += "A";
    testsupport::writeFile(dir + "/10.hy3", fareFileBytes(stops));
    reset("10", "1");
    ASSERT_TRUE(messages.messages().empty());

    using Clock = std::chrono::steady_clock;
    auto started = Clock::now();
    click(c().Command2(1));
    const auto step = Clock::now() - started;
    ASSERT_EQ(sim->logic().state().CurrentIndex, 1);
    EXPECT_TRUE(d().ChimeiCtl()->isScrolling());
    EXPECT_LE(d().ChimeiCtl()->Picture1()->image().width(), controls::chimei::DotSurface::kImageSpan);
    // Generous bounds: a human notices a second; the console answers the
    // next click while the name scrolls.
    EXPECT_LT(step, std::chrono::milliseconds(1500));
    QTest::qWait(50);
    started = Clock::now();
    click(c().CommandButton1(7));
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_EQ(c().Label2(2)->text().right(1), "7");
    click(c().Command2(1));
    EXPECT_FALSE(d().ChimeiCtl()->isScrolling());
}
