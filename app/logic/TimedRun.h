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
// tape has one left, and ends the run. Times come from a fixed interval or
// from the trip's timetable, divided by the speed factor.
//
// An announcement is never cut off: a cycle lasts at least as long as its
// announcement is spoken plus a short dwell, and a next announcement waits
// until the one before has been said. The time a cycle takes beyond the
// timetable's is taken back from the following legs where they have more
// time than they need, so that at ×1 the run still reaches the terminal on
// the timetable's time when the trip has the slack.
//
// Any manual step, reset or 表示消去 pauses the run. Resumed, it goes on
// from the stop on the board with the tape moved to that stop: after the
// stop's dwell the next announcement is the one for the next stop.
#include "gtfs/TripTimes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // True when the tape can say an entry after the current one now.
    virtual bool hasNextAnnouncement() const = 0;
    // 送り and データ送り, as their buttons do.
    virtual void tapeNext() = 0;
    virtual void stepForward() = 0;
    // The run started, paused or ended.
    virtual void runningChanged(bool running) = 0;

    // The tape: the entry said last (0: none), how many there are, whether
    // an entry (1-based) steps the board, about how long it takes to say
    // (with its chime), and moving the tape without saying anything.
    virtual int tapePosition() const = 0;
    virtual int announcementCount() const = 0;
    virtual bool announcementLinked(int entry) const = 0;
    virtual int announcementMs(int entry) const = 0;
    virtual void setTapePosition(int entry) = 0;
    // True while an announcement is still being said.
    virtual bool speaking() const = 0;
    // True while the console is held by a dialog (the options, a cell's
    // settings): the run waits, neither stepping nor announcing, and goes
    // on once the dialog is closed.
    virtual bool held() const { return false; }
};

// One-shot timer: after(ms, f) replaces any pending call.
class RunTimer {
public:
    virtual ~RunTimer() = default;
    virtual void after(int ms, std::function<void()> f) = 0;
    virtual void cancel() = 0;
    // Milliseconds until the pending call; -1 when none is pending.
    virtual int remainingMs() const = 0;
    // A steady clock in milliseconds: what the run's waits are measured on.
    virtual long long nowMs() const = 0;
};

struct RunTiming {
    int intervalSeconds = 20;  // fixed mode: dwell at each stop; no travel time
    int speed = 1;             // 1..10
    // When set (a route from GTFS), the trip's times instead of the interval.
    std::optional<gtfs::TripTimes> trip;
};

// Where the tape stands once the board has moved `steps` stops (back when
// negative) from where it stood with the tape after entry `from`, for a tape
// whose entries step the board where `linked` (entry 1 first): after it,
// 送り says the entry for leaving the stop now shown. Without any linked
// entry the tape says one entry a stop. Clamped to the tape.
int tapePositionAfterSteps(const std::vector<bool>& linked, int from, int steps);

// About how long a voice speaking `wordsPerMinute` (175 its usual rate)
// takes to say an announcement in Japanese, with its English text after it
// when there is one: a mora a kana, two a kanji or digit, a pause at each
// comma and full stop.
int spokenMsEstimate(std::string_view japanese, std::string_view english, int wordsPerMinute);

class TimedRun {
public:
    // The short dwell after an announcement before the bus moves on.
    static constexpr int kAfterAnnouncementMs = 1500;
    // How often a next step looks again whether an announcement has ended,
    // and how long it waits for one at most.
    static constexpr int kSpeechPollMs = 100;
    static constexpr int kSpeechWaitLimitMs = 60000;

    enum class State { Stopped, Running, Paused, Ended };

    TimedRun(TimedRunPort& port, RunTimer& timer);

    bool running() const { return state_ == State::Running; }
    State state() const { return state_; }
    // F5 and the 運行 button: start from the stop on the board, or pause.
    void toggle();
    void start();
    void pause();
    // A reset, 表示消去 or tape key by the operator: pauses a running run.
    // Calls the run makes itself are not manual.
    void manualAction();
    // A data step by the operator: pauses, and the tape follows the board.
    void manualStep();
    // A route was set (every reset, whatever started it): the run stops and
    // starts afresh at the start stop.
    void routeSet();

    void setTiming(RunTiming timing) { timing_ = std::move(timing); }
    const RunTiming& timing() const { return timing_; }

    // Milliseconds of dwell at row `row` and of travel from `row` to the
    // next by the timetable or interval, after the speed factor.
    int dwellMs(int row) const;
    int travelMs(int row) const;
    // What the running cycle waits for now: milliseconds until the next
    // step or announcement (-1 when nothing is pending).
    int msToNextAction() const { return running() ? timer_.remainingMs() : -1; }
    // The timetable's clock time (seconds after midnight) of the bus's next
    // departure or arrival, as at ×1; -1 without a timetable.
    long long nextTimetableTime() const;
    // Milliseconds the run is behind the timetable (or interval) schedule.
    long long lateMs() const { return lateMs_; }

private:
    // True when the trip's timetable has times for `row`.
    bool timed(int row) const;
    void arrive();
    void cycle(int row, bool stepped);
    void depart(int row, bool stepped, int travel);
    void finish();
    // While the console is held, calls `again` a little later, the schedule
    // moving with it; true then.
    template <class F>
    bool waitWhileHeld(F again);
    // Calls `f` `ms` after the moment the action now running was due, so
    // that neither the time the console's handlers took (a chime played to
    // its end) nor a timer that fired late adds up over the route; what
    // cannot be kept is counted as late.
    template <class F>
    void afterDue(long long ms, F f);
    // Looks again a moment from now; the wait counts as late.
    template <class F>
    void poll(F f);
    void setState(State s);
    // Moves the tape to the stop on the board, and notes where both are.
    void followBoard();
    void noteWhereBothAre();
    // Runs a call of the run's own; false when a route was set during it.
    template <class F>
    bool own(F f);

    TimedRunPort& port_;
    RunTimer& timer_;
    RunTiming timing_;
    State state_ = State::Stopped;
    bool acting_ = false;     // inside a call of the run's own
    unsigned routeSets_ = 0;  // routes set so far
    bool fresh_ = true;       // nothing said or stepped since the route was set
    long long lateMs_ = 0;    // time taken beyond the schedule, still to take back
    int speechWaitedMs_ = 0;
    long long dueMs_ = 0;  // when the action now running was due, on the timer's clock
    long long nextTime_ = -1;
    // The board's row and the tape's entry as the run left them last.
    int lastRow_ = 1, lastTape_ = 0;
};

}  // namespace app
