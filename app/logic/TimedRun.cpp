/*
 * Drives a route as a chain of one-shot timer calls: start enters arrive at once, arrive waits out
 * the dwell and calls depart, and depart waits out the travel time and calls arrive again. Both
 * steps check running_ and canStep first, since either may have changed during the wait. The
 * acting_ flag tells the run's own port calls from the operator's, which pause it.
 */
#include "app/logic/TimedRun.h"

#include <algorithm>

namespace app {

namespace {
// Both inputs are clamped, so the result fits an int: a whole day at speed 1 is 86,400,000 ms; 20
// s at speed 4 gives 5000.
int scaled(long long seconds, int speed) {
    const int s = std::clamp(speed, 1, 10);
    return static_cast<int>(std::clamp<long long>(seconds, 0, 24 * 3600) * 1000 / s);
}
}  // namespace

TimedRun::TimedRun(TimedRunPort& port, RunTimer& timer) : port_(port), timer_(timer) {}

template <class F>
void TimedRun::own(F f) {
    const bool was = acting_;
    acting_ = true;
    f();
    acting_ = was;
}

int TimedRun::dwellMs(int row) const {
    if (timing_.trip) return scaled(timing_.trip->dwellSeconds(row), timing_.speed);
    return scaled(timing_.intervalSeconds, timing_.speed);
}

int TimedRun::travelMs(int row) const {
    if (timing_.trip) return scaled(timing_.trip->travelSeconds(row), timing_.speed);
    return 0;
}

void TimedRun::toggle() {
    if (running_)
        pause();
    else
        start();
}

void TimedRun::start() {
    if (running_ || !port_.canStep() || port_.rowCount() == 0 || port_.currentRow() >= port_.rowCount()) return;
    running_ = true;
    port_.runningChanged(true);
    arrive();
}

void TimedRun::pause() {
    if (!running_) return;
    running_ = false;
    timer_.cancel();
    port_.runningChanged(false);
}

void TimedRun::manualAction() {
    if (!acting_) pause();
}

void TimedRun::arrive() {
    if (!running_) return;
    if (!port_.canStep()) return pause();
    // Read before the announcement, which may itself step the board: a last row reached that way
    // still gets its own cycle before the run ends.
    const int row = port_.currentRow();
    const bool terminal = row >= port_.rowCount();
    bool stepped = false;
    if (port_.hasNextAnnouncement()) {
        own([&] { port_.tapeNext(); });
        if (!running_) return;  // the announcement's handler paused the run
        stepped = port_.currentRow() != row;
    }
    if (terminal) return finish();
    timer_.after(dwellMs(row), [this, row, stepped] { depart(row, stepped); });
}

void TimedRun::depart(int row, bool stepped) {
    if (!running_) return;
    if (!port_.canStep()) return pause();
    if (!stepped) {
        const int before = port_.currentRow();
        own([&] { port_.stepForward(); });
        if (!running_) return;
        if (port_.currentRow() == before) return finish();  // nothing left to step to
    }
    timer_.after(travelMs(row), [this] { arrive(); });
}

void TimedRun::finish() {
    running_ = false;
    timer_.cancel();
    port_.runningChanged(false);
}

}  // namespace app
