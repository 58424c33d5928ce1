#include "controls/ChimeiScroll.h"

#include <gtest/gtest.h>

using controls::chimei::ScrollModel;

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kStep = ScrollModel::kStepPeriodNs;

// A model on a clock the test moves; 486-pixel surface on the 432 strip.
struct Fixture : testing::Test {
    std::int64_t now = 5'000 * kMs;  // any origin
    ScrollModel model{[this] { return now; }};
    std::int16_t speed = 5;
    std::int32_t rest = 1500;
    std::int32_t width = 486;

    void at(std::int64_t t) {
        now = t;
        model.update(speed, rest, width, 432);
    }
};

using ChimeiScroll = Fixture;

}  // namespace

TEST_F(ChimeiScroll, RestsAtZeroThenStepsAFixedAmountPerPeriod) {
    const std::int64_t t0 = now;
    model.start(rest);
    at(t0 + 1499 * kMs);
    EXPECT_TRUE(model.resting());
    EXPECT_EQ(model.position(), 0.0);
    EXPECT_EQ(model.restRemainingNs(), 1 * kMs);

    const std::int64_t go = t0 + 1500 * kMs;
    at(go + kStep - 1);
    EXPECT_FALSE(model.resting());
    EXPECT_EQ(model.position(), 0.0);
    at(go + kStep);  // one step: 5/200 pixel, shown at the whole pixel 0
    EXPECT_DOUBLE_EQ(model.position(), -0.025);
    EXPECT_EQ(model.shownLeft(), 0);
    at(go + 4000 * kStep);  // one second: 100 pixels at the default speed
    EXPECT_DOUBLE_EQ(model.position(), -100.0);
    EXPECT_EQ(model.shownLeft(), -100);
    at(go + 4039 * kStep);
    EXPECT_EQ(model.shownLeft(), -100);  // -100.975 shows as -100
}

TEST_F(ChimeiScroll, PassEndsAtMinus918ForA486PixelSurfaceAndRestsAgain) {
    const std::int64_t go = now + 1500 * kMs;
    model.start(rest);
    const std::int64_t lastStep = 918 * 200 / 5;  // 36720 steps
    at(go + (lastStep - 1) * kStep);
    EXPECT_DOUBLE_EQ(model.position(), -917.975);
    EXPECT_EQ(model.passes(), 0);
    at(go + lastStep * kStep);  // left + width = -432: back to 0
    EXPECT_EQ(model.position(), 0.0);
    EXPECT_TRUE(model.resting());
    EXPECT_EQ(model.passes(), 1);
    // The next pass rests its full wait from that moment.
    const std::int64_t end = go + lastStep * kStep;
    at(end + 1500 * kMs - 1);
    EXPECT_TRUE(model.resting());
    at(end + 1500 * kMs + 40 * kStep);
    EXPECT_DOUBLE_EQ(model.position(), -1.0);
}

TEST_F(ChimeiScroll, ZeroWaitRestartsAtOnce) {
    rest = 0;
    speed = 200;  // one pixel a step: a pass of 918 steps
    const std::int64_t t0 = now;
    model.start(rest);
    at(t0 + 918 * kStep);
    EXPECT_EQ(model.passes(), 1);
    EXPECT_EQ(model.position(), 0.0);
    at(t0 + 928 * kStep);
    EXPECT_EQ(model.position(), -10.0);
    // A long gap between frames covers whole passes exactly.
    at(t0 + (918 * 5 + 7) * kStep);
    EXPECT_EQ(model.passes(), 5);
    EXPECT_EQ(model.position(), -7.0);
}

TEST_F(ChimeiScroll, NewSpeedAppliesFromTheNextStep) {
    rest = 0;
    const std::int64_t t0 = now;
    model.start(rest);
    at(t0 + 100 * kStep);  // 100 steps at 5
    speed = 400;
    at(t0 + 110 * kStep);  // 10 steps at 400
    EXPECT_DOUBLE_EQ(model.position(), -(100 * 5 + 10 * 400) / 200.0);
    speed = 0;  // stands still
    at(t0 + 500 * kStep);
    EXPECT_DOUBLE_EQ(model.position(), -22.5);
}

TEST_F(ChimeiScroll, NewWaitAppliesFromTheNextPass) {
    speed = 200;
    const std::int64_t t0 = now;
    model.start(1000);
    rest = 3000;  // asked for during the first rest: that rest keeps 1000
    at(t0 + 999 * kMs);
    EXPECT_TRUE(model.resting());
    at(t0 + 1000 * kMs + 918 * kStep);  // first pass over
    EXPECT_EQ(model.passes(), 1);
    at(t0 + 1000 * kMs + 918 * kStep + 2999 * kMs);
    EXPECT_TRUE(model.resting());
    at(t0 + 1000 * kMs + 918 * kStep + 3000 * kMs + kStep);
    EXPECT_EQ(model.position(), -1.0);
}

TEST_F(ChimeiScroll, NegativeWaitCountsAsNoWaitAndStopEndsIt) {
    rest = -1;
    const std::int64_t t0 = now;
    model.start(rest);
    at(t0 + 40 * kStep);
    EXPECT_DOUBLE_EQ(model.position(), -1.0);
    model.stop();
    EXPECT_FALSE(model.running());
    at(t0 + 4000 * kStep);
    EXPECT_EQ(model.position(), 0.0);
}
