#pragma once
// The timed run (運行): the bus drives the route by itself.
//
// From the stop on the board, each cycle is what a driver does at a stop:
//   1. the next announcement of the tape is played as 送り plays it; when
//      that entry is linked to the fare data, 送り steps the board with it;
//   2. the dwell time at the stop passes;
//   3. when the announcement did not step the board, it steps as データ送り;
//   4. the travel time to the next stop passes, and the next cycle begins.
// Arriving at the last stop (the terminal) plays its announcement, if the
// tape has one left, and ends the run. Times come
// from a fixed interval or from the trip's timetable, divided by the speed
// factor. Any manual step, reset or 表示消去 pauses the run.
#include "gtfs/TripTimes.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace app {

// What the run drives: the console's own handlers, so that sounds and
// speech keep their channels and waits.
class TimedRunPort {
public:
    virtual ~TimedRunPort() = default;
    // The row on the board (1-based) and the rows of the route; 0 when none.
    virtual int currentRow() const = 0;
    virtual int rowCount() const = 0;
    // True when the board can be stepped now (a route is set, the display
    // is not cleared).
    virtual bool canStep() const = 0;
    // True when the tape has an entry after the current one.
    virtual bool hasNextAnnouncement() const = 0;
    // 送り and データ送り, as their buttons do.
    virtual void tapeNext() = 0;
    virtual void stepForward() = 0;
    // The run started, paused or ended.
    virtual void runningChanged(bool running) = 0;
};

// One-shot timer: after(ms, f) replaces any pending call.
class RunTimer {
public:
    virtual ~RunTimer() = default;
    virtual void after(int ms, std::function<void()> f) = 0;
    virtual void cancel() = 0;
};

struct RunTiming {
    int intervalSeconds = 20;  // fixed mode: dwell at each stop; no travel time
    int speed = 1;             // 1..10
    // When set (a route from GTFS), the trip's times instead of the interval.
    std::optional<gtfs::TripTimes> trip;
};

class TimedRun {
public:
    TimedRun(TimedRunPort& port, RunTimer& timer);

    bool running() const { return running_; }
    // F5 and the 運行 button: start from the stop on the board, or pause.
    void toggle();
    void start();
    void pause();
    // A step, reset or 表示消去 by the operator: pauses a running run. Calls
    // the run makes itself are not manual.
    void manualAction();

    void setTiming(RunTiming timing) { timing_ = std::move(timing); }
    const RunTiming& timing() const { return timing_; }

    // Milliseconds of dwell at row `row` and of travel from `row` to the
    // next, after the speed factor.
    int dwellMs(int row) const;
    int travelMs(int row) const;

private:
    void arrive();
    void depart(int row, bool stepped);
    void finish();
    template <class F>
    void own(F f);

    TimedRunPort& port_;
    RunTimer& timer_;
    RunTiming timing_;
    bool running_ = false;
    bool acting_ = false;  // inside a call of the run's own
};

}  // namespace app
