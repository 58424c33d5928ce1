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

namespace {
// The code points of UTF-8 text; a broken sequence counts as one.
template <class F>
void eachCodePoint(std::string_view text, F f) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n && i + static_cast<size_t>(k) < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
        f(c);
        i += static_cast<size_t>(n);
    }
}
}  // namespace

int spokenMsEstimate(std::string_view japanese, std::string_view english, int wordsPerMinute) {
    constexpr int kMoraMs = 125, kCommaMs = 250, kStopMs = 400, kEnglishCharMs = 65;
    long long ms = 0;
    eachCodePoint(japanese, [&](char32_t c) {
        const bool smallKana = c == U'ゃ' || c == U'ゅ' || c == U'ょ' || c == U'ャ' || c == U'ュ' || c == U'ョ' ||
                               c == U'ぁ' || c == U'ぃ' || c == U'ぅ' || c == U'ぇ' || c == U'ぉ' || c == U'ァ' ||
                               c == U'ィ' || c == U'ゥ' || c == U'ェ' || c == U'ォ';
        if (c == U'、' || c == U',' || c == U'，')
            ms += kCommaMs;
        else if (c == U'。' || c == U'！' || c == U'？' || c == U'.' || c == U'!' || c == U'?')
            ms += kStopMs;
        else if (smallKana)
            return;
        else if ((c >= U'ぁ' && c <= U'ゖ') || (c >= U'ァ' && c <= U'ヺ') || c == U'ー' || (c >= U'ｦ' && c <= U'ﾝ'))
            ms += kMoraMs;
        else if ((c >= 0x4E00 && c <= 0x9FFF) || c == U'々' || c == U'ヶ' || (c >= U'0' && c <= U'9') ||
                 (c >= U'０' && c <= U'９'))
            ms += 2 * kMoraMs;
        else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))
            ms += kMoraMs;
    });
    bool anyEnglish = false;
    eachCodePoint(english, [&](char32_t c) {
        if (c > U' ') anyEnglish = true;
        ms += kEnglishCharMs;
    });
    if (anyEnglish) ms += kStopMs;  // the pause between the two
    const int rate = std::clamp(wordsPerMinute, 80, 450);
    return static_cast<int>(ms * 175 / rate);
}

int tapePositionAfterSteps(const std::vector<bool>& linked, int from, int steps) {
    const int n = static_cast<int>(linked.size());
    const bool anyLinked = std::find(linked.begin(), linked.end(), true) != linked.end();
    int pos = std::clamp(from, 0, n);
    if (!anyLinked) return std::clamp(pos + steps, 0, n);
    // Forward: the entries up to the one that steps the board each time,
    // with the unlinked ones before it; back: the linked entries undone.
    for (; steps > 0 && pos < n; ++pos)
        if (linked[static_cast<size_t>(pos)]) --steps;
    for (; steps < 0 && pos > 0; --pos)
        if (linked[static_cast<size_t>(pos - 1)]) ++steps;
    return pos;
}

TimedRun::TimedRun(TimedRunPort& port, RunTimer& timer) : port_(port), timer_(timer) {}

template <class F>
bool TimedRun::own(F f) {
    const bool was = acting_;
    const unsigned sets = routeSets_;
    acting_ = true;
    f();
    acting_ = was;
    return routeSets_ == sets;
}

bool TimedRun::timed(int row) const {
    return timing_.trip && row >= 1 && row <= static_cast<int>(timing_.trip->stops.size());
}

// Stops beyond a timetable that ends before the route does wait the fixed
// interval, as a route without one, rather than being passed at once.
int TimedRun::dwellMs(int row) const {
    if (timed(row)) return scaled(timing_.trip->dwellSeconds(row), timing_.speed);
    return scaled(timing_.intervalSeconds, timing_.speed);
}

int TimedRun::travelMs(int row) const {
    if (timed(row)) return scaled(timing_.trip->travelSeconds(row), timing_.speed);
    return 0;
}

long long TimedRun::nextTimetableTime() const { return timing_.trip ? nextTime_ : -1; }

void TimedRun::setState(State s) {
    const bool was = running();
    state_ = s;
    if (was != running()) port_.runningChanged(running());
}

void TimedRun::toggle() {
    if (running())
        pause();
    else
        start();
}

void TimedRun::start() {
    if (running() || !port_.canStep() || port_.rowCount() == 0 || port_.currentRow() >= port_.rowCount()) return;
    speechWaitedMs_ = 0;
    dueMs_ = timer_.nowMs();
    if (fresh_) {
        // A route set at a later start stop: a tape that has said nothing yet
        // is moved on to that stop first, so that the run says the stop's
        // own announcement rather than the first stop's.
        if (port_.tapePosition() == 0 && lastTape_ == 0)
            followBoard();
        else
            noteWhereBothAre();
        setState(State::Running);
        return arrive();
    }
    followBoard();
    setState(State::Running);
    const int next = port_.tapePosition() + 1;
    if (port_.hasNextAnnouncement() && port_.announcementLinked(next)) {
        // The next announcement steps the board: the stop on it is shown
        // for its dwell first.
        const int row = port_.currentRow();
        const int wait = std::max(kAfterAnnouncementMs, dwellMs(std::max(1, row - 1)));
        afterDue(wait, [this] { arrive(); });
        return;
    }
    arrive();
}

void TimedRun::pause() {
    if (!running()) return;
    timer_.cancel();
    setState(State::Paused);
}

void TimedRun::manualAction() {
    if (!acting_) pause();
}

void TimedRun::manualStep() {
    if (acting_) return;
    pause();
    // Stepped back from the terminal, the run is no longer at its end.
    if (state_ == State::Ended) state_ = State::Paused;
    fresh_ = false;
}

void TimedRun::routeSet() {
    // Never the run's own doing: a reset the operator made while the run's
    // own step composed the board (the strip lets clicks through) counts too.
    ++routeSets_;
    timer_.cancel();
    fresh_ = true;
    lateMs_ = 0;
    nextTime_ = -1;
    // A freshly loaded tape stands before its first entry, which is said
    // on leaving the route's first stop, whatever stop the route starts at.
    lastTape_ = port_.tapePosition();
    lastRow_ = lastTape_ == 0 ? 1 : port_.currentRow();
    setState(State::Stopped);
}

void TimedRun::noteWhereBothAre() {
    lastRow_ = port_.currentRow();
    lastTape_ = port_.tapePosition();
}

void TimedRun::followBoard() {
    std::vector<bool> linked;
    for (int e = 1; e <= port_.announcementCount(); ++e) linked.push_back(port_.announcementLinked(e));
    port_.setTapePosition(tapePositionAfterSteps(linked, lastTape_, port_.currentRow() - lastRow_));
    noteWhereBothAre();
}

template <class F>
void TimedRun::afterDue(long long ms, F f) {
    const long long target = dueMs_ + std::max(0LL, ms);
    const long long now = timer_.nowMs();
    lateMs_ += std::max(0LL, now - target);
    dueMs_ = std::max(target, now);
    timer_.after(static_cast<int>(dueMs_ - now), std::move(f));
}

template <class F>
void TimedRun::poll(F f) {
    lateMs_ += kSpeechPollMs;
    dueMs_ = timer_.nowMs() + kSpeechPollMs;
    timer_.after(kSpeechPollMs, std::move(f));
}

template <class F>
bool TimedRun::waitWhileHeld(F again) {
    if (!port_.held()) return false;
    // The operator holds the bus: its schedule moves on with the wait, which
    // is not taken back from the legs after it.
    dueMs_ = timer_.nowMs() + kSpeechPollMs;
    timer_.after(kSpeechPollMs, std::move(again));
    return true;
}

void TimedRun::arrive() {
    if (!running()) return;
    if (!port_.canStep()) return pause();
    if (waitWhileHeld([this] { arrive(); })) return;
    // The announcement before is said to its end first.
    if (port_.speaking() && speechWaitedMs_ < kSpeechWaitLimitMs) {
        speechWaitedMs_ += kSpeechPollMs;
        poll([this] { arrive(); });
        return;
    }
    speechWaitedMs_ = 0;
    const int row = port_.currentRow();
    const bool terminal = row >= port_.rowCount();
    bool stepped = false;
    int said = 0;
    if (port_.hasNextAnnouncement()) {
        said = port_.tapePosition() + 1;
        if (!own([&] { port_.tapeNext(); })) return;  // a route was set meanwhile: the run stopped
        fresh_ = false;
        noteWhereBothAre();
        if (!running()) return;  // the announcement's handler paused the run
        stepped = port_.currentRow() != row;
    }
    if (terminal) return finish();

    // The cycle lasts its timetable's time, less what the run is late, but
    // never less than its announcement and a short dwell.
    const int need = said > 0 ? std::max(0, port_.announcementMs(said)) + kAfterAnnouncementMs : 0;
    const long long nominal = static_cast<long long>(dwellMs(row)) + travelMs(row);
    const long long length = std::max<long long>(need, nominal - lateMs_);
    lateMs_ = std::max<long long>(0, lateMs_ + length - nominal);
    const long long dwell = std::max<long long>(need, std::min<long long>(dwellMs(row), length));
    const int travel = static_cast<int>(length - dwell);
    nextTime_ = timed(row) ? timing_.trip->stops[static_cast<size_t>(row - 1)].departure : -1;
    afterDue(dwell, [this, row, stepped, travel] { depart(row, stepped, travel); });
}

void TimedRun::depart(int row, bool stepped, int travel) {
    if (!running()) return;
    if (!port_.canStep()) return pause();
    if (waitWhileHeld([this, row, stepped, travel] { depart(row, stepped, travel); })) return;
    if (!stepped) {
        // An announcement that does not step the board is said to its end
        // before the board moves on.
        if (port_.speaking() && speechWaitedMs_ < kSpeechWaitLimitMs) {
            speechWaitedMs_ += kSpeechPollMs;
            poll([this, row, travel] { depart(row, false, travel); });
            return;
        }
        speechWaitedMs_ = 0;
        const int before = port_.currentRow();
        if (!own([&] { port_.stepForward(); })) return;
        fresh_ = false;
        noteWhereBothAre();
        if (!running()) return;
        if (port_.currentRow() == before) return finish();  // nothing left to step to
    }
    nextTime_ = timed(row + 1) ? timing_.trip->stops[static_cast<size_t>(row)].arrival : -1;
    afterDue(travel, [this] { arrive(); });
}

void TimedRun::finish() {
    timer_.cancel();
    setState(State::Ended);
}

}  // namespace app
