/*
 * Plays a generated sine tone through the mixer and checks which channels sound at each step. The
 * mixer must be open before a clip is made, as the samples are converted to its rate. Two channels
 * share one clip, so halting the first must leave the second playing, and destroying the clip must
 * silence what remains.
 */
#include "platform/Audio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {
std::vector<std::int16_t> tone(int ms, int rate) {
    // 500 ms at 22050 samples a second give 11025 samples.
    std::vector<std::int16_t> s(static_cast<size_t>(rate * ms / 1000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * double(i) / rate));
    return s;
}
}  // namespace

TEST(Audio, ClipsPlayOnTheirOwnChannelsAndStop) {
    ASSERT_TRUE(audio::ensureOpen()) << "the dummy driver opens without a device";
    auto clip = audio::Clip::fromPcm16(tone(500, 22050), 22050, 1);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->lengthMs(), 500, 5);  // resampled to the mixer's rate, same length
    int a = audio::allocateChannel(), b = audio::allocateChannel();
    EXPECT_NE(a, b);
    ASSERT_TRUE(audio::play(a, *clip));
    ASSERT_TRUE(audio::play(b, *clip));
    EXPECT_TRUE(audio::isPlaying(a));
    EXPECT_TRUE(audio::isPlaying(b));
    audio::halt(a);
    EXPECT_FALSE(audio::isPlaying(a));
    EXPECT_TRUE(audio::isPlaying(b));
    clip.reset();  // freeing a playing clip stops it first
    EXPECT_FALSE(audio::isPlaying(b));
}

TEST(Audio, UnusableDataGivesNoClip) {
    // In turn: no samples, a rate of zero, and a channel count of three.
    EXPECT_FALSE(audio::Clip::fromPcm16({}, 22050, 1));
    EXPECT_FALSE(audio::Clip::fromPcm16({1, 2}, 0, 1));
    EXPECT_FALSE(audio::Clip::fromPcm16({1, 2}, 22050, 3));
}
