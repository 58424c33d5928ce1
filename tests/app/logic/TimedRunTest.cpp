// The timed run over a fake console and a manual timer: announcement, dwell,
// step, travel, the terminal, pauses and the trip's own times.
#include "app/logic/StopRequest.h"
#include "app/logic/TimedRun.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Time passes only as the timer's waits pass; an announcement is said for
// its length from the moment 送り says it.
struct FakeClock {
    long long now = 0;
};

class FakeConsole : public app::TimedRunPort {
public:
    explicit FakeConsole(const FakeClock* clock = nullptr) : clock_(clock) {}
    int row = 1, rows = 4;
    int entry = 0, entries = 0;
    std::vector<int> linked;   // link flag of entries 1..n
    std::vector<int> lengths;  // ms each entry is said for; none: 0
    bool cleared = false;
    bool isHeld = false;  // a dialog holds the console
    std::vector<std::string> log;
    std::function<void()> onTape;  // e.g. a manual click inside the handler
    long long speechEnds = 0;
    // When each entry was said and each row came on the board.
    std::vector<long long> saidAt, rowAt;
    // Announcements that were still being said when the next began.
    int cutOff = 0;

    long long now() const { return clock_ ? clock_->now : 0; }
    int currentRow() const override { return row; }
    int rowCount() const override { return rows; }
    bool canStep() const override { return !cleared; }
    bool hasNextAnnouncement() const override { return entry < entries; }
    void tapeNext() override {
        ++entry;
        log.push_back("tape" + std::to_string(entry));
        if (now() < speechEnds) ++cutOff;
        saidAt.push_back(now());
        speechEnds = now() + announcementMs(entry);
        if (onTape) onTape();
        if (entry >= 1 && linked.at(static_cast<size_t>(entry - 1)) == 1) stepForward();  // as the console reads it
    }
    void stepForward() override {
        if (row < rows) ++row;
        rowAt.push_back(now());
        log.push_back("row" + std::to_string(row));
    }
    void runningChanged(bool running) override { log.push_back(running ? "run" : "stop"); }
    int tapePosition() const override { return entry; }
    int announcementCount() const override { return entries; }
    bool announcementLinked(int e) const override { return linked.at(static_cast<size_t>(e - 1)) == 1; }
    int announcementMs(int e) const override {
        return e >= 1 && e <= static_cast<int>(lengths.size()) ? lengths[static_cast<size_t>(e - 1)] : 0;
    }
    void setTapePosition(int e) override { entry = e; }
    bool speaking() const override { return now() < speechEnds; }
    bool held() const override { return isHeld; }

private:
    const FakeClock* clock_;
};

class ManualTimer : public app::RunTimer {
public:
    explicit ManualTimer(FakeClock* clock = nullptr) : clock_(clock) {}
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
    int remainingMs() const override { return pending ? pendingMs : -1; }
    long long nowMs() const override { return clock_ ? clock_->now : own_; }
    // Lets the pending wait pass; false when nothing was pending.
    bool fire() {
        if (!pending) return false;
        auto f = std::move(pending);
        pending = nullptr;
        (clock_ ? clock_->now : own_) += pendingMs;
        pendingMs = -1;
        f();
        return true;
    }
    void runAll() {
        while (fire()) {}
    }

private:
    FakeClock* clock_;
    long long own_ = 0;  // the time without a shared clock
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
    run.manualAction();  // 表示消去 or a tape key by the operator
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.state(), app::TimedRun::State::Paused);
    EXPECT_FALSE(t.fire());  // nothing left pending
    EXPECT_EQ(c.log.back(), "stop");

    run.toggle();  // F5 resumes: the stop on the board keeps its dwell first
    EXPECT_TRUE(run.running());
    EXPECT_EQ(c.row, 2);
    c.cleared = true;  // 表示消去 while waiting: the run pauses at its next action
    t.fire();
    EXPECT_FALSE(run.running());
    EXPECT_EQ(c.row, 2);
}

TEST(TimedRun, ADialogHoldingTheConsoleHoldsTheRunUntilItCloses) {
    FakeConsole c;
    c.rows = 4;
    c.entries = 4;
    c.linked = {1, 1, 1, 0};
    ManualTimer t;
    app::TimedRun run(c, t);
    run.setTiming({10, 1, std::nullopt});
    run.start();
    ASSERT_EQ(c.row, 2);
    c.isHeld = true;  // the options dialog opens during the dwell
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(t.fire());
    EXPECT_EQ(c.row, 2) << "nothing is stepped or said behind the dialog";
    EXPECT_EQ(c.entry, 1);
    EXPECT_TRUE(run.running());
    c.isHeld = false;
    t.runAll();
    EXPECT_EQ(c.log, (Log{"run", "tape1", "row2", "tape2", "row3", "tape3", "row4", "tape4", "stop"}));
    EXPECT_EQ(std::count(t.waits.begin(), t.waits.end(), 10000), 3) << "the stops after the hold keep their dwell";
    EXPECT_EQ(run.state(), app::TimedRun::State::Ended);
}

TEST(TimedRun, AResetHandledWhileTheRunsOwnAnnouncementPlaysSetsTheRunAfresh) {
    struct Case {
        const char* what;
        std::vector<int> linked;
    };
    // The operator's reset is handled inside the run's own 送り (clicks made
    // during a chime played to its end run while the board is composed).
    const Case cases[] = {{"the entry steps the board", {1, 1, 1, 1}}, {"the run steps the board", {0, 0, 0, 0}}};
    for (const Case& k : cases) {
        FakeConsole c;
        c.rows = 4;
        c.entries = 4;
        c.linked = k.linked;
        ManualTimer t;
        app::TimedRun run(c, t);
        bool reset = false;
        c.onTape = [&] {
            if (reset) return;
            reset = true;
            c.row = 1;  // the new route, from its first stop, its tape unsaid
            c.entry = 0;
            run.routeSet();
        };
        run.setTiming({10, 1, std::nullopt});
        run.start();
        EXPECT_EQ(run.state(), app::TimedRun::State::Stopped) << k.what;
        EXPECT_EQ(t.remainingMs(), -1) << k.what << ": nothing of the old route is pending";
        c.log.clear();
        run.start();
        ASSERT_FALSE(c.log.empty()) << k.what;
        EXPECT_EQ(c.log[1], "tape1") << k.what << ": the new route's run starts at its first announcement";
    }
}

TEST(TimedRun, ResumedAfterAManualStepTheTapeFollowsTheBoard) {
    FakeClock clock;
    FakeConsole c(&clock);
    c.rows = 5;
    c.entries = 5;
    c.linked = {1, 1, 1, 1, 0};
    ManualTimer t(&clock);
    app::TimedRun run(c, t);
    run.setTiming({10, 1, std::nullopt});
    run.start();
    EXPECT_EQ(c.row, 2);
    // The operator presses データ送り twice: the tape is two entries behind.
    c.stepForward();
    c.stepForward();
    run.manualStep();
    EXPECT_FALSE(run.running());
    const long long resumedAt = clock.now;
    const size_t rowsBefore = c.rowAt.size();
    run.toggle();
    EXPECT_EQ(c.entry, 3) << "the entry said last before stop 4";
    EXPECT_EQ(c.row, 4) << "stop 4 is not passed at once";
    EXPECT_GE(t.pendingMs, app::TimedRun::kAfterAnnouncementMs);
    t.fire();
    EXPECT_EQ(c.log.back(), "row5");
    EXPECT_EQ(c.entry, 4) << "the announcement for leaving stop 4";
    EXPECT_GE(c.rowAt[rowsBefore] - resumedAt, app::TimedRun::kAfterAnnouncementMs);
    t.runAll();
    EXPECT_EQ(run.state(), app::TimedRun::State::Ended);
    EXPECT_EQ(c.entry, 5);
    // Stepped back from the terminal by hand: paused there, no longer ended.
    c.row = 4;
    run.manualStep();
    EXPECT_EQ(run.state(), app::TimedRun::State::Paused);
}

TEST(TimedRun, TapePositionFollowsTheBoardsSteps) {
    struct Case {
        std::vector<bool> linked;
        int from, steps, entry;
    };
    const Case cases[] = {
        {{true, true, true, false}, 0, 0, 0},  // nothing said yet
        {{true, true, true, false}, 1, 2, 3},  // two stops on: two linked entries on
        {{true, true, true, false}, 3, -2, 1},
        {{false, true, true}, 0, 1, 2},    // the welcome, then the first link
        {{false, false, false}, 1, 1, 2},  // unlinked: one entry a stop
        {{true, true}, 1, 5, 2},           // a short tape: its end
        {{true, true}, 1, -5, 0},
        {{}, 0, 3, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(app::tapePositionAfterSteps(k.linked, k.from, k.steps), k.entry)
            << "from " << k.from << " by " << k.steps;
}

TEST(TimedRun, ZeroMinuteLegsSayEveryAnnouncementWholeAndKeepTheEndTime) {
    // Five legs timed within one minute, then a long leg with slack.
    const std::string times =
        "stop,arrival,departure\n"
        "1,08:00:00,08:00:00\n"
        "2,08:00:00,08:00:00\n"
        "3,08:00:00,08:00:00\n"
        "4,08:00:00,08:00:00\n"
        "5,08:00:00,08:00:00\n"
        "6,08:01:00,08:01:00\n"
        "7,08:10:00,08:10:00\n";
    auto parsed = gtfs::parseTripTimes(times);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    struct Case {
        const char* what;
        std::vector<int> lengths;
        bool endsOnTime;
    };
    const Case cases[] = {
        {"the slack of the last legs absorbs the announcements", {6800, 4000, 4000, 4000, 4000, 4000, 3000}, true},
        {"announcements longer than the whole trip", std::vector<int>(7, 100000), false},
    };
    for (const Case& k : cases) {
        FakeClock clock;
        FakeConsole c(&clock);
        c.rows = 7;
        c.entries = 7;
        c.linked = {1, 1, 1, 1, 1, 1, 0};
        c.lengths = k.lengths;
        ManualTimer t(&clock);
        app::TimedRun run(c, t);
        run.setTiming({20, 1, parsed.times});
        run.start();
        t.runAll();
        EXPECT_EQ(run.state(), app::TimedRun::State::Ended) << k.what;
        EXPECT_EQ(c.entry, 7) << k.what;
        EXPECT_EQ(c.cutOff, 0) << k.what << ": every announcement is said whole";
        ASSERT_EQ(c.saidAt.size(), 7u);
        ASSERT_EQ(c.rowAt.size(), 6u);
        // Row r + 1 comes with entry r and stays until entry r + 1.
        for (size_t r = 0; r + 1 < c.rowAt.size(); ++r)
            EXPECT_GE(c.rowAt[r + 1] - c.rowAt[r], k.lengths[r] + app::TimedRun::kAfterAnnouncementMs)
                << k.what << ": row " << r + 2;
        const long long end = c.saidAt.back();  // arrival at the terminal
        if (k.endsOnTime)
            EXPECT_EQ(end, 600000) << k.what;
        else
            EXPECT_GT(end, 600000) << k.what;
    }
}

TEST(TimedRun, ChimesPlayedToTheirEndDoNotMakeTheRunLate) {
    // Four legs of a minute, 20 s at each stop; every 送り blocks for its
    // chime of 2 s before the announcement is said.
    auto parsed = gtfs::parseTripTimes(
        "stop,arrival,departure\n1,08:00:00,08:00:20\n2,08:01:20,08:01:40\n3,08:02:40,08:03:00\n"
        "4,08:04:00,08:04:20\n5,08:05:20,08:05:20\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    FakeClock clock;
    FakeConsole c(&clock);
    c.rows = 5;
    c.entries = 5;
    c.linked = {1, 1, 1, 1, 0};
    c.lengths = std::vector<int>(5, 3000);
    c.onTape = [&] { clock.now += 2000; };
    ManualTimer t(&clock);
    app::TimedRun run(c, t);
    run.setTiming({20, 1, parsed.times});
    run.start();
    t.runAll();
    ASSERT_EQ(c.saidAt.size(), 5u);
    EXPECT_EQ(c.saidAt.back(), 320000) << "the terminal on the timetable's time";
    EXPECT_EQ(c.cutOff, 0);
}

TEST(TimedRun, TripTimesGiveDwellAndTravelScaledBySpeed) {
    struct Case {
        const char* what;
        const char* times;
        int rows, interval, speed;
        std::vector<int> waits;
    };
    const Case cases[] = {
        // dwell 1 (120 s), travel 1→2 (180 s), dwell 2 (20 s), travel 2→3 (400 s); / 4
        {"the whole route timed",
         "stop,arrival,departure\n1,07:58:00,08:00:00\n2,08:03:00,08:03:20\n3,08:10:00,08:10:00\n",
         3,
         20,
         4,
         {30000, 45000, 5000, 100000}},
        // dwell 1, travel 1→2, dwell 2, no travel to 3, then the interval at 3.
        {"a timetable that ends two stops before the route",
         "stop,arrival,departure\n1,08:00:00,08:00:20\n2,08:02:00,08:02:30\n",
         4,
         15,
         1,
         {20000, 100000, 30000, 0, 15000, 0}},
    };
    for (const Case& k : cases) {
        auto parsed = gtfs::parseTripTimes(k.times);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const int timedRows = static_cast<int>(parsed.times.stops.size());
        FakeConsole c;
        c.rows = k.rows;
        ManualTimer t;
        app::TimedRun run(c, t);
        run.setTiming({k.interval, k.speed, parsed.times});
        run.start();
        do {
            if (c.row > timedRows) {
                EXPECT_EQ(run.nextTimetableTime(), -1) << k.what << ": row " << c.row;
            }
        } while (t.fire());
        EXPECT_EQ(t.waits, k.waits) << k.what;
        EXPECT_EQ(run.state(), app::TimedRun::State::Ended) << k.what;
        EXPECT_EQ(c.row, k.rows) << k.what;
    }
}

TEST(TimedRun, AFreshRunFromALaterStartStopSaysThatStopsAnnouncement) {
    struct Case {
        const char* what;
        std::vector<int> linked;
        int manualSteps;  // データ送り by the operator before F5
        int firstSaid;    // the first entry the run says
    };
    const Case cases[] = {
        {"one linked entry a stop", {1, 1, 1, 1, 1}, 0, 3},
        {"a welcome before the first stop's entry", {0, 1, 1, 1, 1, 1}, 0, 4},
        {"stepped on by hand after the reset", {1, 1, 1, 1, 1}, 1, 4},
    };
    for (const Case& k : cases) {
        FakeConsole c;
        c.rows = 5;
        c.entries = static_cast<int>(k.linked.size());
        c.linked = k.linked;
        c.row = 3;  // the route was set at section 3
        ManualTimer t;
        app::TimedRun run(c, t);
        run.routeSet();
        for (int i = 0; i < k.manualSteps; ++i) {
            c.stepForward();
            run.manualStep();
        }
        run.start();
        t.runAll();
        const auto first =
            std::find_if(c.log.begin(), c.log.end(), [](const std::string& e) { return e.rfind("tape", 0) == 0; });
        ASSERT_NE(first, c.log.end()) << k.what;
        EXPECT_EQ(*first, "tape" + std::to_string(k.firstSaid)) << k.what;
        EXPECT_EQ(run.state(), app::TimedRun::State::Ended) << k.what;
    }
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
