// Ticket numbers and fare cells built from small hand-made feeds: where
// ticket numbers are issued, which fare rule wins, and the limits of a fare
// file.
#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsRoute.h"
#include "tests/gtfs/OneRoute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gtfs;

namespace {

struct StopSpec {
    std::string id, name, zone;
};

// A feed of one trip T1 on route R calling at `stops` in order, routes R
// and X, the fares and the rules given as CSV lines; `pickup`, when given,
// holds the pickup_type of each stop.
FeedFiles oneTripFeed(const std::vector<StopSpec>& stops, const std::string& fares, const std::string& rules,
                      const std::string& pickup = "") {
    FeedFiles f;
    f["stops.txt"] = "stop_id,stop_name,zone_id\n";
    f["stop_times.txt"] = std::string("trip_id,stop_id,stop_sequence") + (pickup.empty() ? "" : ",pickup_type") + "\n";
    int seq = 0;
    for (std::size_t k = 0; k < stops.size(); ++k) {
        const StopSpec& s = stops[k];
        if (f["stops.txt"].find("\n" + s.id + ",") == std::string::npos)
            f["stops.txt"] += s.id + "," + s.name + "," + s.zone + "\n";
        f["stop_times.txt"] +=
            "T1," + s.id + "," + std::to_string(seq += 10) + (pickup.empty() ? "" : "," + pickup.substr(k, 1)) + "\n";
    }
    f["routes.txt"] = "route_id,route_short_name\nR,5\nX,6\n";
    f["trips.txt"] = "route_id,trip_id\nR,T1\n";
    f["fare_attributes.txt"] = "fare_id,price\n" + fares;
    f["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id,contains_id\n" + rules;
    return f;
}

RouteData build(const FeedFiles& files) { return gtfstest::buildRouteR(files); }

// Fares by zone distance, for zones A..D in every direction.
std::string distanceFares() { return "F1,100\nF2,200\nF3,300\nF4,400\n"; }
std::string distanceRules() {
    std::string r;
    const std::string zones = "ABCD";
    for (char a : zones)
        for (char b : zones) r += "F" + std::to_string(std::abs(a - b) + 1) + ",," + a + "," + b + ",\n";
    return r;
}

std::vector<StopSpec> stopsInZones(const std::string& zones) {
    std::vector<StopSpec> s;
    for (std::size_t i = 0; i < zones.size(); ++i)
        s.push_back({"S" + std::to_string(i + 1), "停留所" + std::to_string(i + 1), std::string(1, zones[i])});
    return s;
}

}  // namespace

// A ticket number stays while boarding gives the same fares to every later
// stop, and changes exactly where the fares differ.
TEST(GtfsTickets, ChangeExactlyWhereTheFaresOfBoardingDiffer) {
    struct Case {
        const char* what;
        std::string zones, fares, rules;
        std::vector<int> tickets;
        std::vector<std::vector<int>> cells;  // per stop, cells 1.. (empty: not checked)
    } cases[] = {
        {"a flat fare by route, a zone per stop",
         "ABCDE",
         "F1,100\n",
         "F1,R,,,\n",
         {1, 1, 1, 1, 1},
         {{0}, {100}, {100}, {100}, {100}}},
        {"boarding in A or B pays the same to C and D",
         "ABCD",
         "F2,200\nF3,300\n",
         "F2,,A,,\nF2,,B,,\nF3,,C,,\n",
         {1, 1, 2, 2},
         {{0, 0}, {200, 0}, {200, 0}, {200, 300}}},
        {"fares by distance: a new number at every zone", "ABCD", distanceFares(), distanceRules(), {1, 2, 3, 3}, {}},
        {"a run of one zone shares its number", "AABBC", distanceFares(), distanceRules(), {1, 1, 2, 2, 2}, {}},
        {"back in an earlier zone", "ABA", distanceFares(), distanceRules(), {1, 2, 2}, {{0, 0}, {200, 0}, {100, 200}}},
        {"within the next zone boarding there pays less",
         "ABB",
         "F1,100\nF2,200\n",
         "F2,,A,B,\nF1,,B,B,\n",
         {1, 2, 2},
         {{0, 0}, {200, 0}, {200, 100}}},
        {"within the next zone boarding there pays the same",
         "ABB",
         "F2,200\n",
         "F2,,A,B,\nF2,,B,B,\n",
         {1, 1, 1},
         {{0}, {200}, {200}}},
        {"a single stop of another zone at the end", "AAB", distanceFares(), distanceRules(), {1, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        RouteData d = build(oneTripFeed(stopsInZones(c.zones), c.fares, c.rules));
        std::vector<int> got;
        for (const auto& row : d.rows) got.push_back(row.TicketNumber);
        EXPECT_EQ(got, c.tickets) << c.what;
        EXPECT_EQ(d.ticketCount, c.tickets.back()) << c.what;
        for (std::size_t s = 0; s < c.cells.size(); ++s)
            for (std::size_t j = 1; j <= 150; ++j)
                EXPECT_EQ(d.rows[s].Cells[j], j <= c.cells[s].size() ? c.cells[s][j - 1] : 0)
                    << c.what << ": stop " << s + 1 << " cell " << j;
    }
}

// Where nobody boards (pickup_type 1, 降車専用) no ticket is issued: the
// passengers alighting there and later hold the tickets issued before.
// A wait at a stop written as two rows of it, one arriving and one
// leaving: one stop of the fare file, not a fare from the stop to itself.
TEST(GtfsTickets, AStopGivenTwiceInARowIsOneCall) {
    FeedFiles f;
    f["stops.txt"] = "stop_id,stop_name,zone_id\nS1,駅前,A\nS2,本町,B\nS3,終点,C\n";
    f["routes.txt"] = "route_id\nR\n";
    f["trips.txt"] = "route_id,trip_id\nR,T1\nR,T2\n";
    f["stop_times.txt"] =
        "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type\n"
        "T1,08:55:00,08:55:00,S1,1,1\nT1,09:00:00,09:00:00,S1,2,0\nT1,09:05:00,09:05:00,S2,3,0\n"
        "T1,09:06:00,,S2,4,1\nT1,,09:08:00,S2,5,1\nT1,09:15:00,09:15:00,S3,6,0\n"
        "T2,10:00:00,10:00:00,S1,1,0\nT2,10:05:00,10:05:00,S2,2,0\nT2,10:15:00,10:15:00,S3,3,0\n";
    f["fare_attributes.txt"] = "fare_id,price\nF1,100\nF2,200\nF3,300\n";
    f["fare_rules.txt"] = "fare_id,origin_id,destination_id\nF1,A,B\nF2,A,C\nF3,B,C\n";
    Feed feed = parseFeed(f, true);
    const Trip& t = *feed.trip("T1");
    ASSERT_EQ(t.stops.size(), 3u);
    EXPECT_EQ(t.times[0].arrival, 8 * 3600 + 55 * 60);
    EXPECT_EQ(t.times[0].departure, 9 * 3600);
    EXPECT_EQ(t.times[1].arrival, 9 * 3600 + 5 * 60);
    EXPECT_EQ(t.times[1].departure, 9 * 3600 + 8 * 60);
    EXPECT_EQ(t.noPickup, (std::vector<bool>{false, false, false}));  // boards where either row boards
    // One pattern with the trip that gives each stop once.
    std::vector<Pattern> patterns = routePatterns(feed, "R");
    ASSERT_EQ(patterns.size(), 1u);
    RouteData d = buildRoute(feed, "R", patterns[0], t);
    ASSERT_EQ(d.rows.size(), 3u);
    EXPECT_EQ(d.rows[1].StopName, "本町");
    EXPECT_EQ(d.rows[1].Cells[1], 100);
    EXPECT_EQ(d.rows[2].Cells[1], 200);
    EXPECT_EQ(d.rows[2].Cells[2], 300);
}

TEST(GtfsTickets, NoneIsIssuedWhereNobodyBoards) {
    struct Case {
        const char* what;
        std::string zones, pickup;
        std::vector<int> tickets;
        std::vector<int> lastCells;  // cells 1.. of the last stop
    } cases[] = {
        {"every stop boards", "ABCD", "0000", {1, 2, 3, 3}, {400, 300, 200}},
        {"drop-off only in C", "ABCD", "0010", {1, 2, 2, 2}, {400, 300}},
        {"drop-off only in B and C", "ABCD", "0110", {1, 1, 1, 1}, {400}},
        {"a stop of B still boards", "ABBCD", "00100", {1, 2, 2, 3, 3}, {400, 300, 200}},
        {"boarding by telephone (2) boards", "ABCD", "0020", {1, 2, 3, 3}, {400, 300, 200}},
        {"the first stop keeps ticket 1", "ABC", "100", {1, 2, 2}, {300, 200}},
    };
    for (const Case& c : cases) {
        RouteData d = build(oneTripFeed(stopsInZones(c.zones), distanceFares(), distanceRules(), c.pickup));
        std::vector<int> got;
        for (const auto& row : d.rows) got.push_back(row.TicketNumber);
        EXPECT_EQ(got, c.tickets) << c.what;
        EXPECT_EQ(d.ticketCount, c.tickets.back()) << c.what;
        std::vector<int> last;
        for (std::size_t j = 1; j <= 150 && d.rows.back().Cells[j]; ++j) last.push_back(d.rows.back().Cells[j]);
        EXPECT_EQ(last, c.lastCells) << c.what;
    }
}

// The board's fare cells have three digits: fares of 1000 yen and more are
// written, and the pattern warns that they show their last three digits.
TEST(GtfsFares, FaresOfFourDigitsAreWrittenWithAWarning) {
    RouteData d = build(oneTripFeed(stopsInZones("ABCD"), "F1,450\nF2,980\nF3,1000\nF4,1230\n", distanceRules()));
    EXPECT_EQ(d.rows[3].Cells[1], 1230);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0].brief, "fares of 1000 yen or more (3-digit cells)");
    EXPECT_EQ(d.warnings[0].detail,
              "route R, pattern 1 (trip T1): 3 fare cells hold 1000 yen or more (the highest 1230 yen, 停留所1 → "
              "停留所4); the board's fare cells have three digits, so 1230 shows as 230");
    EXPECT_TRUE(build(oneTripFeed(stopsInZones("ABCD"), distanceFares(), distanceRules())).warnings.empty());
}

TEST(GtfsFares, CellsHoldTheFareFromTheZoneOfIssueAndZeroBeforeIt) {
    // Zones A A B C A: tickets 1 1 2 3 3 (nobody boards at the last stop).
    RouteData d = build(oneTripFeed(stopsInZones("AABCA"), distanceFares(), distanceRules()));
    const std::vector<std::vector<int>> expected = {
        {0, 0, 0, 0, 0},        // first stop: nobody alights holding a ticket
        {100, 0, 0, 0, 0},      // ticket 1 within zone A
        {200, 0, 0, 0, 0},      // ticket 2 is issued here
        {300, 200, 0, 0, 0},    // A→C, B→C
        {100, 200, 300, 0, 0},  // A→A, B→A, C→A
    };
    ASSERT_EQ(d.rows.size(), expected.size());
    for (std::size_t s = 0; s < expected.size(); ++s) {
        for (std::size_t j = 1; j <= expected[s].size(); ++j)
            EXPECT_EQ(d.rows[s].Cells[j], expected[s][j - 1]) << "stop " << s + 1 << " cell " << j;
        for (std::size_t j = expected[s].size() + 1; j <= 150; ++j) ASSERT_EQ(d.rows[s].Cells[j], 0) << j;
    }
}

TEST(GtfsFares, WhichRuleGivesTheFare) {
    struct Case {
        const char* what;
        std::string rules;
        int fare;  // from zone A to zone B on route R
    } cases[] = {
        {"origin and destination", "F1,,A,B,\n", 100},
        {"a rule of route R before a general one", "F1,,A,B,\nF2,R,A,B,\n", 200},
        {"route R's flat fare before a general zone fare", "F1,,A,B,\nF3,R,,,\n", 300},
        {"another route's rule is not used", "F1,,A,B,\nF2,X,A,B,\n", 100},
        {"both zones before one zone", "F1,R,A,,\nF2,R,A,B,\n", 200},
        {"one zone before none", "F3,,,,\nF2,,,B,\n", 200},
        {"the lowest of equal rules", "F3,,A,B,\nF2,,A,B,\nF4,,A,B,\n", 200},
        {"a contains_id rule is not used", "F1,,A,B,C\nF4,,A,B,\n", 400},
    };
    for (const Case& c : cases) {
        RouteData d = build(oneTripFeed(stopsInZones("AB"), distanceFares(), c.rules));
        EXPECT_EQ(d.rows[1].Cells[1], c.fare) << c.what;
    }
}

TEST(GtfsFares, ZonesWithoutARuleAreAnErrorNamingThem) {
    try {
        build(oneTripFeed(stopsInZones("ABC"), distanceFares(), "F1,,A,B,\nF2,,B,C,\n"));
        FAIL() << "no fare from A to C";
    } catch (const GtfsError& e) {
        EXPECT_EQ(e.file(), "fare_rules.txt");
        EXPECT_NE(e.message().find("from zone \"A\" (停留所1) to zone \"C\" (停留所3)"), std::string::npos) << e.what();
        EXPECT_EQ(e.message().find("contains_id"), std::string::npos) << e.what();
    }
    // Rules that price a ride by the zones it passes through are not used,
    // and the message says so.
    try {
        build(oneTripFeed(stopsInZones("ABC"), distanceFares(), "F1,R,,,A\nF1,R,,,B\nF2,R,,,C\n"));
        FAIL() << "contains_id rules are not used";
    } catch (const GtfsError& e) {
        EXPECT_NE(e.message().find("to zone \"B\" (停留所2); 3 rules give a contains_id, and such rules are not used "
                                   "(--missing-as-zero"),
                  std::string::npos)
            << e.what();
    }
}

// A stop without a zone_id among stops priced by zones: the message names
// the stop and why no zone rule prices it, not a zone "".
TEST(GtfsFares, AStopWithoutAZoneAmongZonesIsNamedAsTheCause) {
    const FeedFiles feed = oneTripFeed(stopsInZones("A C"), distanceFares(), distanceRules());
    try {
        build(feed);
        FAIL() << "no rule prices the stop without a zone";
    } catch (const UnpricedError& e) {
        EXPECT_NE(e.message().find("from zone \"A\" (停留所1) to 停留所2 (no zone_id, stops.txt line 3); a "
                                   "stop without a zone_id is priced only by a rule without origin_id and "
                                   "destination_id"),
                  std::string::npos)
            << e.what();
        EXPECT_EQ(e.cause(), "停留所2 on line 3 of stops.txt has no zone_id");
        EXPECT_EQ(e.missingPairs(), 2u);
    }
    Feed parsed = parseFeed(feed, true);
    std::vector<Pattern> patterns = routePatterns(parsed, "R");
    RouteData d = buildRoute(parsed, "R", patterns.at(0), *patterns.at(0).trips.front(), {.missingAsZero = true});
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0].brief, "no fare A→(no zone_id), (no zone_id)→C (written as 0)");
    EXPECT_EQ(d.rows[2].Cells[1], 300);  // A to C is priced all the same
}

// Written as 0, the missing fares of a pattern are one warning, however
// many pairs of zones lack one: the first three named, the rest counted.
TEST(GtfsFares, MissingFaresWrittenAsZeroAreOneWarningOfThePattern) {
    Feed feed = parseFeed(oneTripFeed(stopsInZones("ABCDEF"), distanceFares(), "F1,,A,B,\n"), true);
    std::vector<Pattern> patterns = routePatterns(feed, "R");
    RouteData d = buildRoute(feed, "R", patterns.at(0), *patterns.at(0).trips.front(), {.missingAsZero = true});
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0].brief, "no fare A→C, A→D, A→E and 1 more zone pairs (written as 0)");
    EXPECT_EQ(d.warnings[0].detail,
              "route R, pattern 1 (trip T1): no rule gives the fare for 4 zone pairs: from zone \"A\" (停留所1) to "
              "zone \"C\" (停留所3), from zone \"A\" (停留所1) to zone \"D\" (停留所4), from zone \"A\" (停留所1) to "
              "zone \"E\" (停留所5) and 1 more pairs; 4 cells are written as 0");
    // Boarding anywhere pays the same unknown fare: one ticket number, and
    // only the fare to B is known.
    EXPECT_EQ(d.ticketCount, 1);
    EXPECT_EQ(d.rows[1].Cells[1], 100);
    for (std::size_t s = 2; s < d.rows.size(); ++s) EXPECT_EQ(d.rows[s].Cells[1], 0) << s;
}

TEST(GtfsFares, StopsWithoutZonesShareOneTicketAndTheRoutesFlatFare) {
    RouteData d = build(oneTripFeed(stopsInZones("   "), "F1,220\n", "F1,R,,,\n"));
    for (const auto& row : d.rows) EXPECT_EQ(row.TicketNumber, 1);
    EXPECT_EQ(d.rows[0].Cells[1], 0);
    EXPECT_EQ(d.rows[1].Cells[1], 220);
    EXPECT_EQ(d.rows[2].Cells[1], 220);
}

TEST(GtfsLimits, AtMost150TicketsAnd301Stops) {
    auto alternating = [](int stops, int zones) {
        std::vector<StopSpec> s;
        for (int i = 0; i < stops; ++i)
            s.push_back({"S" + std::to_string(i), "停留所" + std::to_string(i), "Z" + std::to_string(i % zones)});
        return s;
    };
    // Every stop in a zone of its own, priced by the zone of boarding: a
    // ticket number for every stop but the last, where nobody boards.
    auto byOrigin = [](int stops) {
        std::string fares, rules;
        for (int i = 0; i < stops; ++i) {
            fares += "F" + std::to_string(i) + "," + std::to_string(100 + i) + "\n";
            rules += "F" + std::to_string(i) + ",,Z" + std::to_string(i) + ",,\n";
        }
        return std::pair{fares, rules};
    };
    auto [fares151, rules151] = byOrigin(151);
    RouteData d150 = build(oneTripFeed(alternating(151, 151), fares151, rules151));
    EXPECT_EQ(d150.ticketCount, 150);
    EXPECT_EQ(d150.rows.back().Cells[150], 249);
    ASSERT_EQ(d150.warnings.size(), 1u);
    EXPECT_EQ(d150.warnings[0].brief, "150 ticket numbers for 24 cells");
    auto [fares152, rules152] = byOrigin(152);
    EXPECT_THROW(
        {
            try {
                build(oneTripFeed(alternating(152, 152), fares152, rules152));
            } catch (const GtfsError& e) {
                EXPECT_NE(std::string(e.what()).find("151 ticket numbers"), std::string::npos) << e.what();
                throw;
            }
        },
        GtfsError);

    // Two zones taking turns in runs of three stops: 301 stops need 101 tickets.
    auto runs = [](int stops) {
        std::vector<StopSpec> s;
        for (int i = 0; i < stops; ++i)
            s.push_back({"S" + std::to_string(i), "停留所" + std::to_string(i), (i / 3) % 2 ? "B" : "A"});
        return s;
    };
    RouteData d301 = build(oneTripFeed(runs(301), "F,100\n", "F,,,,\n"));
    EXPECT_EQ(d301.rows.size(), 301u);
    EXPECT_EQ(d301.announcements.size(), 301u);
    EXPECT_THROW(
        {
            try {
                build(oneTripFeed(runs(302), "F,100\n", "F,,,,\n"));
            } catch (const GtfsError& e) {
                EXPECT_NE(std::string(e.what()).find("302 stops; a fare file holds at most 301"), std::string::npos)
                    << e.what();
                throw;
            }
        },
        GtfsError);
}

TEST(GtfsNames, WrittenAsCodePage932ReadsThemBackOrRefusedNamingTheCharacter) {
    // 〜 (U+301C) is written with the code of ～ and reads back as that.
    RouteData d = build(oneTripFeed({{"S1", "港〜町", "A"}, {"S2", "駅前", "A"}}, "F,100\n", "F,,,,\n"));
    EXPECT_EQ(d.rows[0].StopName, "港～町");

    try {
        build(oneTripFeed({{"S1", "駅前", "A"}, {"S2", "𠮷野", "A"}}, "F,100\n", "F,,,,\n"));
        FAIL() << "𠮷 has no code";
    } catch (const GtfsError& e) {
        EXPECT_EQ(e.file(), "stops.txt");
        EXPECT_EQ(e.line(), 3);
        EXPECT_NE(e.message().find("\"𠮷野\" holds \"𠮷\" (U+20BB7)"), std::string::npos) << e.what();
    }
}

// A route that comes back to a zone: the feed's fares for one pair of zones
// go to the rides between them by the number of stops travelled.
TEST(GtfsFares, FaresOfAZoneVisitedTwiceGoByTheLengthOfTheRide) {
    struct Case {
        std::string zones;
        std::string extraRules;                                  // more fares from A to B besides 200
        std::vector<std::pair<std::size_t, std::size_t>> cells;  // (stop, ticket), 1-based
        std::vector<int> fares;
    } cases[] = {
        // A→B: stop 1→2 and 3→4 travel one stop (200), 1→4 three stops (300).
        {"ABAB", "F3,,A,B,\n", {{2, 1}, {4, 3}, {4, 1}}, {200, 200, 300}},
        // Three fares for rides of one, three and five stops.
        {"ABABAB", "F3,,A,B,\nF4,,A,B,\n", {{2, 1}, {6, 5}, {4, 1}, {6, 3}, {6, 1}}, {200, 200, 300, 300, 400}},
        // More lengths than fares: the longest rides take the highest.
        {"ABABAB", "F3,,A,B,\n", {{2, 1}, {4, 1}, {6, 1}}, {200, 300, 300}},
        // One ride, two fares: the lower.
        {"AB", "F3,,A,B,\n", {{2, 1}}, {200}},
    };
    for (const Case& c : cases) {
        RouteData d = build(oneTripFeed(stopsInZones(c.zones), distanceFares(), distanceRules() + c.extraRules));
        for (std::size_t k = 0; k < c.cells.size(); ++k)
            EXPECT_EQ(d.rows[c.cells[k].first - 1].Cells[c.cells[k].second], c.fares[k])
                << c.zones << " stop " << c.cells[k].first << " ticket " << c.cells[k].second;
        // The pair resolved so is named in a warning; a single ride is not.
        bool warned =
            !d.warnings.empty() && d.warnings[0].detail.find("from zone \"A\" to zone \"B\"") != std::string::npos;
        EXPECT_EQ(warned, c.zones != "AB") << c.zones;
    }
}
