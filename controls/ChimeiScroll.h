#pragma once
// Where a scrolling stop name is at a given moment.
//
// A pass rests at left 0 for the start wait, then moves the surface left by
// Speed / 200 pixel per step, one step every 0.25 ms of elapsed time, until
// its right edge is one strip width past the strip's left edge; then it
// jumps back to 0 and rests again. The position is worked out from a
// monotonic clock whenever it is asked for, so the motion is the same on
// every machine and however often the screen is repainted.
#include <cstdint>
#include <functional>

namespace controls::chimei {

class ScrollModel {
public:
    // Monotonic time in nanoseconds.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t kStepPeriodNs = 250'000;  // 0.25 ms per step
    static constexpr std::int64_t kUnitsPerPixel = 200;     // Speed is in 1/200 pixel

    static Clock steadyClock();

    explicit ScrollModel(Clock clock = steadyClock());
    void setClock(Clock clock);
    std::int64_t now() const { return clock_(); }

    // Starts the first pass now, with its rest; a negative rest counts as 0.
    void start(std::int32_t restMs);
    void stop();
    bool running() const { return running_; }

    // Brings the position up to now. speed applies to every step not yet
    // taken; restMs to every rest that begins from here on. The pass ends
    // when left + surfaceWidth <= -stripWidth.
    void update(std::int16_t speed, std::int32_t restMs, std::int32_t surfaceWidth, std::int32_t stripWidth);

    // The left edge in pixels, with its fraction, and as shown (whole
    // pixels, cut towards 0).
    double position() const { return static_cast<double>(units_) / kUnitsPerPixel; }
    std::int32_t shownLeft() const;

    bool resting() const { return running_ && resting_; }
    // Time left of the current rest at the last update, 0 when moving.
    std::int64_t restRemainingNs() const;
    // Passes completed since start.
    std::int64_t passes() const { return passes_; }

private:
    void beginRest(std::int64_t at, std::int32_t restMs);

    Clock clock_;
    bool running_ = false;
    bool resting_ = true;
    std::int64_t phaseStart_ = 0;  // when the current rest or motion began
    std::int64_t restNs_ = 0;      // length of the current rest
    std::int64_t steps_ = 0;       // steps taken in the current motion
    std::int64_t units_ = 0;       // left edge in 1/200 pixel
    std::int64_t lastUpdate_ = 0;
    std::int64_t passes_ = 0;
};

}  // namespace controls::chimei
