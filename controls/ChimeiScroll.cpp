/*
 * Turns elapsed clock time into the left edge of a scrolling surface, without a timer of its own.
 * start() sets the time base and the first rest; update() then replays the rests, steps and passes
 * that fit between the stored phase start and now. The accessors report the state of the last
 * update, so callers update first and read afterwards.
 */
#include "controls/ChimeiScroll.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace controls::chimei {

ScrollModel::Clock ScrollModel::steadyClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

ScrollModel::ScrollModel(Clock clock) : clock_(clock ? std::move(clock) : steadyClock()) {}

void ScrollModel::setClock(Clock clock) { clock_ = clock ? std::move(clock) : steadyClock(); }

void ScrollModel::beginRest(std::int64_t at, std::int32_t restMs) {
    resting_ = true;
    phaseStart_ = at;
    restNs_ = std::max<std::int64_t>(restMs, 0) * 1'000'000;
    steps_ = 0;
    units_ = 0;
}

void ScrollModel::start(std::int32_t restMs) {
    running_ = true;
    passes_ = 0;
    lastUpdate_ = clock_();
    beginRest(lastUpdate_, restMs);
}

void ScrollModel::stop() {
    running_ = false;
    resting_ = true;
    steps_ = 0;
    units_ = 0;
}

void ScrollModel::update(std::int16_t speed, std::int32_t restMs, std::int32_t surfaceWidth, std::int32_t stripWidth) {
    if (!running_) return;
    // A clock that runs backwards is held at the last update, so time never goes back here.
    const std::int64_t now = std::max(clock_(), lastUpdate_);
    lastUpdate_ = now;
    // The pass is over once units_ <= end.
    const std::int64_t end = -(static_cast<std::int64_t>(surfaceWidth) + stripWidth) * kUnitsPerPixel;
    for (;;) {
        if (resting_) {
            if (now - phaseStart_ < restNs_) return;
            // The motion starts when the rest was due to end, not at now, so a late call loses no
            // time.
            phaseStart_ += restNs_;
            resting_ = false;
            steps_ = 0;
            units_ = 0;
        }
        const std::int64_t due = (now - phaseStart_) / kStepPeriodNs - steps_;
        if (due <= 0) return;
        if (speed > 0) {
            // Steps still needed to reach the end of the pass (at least one).
            const std::int64_t needed = std::max<std::int64_t>(1, (units_ - end + speed - 1) / speed);
            if (due >= needed) {
                ++passes_;
                // The next rest starts at the pass's last step; that lies at least one step
                // further on, so the loop ends even with a zero rest.
                beginRest(phaseStart_ + (steps_ + needed) * kStepPeriodNs, restMs);
                continue;
            }
        }
        units_ -= due * speed;
        steps_ += due;
        return;
    }
}

std::int32_t ScrollModel::shownLeft() const {
    // The division drops the fraction towards 0: -399 units show as -1.
    const std::int64_t px = units_ / kUnitsPerPixel;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(px, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int64_t ScrollModel::restRemainingNs() const {
    if (!running_ || !resting_) return 0;
    return std::max<std::int64_t>(0, phaseStart_ + restNs_ - lastUpdate_);
}

}  // namespace controls::chimei
