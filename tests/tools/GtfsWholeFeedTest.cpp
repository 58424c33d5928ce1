// hy3 from-gtfs --all on a small hand-made feed (tests/tools/gtfs-loops):
// a loop route priced by the length of the ride, a missing fare, 30 ticket
// numbers, routes without a usable number, the index file, and files that
// are never replaced without --force.
#include "tools/hy3/Hy3.h"

#include "fare/FareFile.h"
#include "platform/Cp932.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string fixture() { return testsupport::sourceDir() + "/tests/tools/gtfs-loops"; }

using tooltest::hy3Run;
using tooltest::ToolRun;

using tooltest::contents;

class GtfsWholeFeedTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    ToolRun all(const std::string& out, std::vector<std::string> options, const std::string& feed = fixture()) {
        fs::create_directories(path(out));
        std::vector<std::string> args = {"from-gtfs", feed, "--all", "--out", path(out)};
        args.insert(args.end(), options.begin(), options.end());
        return hy3Run(args);
    }
    // Every cell of a fare file: each row's name, ticket number and cells 1..150.
    void expectCells(const std::string& file, const std::vector<std::string>& names, const std::vector<int>& tickets,
                     const std::vector<std::vector<int>>& cells) {
        std::vector<fare::StopRow> rows;
        fare::LoadResult read = fare::readFareFile(testsupport::readFile(file), rows);
        ASSERT_TRUE(read.ok()) << read.message();
        ASSERT_EQ(rows.size(), names.size()) << file;
        for (std::size_t s = 0; s < rows.size(); ++s) {
            EXPECT_EQ(rows[s].StopName, names[s]) << file;
            EXPECT_EQ(rows[s].TicketNumber, tickets[s]) << file << " stop " << s + 1;
            for (std::size_t j = 1; j <= 150; ++j) {
                int want = j <= cells[s].size() ? cells[s][j - 1] : 0;
                EXPECT_EQ(rows[s].Cells[j], want) << file << " stop " << s + 1 << " cell " << j;
            }
        }
    }
    std::string dir = testsupport::makeTempDir();
};

const char* const kHeader =
    "number,route_id,pattern,direction_id,first_stop,last_stop,stops,tickets,warnings,route_long_"
    "name,headsign,via\n";
const std::string kIndex = std::string(kHeader) +
                           "8,2000001,1,0,駅前ターミナル,駅前南口,5,4,\"zones A→B, B→A fared by ride "
                           "length\",駅前循環,駅前南口,\n"
                           "9,2000002,1,0,駅前ターミナル,灯台,3,2,no fare A→E (written as 0),港線,,\n"
                           "10,2000003,1,0,停留所01,停留所30,30,1,,長距離線,,\n"
                           "7,2000005,1,0,駅前ターミナル,本町,2,1,,本町線,本町,\n"
                           "11,2000005,2,1,本町,駅前ターミナル,2,1,,本町線,,\n";

}  // namespace

TEST_F(GtfsWholeFeedTest, EveryPatternWithItsWarningsAndTheIndex) {
    ToolRun r = all("out", {"--missing-as-zero"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(path("out/index.csv")), kIndex);
    // Five pairs, the English names of the three patterns that have some, and the index.
    EXPECT_EQ(contents(path("out")).size(), 17u);

    // The loop T(A) S1(B) S2(C) S3(B) S4(A): A→B and B→A have two fares each;
    // the ride of one stop pays 210, the ride of three stops 310.
    // A new ticket number at every stop but the last, where nobody boards.
    expectCells(path("out/8.hy3"), {"駅前ターミナル", "本町", "中央公園", "本町北", "駅前南口"}, {1, 2, 3, 4, 4},
                {{}, {210}, {250, 210}, {310, 170, 210}, {170, 310, 250, 210}});
    // No fare from A to E: that cell is 0.
    expectCells(path("out/9.hy3"), {"駅前ターミナル", "港", "灯台"}, {1, 2, 2}, {{}, {210}, {0, 170}});
    // One ride from A to B and one back: the lower of the two fares.
    expectCells(path("out/7.hy3"), {"駅前ターミナル", "本町"}, {1, 1}, {{}, {210}});
    expectCells(path("out/11.hy3"), {"本町", "駅前ターミナル"}, {1, 1}, {{}, {210}});
    // 30 zones, the route's flat fare of 200 yen: one ticket number for all.
    std::vector<std::string> names;
    std::vector<std::vector<int>> cells;
    for (int s = 1; s <= 30; ++s) {
        names.push_back("停留所" + std::string(s < 10 ? "0" : "") + std::to_string(s));
        cells.push_back(s == 1 ? std::vector<int>{} : std::vector<int>{200});
    }
    expectCells(path("out/10.hy3"), names, std::vector<int>(30, 1), cells);

    // A line per pattern and kind of warning.
    EXPECT_EQ(r.err,
              "hy3: warning: route 2000001, pattern 1 (trip L1): the feed gives 2 fares (210, 310 "
              "yen) from zone \"A\" "
              "to zone \"B\"; given by the length of the ride: 駅前ターミナル (stop 1) → 本町 "
              "(stop 2), 1 stop: 210 "
              "yen; 駅前ターミナル (stop 1) → 本町北 (stop 4), 3 stops: 310 yen | 2 fares (210, "
              "310 yen) from zone \"B\" "
              "to zone \"A\"; given by the length of the ride: 本町北 (stop 4) → 駅前南口 (stop "
              "5), 1 stop: 210 yen; "
              "本町 (stop 2) → 駅前南口 (stop 5), 3 stops: 310 yen\n"
              "hy3: warning: route 2000002, pattern 1 (trip G1): no rule gives the fare from zone "
              "\"A\" (駅前ターミナル) "
              "to zone \"E\" (灯台); 1 cell is written as 0\n");
    // The summary: a line per pair written, then what was written and the
    // names without a reading (港, 灯台 and the 30 of route 2000003).
    EXPECT_NE(r.out.find("\n8      2000001  1        0          5      4        1         "
                         "駅前ターミナル → 駅前南口\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("wrote 5 patterns as fare and broadcast files and " + path("out/index.csv") +
                         ", 2 warnings\n0 of them with a timetable (NNNNNtt.csv), 3 with English names "
                         "(NNNNNen.csv "
                         "and NNNNNtpen.txt)\n32 stop names have no reading in the feed and will be read "
                         "by the dictionary\n"),
              std::string::npos)
        << r.out;
}

TEST_F(GtfsWholeFeedTest, APatternWithoutItsFaresIsSkippedWithALineOfItsOwn) {
    ToolRun r = all("out", {});
    EXPECT_EQ(r.code, hy3::kSkipped) << r.err;
    EXPECT_NE(r.err.find("hy3: route 2000002, pattern 1 (trip G1): 1 of 3 zone pairs has no fare; skipped\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("skipped 1 pattern without fares in the feed"), std::string::npos) << r.out;
    // The others are written, numbered as if the skipped one were not there.
    EXPECT_EQ(testsupport::readFile(path("out/index.csv")),
              std::string(kHeader) +
                  "8,2000001,1,0,駅前ターミナル,駅前南口,5,4,\"zones A→B, B→A fared by ride "
                  "length\",駅前循環,駅前南口,\n"
                  "9,2000003,1,0,停留所01,停留所30,30,1,,長距離線,,\n"
                  "7,2000005,1,0,駅前ターミナル,本町,2,1,,本町線,本町,\n"
                  "10,2000005,2,1,本町,駅前ターミナル,2,1,,本町線,,\n");

    // Nothing to write at all is a failure.
    r = all("none", {"--route", "2000002"});
    EXPECT_EQ(r.code, hy3::kFailed);
    EXPECT_NE(r.err.find("no pattern chosen has its fares in the feed; nothing was written"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(path("none")));

    // One route at a time stops, naming the zones.
    r = hy3Run({"from-gtfs", fixture(), "--route", "2000002", "--number", "9", "--out", path("none")});
    EXPECT_EQ(r.code, hy3::kFailed);
    EXPECT_EQ(r.err,
              "hy3: " + fixture() +
                  ": fare_rules.txt: no rule gives the fare on route 2000002 from zone \"A\" (駅前ターミナル) to "
                  "zone \"E\" (灯台) (--missing-as-zero writes such cells as 0)\n");
    EXPECT_TRUE(fs::is_empty(path("none")));
    r = hy3Run(
        {"from-gtfs", fixture(), "--route", "2000002", "--number", "9", "--out", path("none"), "--missing-as-zero"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("1 cell is written as 0"), std::string::npos) << r.err;
}

TEST_F(GtfsWholeFeedTest, NothingIsReplacedWithoutForce) {
    ASSERT_EQ(all("out", {"--missing-as-zero"}).code, 0);
    testsupport::writeFile(path("out/8.hy3"), "mine");
    fs::remove(path("out/index.csv"));
    std::map<std::string, std::string> before = contents(path("out"));

    ToolRun again = all("out", {"--missing-as-zero"});
    EXPECT_EQ(again.code, hy3::kFailed);
    EXPECT_EQ(again.err, "hy3: " + path("out/8.hy3") +
                             " exists already (and 15 more of the files to write); nothing was written (--force "
                             "replaces them)\n");
    EXPECT_EQ(contents(path("out")), before);  // index.csv not written either

    // One pattern at a time: --pattern 2 does not replace what --pattern 1 wrote.
    ToolRun one = hy3Run({"from-gtfs", fixture(), "--route", "2000005", "--pattern", "2", "--out", path("out")});
    EXPECT_EQ(one.code, hy3::kFailed);
    EXPECT_EQ(one.err.rfind("hy3: " + path("out/7.hy3") + " exists already", 0), 0u) << one.err;
    EXPECT_EQ(contents(path("out")), before);

    ASSERT_EQ(all("out", {"--missing-as-zero", "--force"}).code, 0);
    EXPECT_EQ(contents(path("out")).size(), 17u);
    EXPECT_NE(testsupport::readFile(path("out/8.hy3")), "mine");
    EXPECT_EQ(testsupport::readFile(path("out/index.csv")), kIndex);
}

TEST_F(GtfsWholeFeedTest, ChosenRoutesAndTheOlderFormOfReadings) {
    // Routes are taken in the order of routes.txt; route 7 keeps its number.
    ToolRun r = all("two", {"--route", "2000005,2000001"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(path("two/index.csv")),
              std::string(kHeader) +
                  "8,2000001,1,0,駅前ターミナル,駅前南口,5,4,\"zones A→B, B→A fared by ride "
                  "length\",駅前循環,駅前南口,\n"
                  "7,2000005,1,0,駅前ターミナル,本町,2,1,,本町線,本町,\n"
                  "9,2000005,2,1,本町,駅前ターミナル,2,1,,本町線,,\n");
    EXPECT_NE(r.out.find("every stop name has its reading in the feed\n"), std::string::npos) << r.out;
    EXPECT_EQ(all("none", {"--route", "2000001,R9"}).err,
              "hy3: " + fixture() + ": routes.txt: there is no route \"R9\" (see --list)\n");

    // The same readings in the older GTFS-JP form of translations.txt.
    fs::copy(fixture(), path("old"));
    testsupport::writeFile(path("old/translations.txt"),
                           "trans_id,lang,translation\n"
                           "駅前ターミナル,ja-Hrkt,えきまえたーみなる\n"
                           "本町,ja-Hrkt,ほんまち\n"
                           "本町,en,Honmachi\n"
                           "中央公園,ja-Hrkt,ちゅうおうこうえん\n"
                           "本町北,ja-Hrkt,ほんまちきた\n"
                           "駅前南口,ja-Hrkt,えきまえみなみぐち\n");
    ASSERT_EQ(all("older", {"--route", "2000005,2000001"}, path("old")).code, 0);
    EXPECT_EQ(contents(path("older")), contents(path("two")));
    std::string announcements = platform::cp932::decode(testsupport::readFile(path("two/8tp.csv")));
    EXPECT_EQ(
        announcements.rfind("\"毎度ご乗車ありがとうございます。このバスは｜駅前南口《えきまえみなみぐち》行きです。"
                            "次は、｜本町《ほんまち》です。\",1,2\r\n",
                            0),
        0u)
        << announcements;
}

TEST_F(GtfsWholeFeedTest, AllTakesNoChoiceOfOnePattern) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--all", "--pattern", "1"}, "--all takes no --pattern, --trip or --number"},
        {{"--all", "--list"}, "give --list or --all, not both"},
        {{"--route", "2000001,2000002"}, "several routes (--route ID,ID...) are converted with --all"},
        {{"--list", "--force"}, "--list takes no"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"from-gtfs", fixture(), "--out", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun r = hy3Run(args);
        EXPECT_EQ(r.code, hy3::kUsage) << c.message;
        EXPECT_EQ(r.err.rfind("hy3: from-gtfs: " + c.message, 0), 0u) << r.err;
    }
}
