// hy3 from-gtfs on the sample feed: the listing, the fare and broadcast
// files it writes, and how it takes its arguments.
#include "tools/hy3/Hy3.h"

#include "fare/FareFile.h"
#include "platform/Cp932.h"
#include "platform/JapaneseReading.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the from-gtfs command on the sample feed and checks its exit code, its messages and the
// files it leaves behind. A fixture gives each test its own temporary directory; the helpers run
// an import into it, then read the fare and broadcast files back by route number. The order
// matters: a test must import before it reads, and the directory is deleted after the test.
// Listing and argument checks call the tool directly, because the import helper adds the output
// option itself.
std::string sampleFeed() { return testsupport::sourceDir() + "/samples/gtfs"; }

using tooltest::hy3Run;
using tooltest::ToolRun;

// One announcement line split into its parts. The defaulted comparison lets whole vectors be
// compared in one expectation, so order and count are checked along with the content.
struct Entry {
    std::string text;
    int link, sound;
    bool operator==(const Entry&) const = default;
};

// The lines of a broadcast file as this tool writes them: "text",link,sound.
std::vector<Entry> broadcastEntries(const std::string& bytes) {
    std::string text = platform::cp932::decode(bytes);
    std::vector<Entry> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        // Without this break, end + 2 would wrap round to 1 and the loop would read the same text
        // again without end.
        if (end == std::string::npos) break;
        std::string line = text.substr(at, end - at);
        // The last quote closes the text, so commas or quotes inside the announcement do not split
        // it. For "ab",1,2 the quote is at index 3, and substr(1, 2) gives ab.
        std::size_t close = line.rfind('"');
        Entry e{line.substr(1, close - 1), 0, 0};
        // Parsing starts just after the closing quote. A number that does not match leaves its
        // field at the 0 set above.
        std::sscanf(line.c_str() + close + 1, ",%d,%d", &e.link, &e.sound);
        entries.push_back(e);
        at = end + 2;
    }
    return entries;
}

class GtfsImportTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Places the options between the feed and --out, so every run through here writes to the
    // fixture's directory. Callers must not pass --out themselves.
    ToolRun import(std::vector<std::string> options) {
        std::vector<std::string> args = {"from-gtfs", sampleFeed()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"--out", dir});
        return hy3Run(args);
    }
    // Reads back NUMBER.hy3 from the fixture's directory. A read error is recorded as a failure
    // but does not stop the test, so callers assert the row count before indexing.
    std::vector<fare::StopRow> rows(const std::string& number) {
        std::vector<fare::StopRow> r;
        fare::LoadResult read = fare::readFareFile(testsupport::readFile(path(number + ".hy3")), r);
        EXPECT_TRUE(read.ok()) << read.message();
        return r;
    }
    std::vector<Entry> entries(const std::string& number) {
        return broadcastEntries(testsupport::readFile(path(number + "tp.csv")));
    }
    // GoogleTest builds a new fixture object for each test, so this initialiser runs once per test
    // and no files carry over between tests.
    std::string dir = testsupport::makeTempDir();
};

}  // namespace

TEST_F(GtfsImportTest, ListShowsEveryRouteWithItsPatterns) {
    // Calls hy3Run rather than import, since --list refuses the --out that import adds.
    ToolRun r = hy3Run({"from-gtfs", sampleFeed(), "--list"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "route R1 (1 港町線 港町駅前～鴫野台ニュータウン)\n"
              "  pattern 1: direction 0, 2 trips, 港町駅前 → 鴫野台ニュータウン, 8 stops (trip R1-0700)\n"
              "  pattern 2: direction 0, 1 trip, 港町駅前 → 市民病院前, 5 stops (trip R1-0900)\n"
              "  pattern 3: direction 1, 2 trips, 鴫野台ニュータウン → 港町駅前, 8 stops (trip R1-0745)\n"
              "route R11 (11 大学線 港町駅前～県立大学前)\n"
              "  pattern 1: direction 0, 2 trips, 港町駅前 → 県立大学前, 5 stops (trip R11-0730)\n");
    ToolRun one = hy3Run({"from-gtfs", sampleFeed(), "--list", "--route", "R11"});
    EXPECT_EQ(one.out.rfind("route R11 ", 0), 0u) << one.out;
    // Two line ends: the route line and its single pattern line, so no line of R1 is left in.
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 2);
}

TEST_F(GtfsImportTest, WritesTheFareFileOfAPattern) {
    ToolRun r = import({"--route", "R1", "--pattern", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + path("1.hy3") + " (8 stops, 4 ticket numbers) and " + path("1tp.csv") +
                         " (8 announcements)\nwrote " + path("1tt.csv") + " (the timetable of trip R1-0700)\nwrote " +
                         path("1en.csv") + " (8 English stop names)\nwrote " + path("1tpen.txt") +
                         " (the English announcements)\n");
    std::vector<fare::StopRow> got = rows("1");
    // Two stops in a row share a ticket number. The first has 0 in that number's own cell and the
    // second has 170: 潮見橋 holds 210, 0 and 一口坂 holds 210, 170, both with ticket 2.
    struct Want {
        std::string name;
        int ticket;
        std::vector<int> cells;  // cells 1..5
    } want[] = {
        {"港町駅前", 1, {0, 0, 0, 0, 0}},       {"港町二丁目", 1, {170, 0, 0, 0, 0}},
        {"潮見橋", 2, {210, 0, 0, 0, 0}},       {"一口坂", 2, {210, 170, 0, 0, 0}},
        {"市民病院前", 3, {250, 210, 0, 0, 0}}, {"上石原", 3, {250, 210, 170, 0, 0}},
        {"鴫野台", 4, {300, 250, 210, 0, 0}},   {"鴫野台ニュータウン", 4, {300, 250, 210, 170, 0}},
    };
    // Must stop the test on a mismatch, as the loop indexes want by the row count of the file.
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t s = 0; s < got.size(); ++s) {
        EXPECT_EQ(got[s].StopName, want[s].name);
        EXPECT_EQ(got[s].TicketNumber, want[s].ticket) << want[s].name;
        // Cells is compared from index 1 while the expected list starts at 0, hence j - 1.
        // Cells[0] is not checked.
        for (std::size_t j = 1; j <= 5; ++j) EXPECT_EQ(got[s].Cells[j], want[s].cells[j - 1]) << want[s].name << j;
    }
}

TEST_F(GtfsImportTest, RouteSpecificFaresAndAHeadsignReadingOnRoute11) {
    ToolRun r = import({"--route", "R11"});  // one pattern: no need to choose
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<fare::StopRow> got = rows("11");
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[3].StopName, "市民病院前");
    EXPECT_EQ(got[3].Cells[1], 230);  // zone 1 → 3 on this route, 250 elsewhere
    EXPECT_EQ(got[4].Cells[3], 170);
    EXPECT_EQ(entries("11").front().text,
              "毎度ご乗車ありがとうございます。このバスは｜県立大学《けんりつだいがく》行きです。"
              "次は、｜港町二丁目《みなとまちにちょうめ》です。");
}

TEST_F(GtfsImportTest, AnnouncementsFollowTheBoardWithReadings) {
    // The listing names R1-0745 for this direction, so this selects the pattern by a trip other
    // than the one listed.
    ASSERT_EQ(import({"--route", "R1", "--trip", "R1-0845"}).code, 0);  // the way back
    std::vector<Entry> got = entries("1");
    // Eight stops give eight entries: a departure that also names the second stop, six for the
    // stops that follow, the last of them marked 終点, and an arrival. Only the arrival has link 0;
    // the departure and the two entries for the terminus have sound 2.
    std::vector<Entry> want = {
        {"毎度ご乗車ありがとうございます。このバスは｜港町駅前《みなとまちえきまえ》行きです。次は、｜鴫野台《しぎのだ"
         "い》です。",
         1, 2},
        {"次は、｜上石原《かみいしはら》です。", 1, 1},
        {"次は、｜市民病院前《しみんびょういんまえ》です。", 1, 1},
        {"次は、｜一口坂《いもあらいざか》です。", 1, 1},
        {"次は、｜潮見橋《しおみばし》です。", 1, 1},
        {"次は、｜港町二丁目《みなとまちにちょうめ》です。", 1, 1},
        {"次は、終点、｜港町駅前《みなとまちえきまえ》です。", 1, 2},
        {"ご乗車ありがとうございました。終点、｜港町駅前《みなとまちえきまえ》です。", 0, 2},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(rows("1").front().StopName, "鴫野台ニュータウン");

    // The speech reads each whole name, kana and all, by its reading.
    platform::reading::RubyText ruby =
        platform::reading::parseRuby("次は、｜鴫野台ニュータウン《しぎのだいにゅーたうん》です。");
    ASSERT_EQ(ruby.spans.size(), 1u);
    // begin and end are offsets into ruby.text, with end exclusive.
    EXPECT_EQ(ruby.text.substr(ruby.spans[0].begin, ruby.spans[0].end - ruby.spans[0].begin), "鴫野台ニュータウン");
    EXPECT_EQ(ruby.spans[0].reading, "しぎのだいにゅーたうん");
}

TEST_F(GtfsImportTest, RouteNumberOfTheFiles) {
    // Leading zeros are dropped, so 00042 names the files 42, and the route's own number 11 is not
    // used.
    ASSERT_EQ(import({"--route", "R11", "--number", "00042"}).code, 0);
    EXPECT_TRUE(fs::exists(path("42.hy3")));
    EXPECT_TRUE(fs::exists(path("42tp.csv")));
    EXPECT_FALSE(fs::exists(path("11.hy3")));
}

TEST_F(GtfsImportTest, ArgumentsAndChoicesThatCannotBeMet) {
    struct Case {
        std::vector<std::string> args;  // after the feed
        int code;
        std::string message;
    } cases[] = {
        {{"--route", "R1"}, hy3::kUsage, "hy3: from-gtfs: --out DIR is missing"},
        {{"--route", "R1", "--pattern", "1", "--trip", "R1-0700", "--out", "/tmp"},
         hy3::kUsage,
         "hy3: from-gtfs: give --pattern or --trip, not both"},
        {{"--route", "R1", "--pattern", "0", "--out", "/tmp"}, hy3::kUsage, "hy3: from-gtfs: --pattern takes"},
        {{"--route", "R1", "--number", "123456", "--out", "/tmp"}, hy3::kUsage, "hy3: from-gtfs: --number takes"},
        {{"--list", "--out", "/tmp"}, hy3::kUsage, "hy3: from-gtfs: --list takes no --out"},
        {{"--rout", "R1"}, hy3::kUsage, "hy3: from-gtfs: unknown option --rout"},
        {{"--route", "R1", "--out", "@"}, hy3::kFailed, "hy3: @: No such file or directory"},
        {{"--route", "R1", "--out", "@dir"}, hy3::kFailed, "route R1 has 3 patterns; choose one with --pattern N"},
        {{"--route", "R1", "--pattern", "4", "--out", "@dir"},
         hy3::kFailed,
         "route R1 has 3 patterns; there is no pattern 4"},
        {{"--route", "R1", "--trip", "R11-0730", "--out", "@dir"},
         hy3::kFailed,
         "trips.txt: line 7: trip R11-0730 runs on route R11, not on R1"},
        {{"--route", "R9", "--out", "@dir"}, hy3::kFailed, "routes.txt: there is no route \"R9\""},
    };
    for (Case& c : cases) {
        std::vector<std::string> args = {"from-gtfs", sampleFeed()};
        // An argument that is exactly "@" becomes a directory that does not exist, and "@dir"
        // becomes the fixture's own, whose path is known only at run time.
        for (std::string& a : c.args) args.push_back(a == "@" ? path("none") : a == "@dir" ? dir : a);
        std::string message = c.message;
        // Expected messages come in three forms. "hy3: @:" has its @, at index 5, replaced by the
        // missing directory; other "hy3: " messages stay as they are; the rest concern the feed
        // and get "hy3: ", its path and a colon in front.
        if (message.find("hy3: @:") == 0)
            message.replace(5, 1, path("none"));
        else if (message.find("hy3: ") != 0)
            message = "hy3: " + sampleFeed() + ": " + message;
        ToolRun r = hy3Run(args);
        EXPECT_EQ(r.code, c.code) << message;
        // Matches only the start of the error output, so the table may give a message cut short,
        // such as "--pattern takes".
        EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err << "\nwanted: " << message;
    }
    // Covers every case that points into the fixture's directory: a refused run leaves no file
    // there and does not create the missing directory.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(GtfsImportTest, ARouteWithoutANumberNeedsOne) {
    // The copy lies inside the fixture's directory, so the edit below leaves the sample feed
    // untouched and TearDown removes it.
    fs::copy(sampleFeed(), path("feed"));
    std::string routes = testsupport::readFile(path("feed/routes.txt"));
    // The 10 characters found are replaced by the same row with an empty number field. If the row
    // were absent, replace would throw and fail the test.
    routes.replace(routes.find("R11,A1,11,"), 10, "R11,A1,,");
    testsupport::writeFile(path("feed/routes.txt"), routes);
    fs::create_directory(path("out"));
    ToolRun r = hy3Run({"from-gtfs", path("feed"), "--route", "R11", "--out", path("out")});
    EXPECT_EQ(r.code, hy3::kFailed);
    EXPECT_NE(r.err.find("route R11 has no number of up to five digits; give one with --number NNNNN"),
              std::string::npos)
        << r.err;
    // The same feed and route succeed once a number is given, which shows that the missing number
    // alone caused the failure.
    EXPECT_EQ(hy3Run({"from-gtfs", path("feed"), "--route", "R11", "--number", "7", "--out", path("out")}).code, 0);
    EXPECT_TRUE(fs::exists(path("out/7.hy3")));
}
