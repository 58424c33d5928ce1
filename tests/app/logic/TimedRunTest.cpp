// The timed run over a fake console and a manual timer: announcement, dwell,
// step, travel, the terminal, pauses and the trip's own times.
#include "app/logic/StopRequest.h"
#include "app/logic/TimedRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FakeConsole : public app::TimedRunPort {
public:
    int row = 1, rows = 4;
    int entry = 0, entries = 0;
    std::vector<int> linked;  // link flag of entries 1..n
    bool cleared = false;
    std::vector<std::string> log;
    std::function<void()> onTape;  // e.g. a manual click inside the handler

    int currentRow() const override { return row; }
    int rowCount() const override { return rows; }
    bool canStep() const override { return !cleared; }
    bool hasNextAnnouncement() const override { return entry < entries; }
    void tapeNext() override {
        ++entry;
        log.push_back("tape" + std::to_string(entry));
        if (onTape) onTape();
        if (linked.at(static_cast<size_t>(entry - 1)) == 1) stepForward();
    }
    void stepForward() override {
        if (row < rows) ++row;
        log.push_back("row" + std::to_string(row));
    }
    void runningChanged(bool running) override { log.push_back(running ? "run" : "stop"); }
};

class ManualTimer : public app::RunTimer {
public:
    int pendingMs = -1;
    std::function<void()> pending;
    std::vector<int> waits;
    void after(int ms, std::function<void()> f) override {
        pendingMs = ms;
        waits.push_back(ms);
        pending = std::move(f);
    }
    void cancel() override {
        pending = nullptr;
        pendingMs = -1;
    }
    // Lets the pending wait pass; false when nothing was pending.
    bool fire() {
        if (!pending) return false;
        auto f = std::move(pending);
        pending = nullptr;
        f();
        return true;
    }
    void runAll() {
        while (fire()) {
        }
    }
};

using Log = std::vector<std::string>;

TEST(TimedRun, LinkedAnnouncementsStepTheBoardOnceEachToTheTerminal) {
    FakeConsole c;
    c.entries = 4;
    c.linked = {1, 1, 1, 0};  // the last entry is spoken at the terminal
    ManualTimer t;
    app::TimedRun run(c, t);
    run.setTiming({10, 2, std::nullopt});
    run.start();
    EXPECT_EQ(c.log, (Log{"run", "tape1", "row2"}));
    EXPECT_EQ(t.pendingMs, 5000);  // 10 s dwell at speed x2
    t.runAll();
    EXPECT_EQ(c.log, (Log{"run", "tape1", "row2", "tape2", "row3", "tape3", "row4", "tape4", "stop"}));
    EXPECT_FALSE(run.running());
    run.start();  // at the terminal: nothing to run
    EXPECT_FALSE(run.running());
}

TEST(TimedRun, WithoutAnnouncementsTheRunStepsAfterTheDwell) {
    FakeConsole c;
    c.rows = 3;
    ManualTimer t;
    app::TimedRun run(c, t);
    run.start();
    EXPECT_EQ(c.log, (Log{"run"}));
    EXPECT_EQ(t.pendingMs, 20000);  // the default interval
    t.fire();                       // dwell over: step
    EXPECT_EQ(c.log.back(), "row2");
    EXPECT_EQ(t.pendingMs, 0);  // fixed interval: no travel time
    t.runAll();
    EXPECT_EQ(c.log, (Log{"run", "row2", "row3", "stop"}));
}

TEST(TimedRun, UnlinkedAnnouncementsThenDataSteps) {
    FakeConsole c;
    c.rows = 3;
    c.entries = 3;
    c.linked = {0, 0, 0};
    ManualTimer t;
    app::TimedRun run(c, t);
    run.start();
    t.runAll();
    EXPECT_EQ(c.log, (Log{"run", "tape1", "row2", "tape2", "row3", "tape3", "stop"}));
}

TEST(TimedRun, ManualActionsPauseButTheRunsOwnStepsDoNot) {
    FakeConsole c;
    c.rows = 5;
    c.entries = 5;
    c.linked = {1, 1, 1, 1, 1};
    ManualTimer t;
    app::TimedRun run(c, t);
    // The console tells the run about every step; the run's own are ignored.
    c.onTape = [&] { run.manualAction(); };
    run.start();
    EXPECT_TRUE(run.running());
    EXPECT_EQ(c.row, 2);
    run.manualAction();  // データ送り by the operator
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(t.fire());  // nothing left pending
    EXPECT_EQ(c.log.back(), "stop");

    run.toggle();  // F5 resumes from the stop on the board
    EXPECT_TRUE(run.running());
    EXPECT_EQ(c.row, 3);
    c.cleared = true;  // 表示消去 while waiting: the run pauses at its next action
    t.fire();
    EXPECT_FALSE(run.running());
    EXPECT_EQ(c.row, 3);
}

TEST(TimedRun, TripTimesGiveDwellAndTravelScaledBySpeed) {
    auto parsed = gtfs::parseTripTimes(
        "stop,arrival,departure\n"
        "1,07:58:00,08:00:00\n"
        "2,08:03:00,08:03:20\n"
        "3,08:10:00,08:10:00\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    FakeConsole c;
    c.rows = 3;
    ManualTimer t;
    app::TimedRun run(c, t);
    run.setTiming({20, 4, parsed.times});
    run.start();
    t.runAll();
    // dwell 1 (120 s), travel 1→2 (180 s), dwell 2 (20 s), travel 2→3 (400 s); / 4
    EXPECT_EQ(t.waits, (std::vector<int>{30000, 45000, 5000, 100000}));
    EXPECT_EQ(c.log, (Log{"run", "row2", "row3", "stop"}));
}

TEST(StopRequest, OncePerStopAndOutAtTheNextStep) {
    app::StopRequest r;
    EXPECT_FALSE(r.press(0));  // no route set
    EXPECT_TRUE(r.press(3));
    EXPECT_FALSE(r.press(3));  // one chime per stop
    r.boardShows(3);
    EXPECT_TRUE(r.lit());
    r.boardShows(4);
    EXPECT_FALSE(r.lit());
    EXPECT_TRUE(r.press(4));
}

}  // namespace
