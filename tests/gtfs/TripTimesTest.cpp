// The trip timetable file beside a fare file.
#include "tests/support/TestSupport.h"
#include "gtfs/TripTimes.h"

#include <gtest/gtest.h>

namespace {

// Checks that hours simply run on past 24 within a trip, so 24:05:00 is later than 23:59:30 and
// the formatted text gives back the same times.
TEST(TripTimes, RoundTripAndTimesPastMidnight) {
    gtfs::TripTimes t;
    t.stops = {{gtfs::parseTripTime("23:58:00"), gtfs::parseTripTime("23:59:30")},
               {gtfs::parseTripTime("24:05:00"), gtfs::parseTripTime("24:05:00")}};
    const std::string text = gtfs::formatTripTimes(t);
    EXPECT_EQ(text, "stop,arrival,departure\r\n1,23:58:00,23:59:30\r\n2,24:05:00,24:05:00\r\n");
    auto back = gtfs::parseTripTimes(text);
    ASSERT_TRUE(back.ok()) << back.error;
    // Stops count from 1. The dwell is 23:59:30 less 23:58:00, 90 s; the travel to stop 2 is
    // 24:05:00 less 23:59:30, 330 s, with no day to add.
    EXPECT_EQ(back.times.dwellSeconds(1), 90);
    EXPECT_EQ(back.times.travelSeconds(1), 330);
    EXPECT_EQ(back.times.travelSeconds(2), 0);  // beyond the last stop
    // There is no stop 3; the answer is 0 rather than a read past the end of the list.
    EXPECT_EQ(back.times.dwellSeconds(3), 0);
}

TEST(TripTimes, TimesAreReadUpToTheirLastValidValue) {
    struct Case {
        const char* text;
        long long seconds;  // -1: refused
    } cases[] = {
        {"00:00:00", 0},
        {"07:59:59", 7 * 3600 + 59 * 60 + 59},
        {"8:05:09", 8 * 3600 + 5 * 60 + 9},
        {"99:59:59", 99 * 3600 + 59 * 60 + 59},
        {"08:60:00", -1},
        {"08:00:60", -1},
        {"100:00:00", -1},
        {"08:5:00", -1},
        {"08:05:9", -1},
        {"08:05:009", -1},
        {"08:005:00", -1},
        {"08:05", -1},
        {"-1:05:00", -1},
        {"08:05:00 ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gtfs::parseTripTime(c.text), c.seconds);
        // Formatting pads the hour to two digits, so 8:05:09 could not come back as it was typed.
        // Its third character is 0, not a colon, which keeps it out of this comparison; refused
        // texts stay out by their -1.
        if (c.seconds >= 0 && c.text[2] == ':') {
            EXPECT_EQ(gtfs::formatTripTime(c.seconds), c.text);
        }
    }
}

TEST(TripTimes, AtMost301Stops) {
    for (int count : {301, 302}) {
        SCOPED_TRACE(count);
        std::string text = "stop,arrival,departure\n";
        for (int i = 1; i <= count; ++i) text += std::to_string(i) + ",08:00:00,08:00:00\n";
        auto r = gtfs::parseTripTimes(text);
        if (count == 301) {
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.times.stops.size(), 301u);
        } else {
            EXPECT_EQ(r.error, "line 303: more than 301 stops");
        }
    }
}

TEST(TripTimes, FaultsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"stop,arrival,departure\n2,08:00:00,08:00:00\n", "line 2: stop \"2\" is not stop 1"},
        {"stop,arrival,departure\n1,8:0:00,08:00:00\n", "line 2: arrival \"8:0:00\" is not a time H:MM:SS"},
        {"stop,arrival,departure\n1,08:00:00,07:00:00\n", "line 2: departure before arrival"},
        {"stop,arrival,departure\n1,08:00:00,08:05:00\n2,08:04:00,08:06:00\n",
         "line 3: arrival before the previous stop's departure"},
        {"stop,arrival\n1,08:00:00\n", "line 0: no column \"departure\""},
    };
    for (const auto& c : cases) {
        auto r = gtfs::parseTripTimes(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.times.stops.empty());
        if (std::string(c.error).rfind("line 0", 0) == 0)
            EXPECT_NE(r.error.find("departure"), std::string::npos) << r.error;
        else
            EXPECT_EQ(r.error, c.error);
    }
}

TEST(TripTimes, FileMissingIsNoErrorOtherKindsAreRefused) {
    const std::string dir = testsupport::makeTempDir();
    // A missing file gives an empty timetable without an error, so callers must look at the stops
    // as well as at ok().
    auto none = gtfs::readTripTimesFile(dir + "/12tt.csv");
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.times.stops.empty());
    EXPECT_FALSE(gtfs::readTripTimesFile(dir).ok());  // a folder
    testsupport::writeFile(dir + "/1tt.csv", "stop,arrival,departure\n1,08:00:00,08:00:10\n");
    auto one = gtfs::readTripTimesFile(dir + "/1tt.csv");
    ASSERT_TRUE(one.ok()) << one.error;
    EXPECT_EQ(one.times.dwellSeconds(1), 10);
}

}  // namespace
