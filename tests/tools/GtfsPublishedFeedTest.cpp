// hy3 from-gtfs on feeds shaped as operators publish them: copies of the
// sample feed with the oddities real feeds have, each converted whole.
#include "tools/hy3/Hy3.h"

#include "fare/FareFile.h"
#include "platform/Cp932.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

using tooltest::hy3Run;
using tooltest::ToolRun;

class GtfsPublishedFeedTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // A copy of the sample feed in `name`, with `files` replaced or added.
    std::string feed(const std::string& name, const std::map<std::string, std::string>& files = {}) {
        fs::copy(testsupport::sourceDir() + "/samples/gtfs", path(name));
        for (const auto& [file, text] : files) testsupport::writeFile(path(name + "/" + file), text);
        return path(name);
    }
    std::string sample(const std::string& file) {
        return testsupport::readFile(testsupport::sourceDir() + "/samples/gtfs/" + file);
    }
    // A sample file with the first `from` in it replaced by `to`.
    std::string sample(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = sample(file);
        text.replace(text.find(from), from.size(), to);
        return text;
    }
    ToolRun all(const std::string& feedPath, const std::string& out) {
        fs::create_directories(path(out));
        return hy3Run({"from-gtfs", feedPath, "--all", "--out", path(out)});
    }
    // Each row's ticket number and cells 1 to 4 of a fare file written.
    std::vector<std::vector<int>> cells(const std::string& file) {
        std::vector<fare::StopRow> rows;
        fare::LoadResult read = fare::readFareFile(testsupport::readFile(path(file)), rows);
        EXPECT_TRUE(read.ok()) << read.message();
        std::vector<std::vector<int>> out;
        for (const fare::StopRow& r : rows)
            out.push_back({r.TicketNumber, r.Cells[1], r.Cells[2], r.Cells[3], r.Cells[4]});
        return out;
    }
    std::string dir = testsupport::makeTempDir();
};

}  // namespace

TEST_F(GtfsPublishedFeedTest, ATripOfOneStopIsLeftOutOfTheWholeFeed) {
    // A trip that calls at one stop only (a run to the depot, say) is valid
    // GTFS; it cannot be a fare file, but the rest of the feed converts.
    std::string f =
        feed("one", {{"trips.txt", sample("trips.txt") + "R1,WD,R1-DEPOT,,0\n"},
                     {"stop_times.txt", sample("stop_times.txt") + "R1-DEPOT,09:30:00,09:30:00,S01,1,0,0\n"}});
    ToolRun r = all(f, "out");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "hy3: warning: route R1, pattern 3 (trip R1-DEPOT): a single stop, 港町駅前; no fare file can be made "
              "of it, so it is not converted\n");
    EXPECT_NE(r.out.find("wrote 4 patterns as fare and broadcast files and " + path("out/index.csv") + ", 1 warning\n"),
              std::string::npos)
        << r.out;
    // The other patterns are written as from the sample feed; the way back
    // is pattern 4 now.
    ASSERT_EQ(all(feed("sample"), "plain").code, 0);
    std::map<std::string, std::string> written = tooltest::contents(path("out")),
                                       plain = tooltest::contents(path("plain"));
    EXPECT_EQ(written.extract("index.csv").mapped(),
              "number,route_id,pattern,direction_id,first_stop,last_stop,stops,tickets,warnings,route_"
              "long_name,"
              "headsign,via\n"
              "1,R1,1,0,港町駅前,鴫野台ニュータウン,8,4,,港町線 "
              "港町駅前～鴫野台ニュータウン,鴫野台ニュータウン,\n"
              "12,R1,2,0,港町駅前,市民病院前,5,2,,港町線 港町駅前～鴫野台ニュータウン,市民病院前,\n"
              "13,R1,4,1,鴫野台ニュータウン,港町駅前,8,4,,港町線 港町駅前～鴫野台ニュータウン,港町駅前,\n"
              "11,R11,1,0,港町駅前,県立大学前,5,3,,大学線 港町駅前～県立大学前,県立大学,\n");
    plain.erase("index.csv");
    EXPECT_EQ(written, plain);

    // Asked for by itself, the one-stop pattern is still refused.
    r = hy3Run({"from-gtfs", f, "--route", "R1", "--pattern", "3", "--out", path("out"), "--force"});
    EXPECT_EQ(r.code, hy3::kFailed);
    EXPECT_NE(r.err.find("a stop sequence needs at least two stops"), std::string::npos) << r.err;
}

TEST_F(GtfsPublishedFeedTest, AFareIsForTheRoutesOfItsOwnAgency) {
    // A second operator in the same feed names its zones as the first does;
    // its cheaper fare from Z1 to Z2 is not one of route R1's.
    std::string fares = sample("fare_attributes.txt");
    std::string withAgency;
    for (std::size_t at = 0, end; (end = fares.find('\n', at)) != std::string::npos; at = end + 1)
        withAgency += fares.substr(at, end - at) + (at == 0 ? ",agency_id\n" : ",A1\n");
    std::string f = feed("two", {{"routes.txt", sample("routes.txt") + "R9,B2,9,浜線,3\n"},
                                 {"fare_attributes.txt", withAgency + "B150,150,JPY,0,0,,B2\n"},
                                 {"fare_rules.txt", sample("fare_rules.txt") + "B150,,Z1,Z2,\n"},
                                 {"trips.txt", sample("trips.txt") + "R9,WD,R9-1,,0\n"},
                                 {"stop_times.txt", sample("stop_times.txt") + "R9-1,10:00:00,10:00:00,S01,1,0,0\n"
                                                                               "R9-1,10:05:00,10:05:00,S03,2,0,0\n"}});
    ToolRun r = all(f, "out");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(cells("out/9.hy3"), (std::vector<std::vector<int>>{{1, 0, 0, 0, 0}, {1, 150, 0, 0, 0}}));
    EXPECT_EQ(cells("out/1.hy3"), (std::vector<std::vector<int>>{{1, 0, 0, 0, 0},
                                                                 {1, 170, 0, 0, 0},
                                                                 {2, 210, 0, 0, 0},
                                                                 {2, 210, 170, 0, 0},
                                                                 {3, 250, 210, 0, 0},
                                                                 {3, 250, 210, 170, 0},
                                                                 {4, 300, 250, 210, 0},
                                                                 {4, 300, 250, 210, 170}}));

    // An agency_id that no route names is a slip of the feed, not another
    // operator: its fare stays in use.
    withAgency.clear();
    for (std::size_t at = 0, end; (end = fares.find('\n', at)) != std::string::npos; at = end + 1)
        withAgency += fares.substr(at, end - at) + (at == 0 ? ",agency_id\n" : ",8000020130001_0\n");
    ASSERT_EQ(all(feed("slip", {{"fare_attributes.txt", withAgency}}), "slip-out").code, 0);
    ASSERT_EQ(all(feed("sample"), "plain").code, 0);
    EXPECT_EQ(tooltest::contents(path("slip-out")), tooltest::contents(path("plain")));
}

TEST_F(GtfsPublishedFeedTest, AHeadsignEndingInYukiIsReadAsTheStopItNames) {
    ToolRun r =
        all(feed("suffix", {{"trips.txt", sample("trips.txt", "R1-0900,市民病院前", "R1-0900,市民病院前行")}}), "out");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string tape = platform::cp932::decode(testsupport::readFile(path("out/12tp.csv")));
    EXPECT_EQ(
        tape.substr(0, tape.find("\r\n")),
        "\"毎度ご乗車ありがとうございます。このバスは｜市民病院前《しみんびょういんまえ》行きです。次は、｜港町二丁目"
        "《みなとまちにちょうめ》です。\",1,2");
}

TEST_F(GtfsPublishedFeedTest, AReadingOrHeadsignCodePage932CannotHoldIsLeftOutWithAWarning) {
    // ゔ is written as ヴ; a reading with 𠮷 is left out and the name is read
    // by the dictionary, instead of stopping the feed.
    std::string readings = sample("translations.txt", "いもあらいざか", "ゔぃらいもあらいざか");
    readings.replace(readings.find("しみんびょういんまえ"), std::string("しみんびょういんまえ").size(), "𠮷みん");
    ToolRun r = all(feed("kana", {{"translations.txt", readings}}), "out");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string tape = platform::cp932::decode(testsupport::readFile(path("out/12tp.csv")));
    EXPECT_NE(
        tape.find("\"次は、｜一口坂《ヴぃらいもあらいざか》です。\",1,1\r\n\"次は、終点、市民病院前です。\",1,2\r\n"),
        std::string::npos)
        << tape;
    const std::string warning =
        ": the reading \"𠮷みん\" of 市民病院前 (translations.txt, line 10) holds \"𠮷\" (U+20BB7), which code page "
        "932 cannot hold; the name is read by the dictionary\n";
    EXPECT_NE(r.err.find("hy3: warning: route R1, pattern 2 (trip R1-0900)" + warning), std::string::npos) << r.err;
    EXPECT_NE(testsupport::readFile(path("out/index.csv"))
                  .find("\n12,R1,2,0,港町駅前,市民病院前,5,2,reading of 市民病院前 not written,"),
              std::string::npos);
    EXPECT_NE(r.out.find("1 stop name has no reading in the feed"), std::string::npos) << r.out;

    // A headsign that cannot be written gives way to the last stop.
    r = all(feed("head", {{"trips.txt", sample("trips.txt", "R1-0900,市民病院前", "R1-0900,市民病院–前")}}),
            "head-out");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "hy3: warning: route R1, pattern 2 (trip R1-0900): the trip_headsign \"市民病院–前\" (trips.txt, line 6) "
              "holds \"–\" (U+2013), which code page 932 cannot hold; the departure names the last stop instead\n");
    tape = platform::cp932::decode(testsupport::readFile(path("head-out/12tp.csv")));
    EXPECT_EQ(
        tape.rfind("\"毎度ご乗車ありがとうございます。このバスは｜市民病院前《しみんびょういんまえ》行きです。", 0), 0u)
        << tape;
}

TEST_F(GtfsPublishedFeedTest, AStopNameCodePage932CannotHoldSkipsItsPatternsOnly) {
    // 県立大学前, on route 11 only, written with 𠮷: route 1 converts, route 11
    // is skipped with a line naming the character.
    std::string f = feed("kichi", {{"stops.txt", sample("stops.txt", "S09,県立大学前", "S09,𠮷川大学前")}});
    ToolRun r = all(f, "out");
    EXPECT_EQ(r.code, hy3::kSkipped) << r.err;
    EXPECT_NE(r.err.find("hy3: route R11, pattern 1 (trip R11-0730): stops.txt: line 11: the stop name \"𠮷川大学前\" "
                         "holds \"𠮷\" (U+20BB7), which code page 932 cannot hold; skipped\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("wrote 3 patterns as fare"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("skipped 1 pattern with a stop name that code page 932 cannot hold\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(path("out/1.hy3")));
    EXPECT_FALSE(fs::exists(path("out/11.hy3")));

    // Route 11 alone has nothing to write.
    fs::create_directories(path("none"));
    r = hy3Run({"from-gtfs", f, "--all", "--route", "R11", "--out", path("none")});
    EXPECT_EQ(r.code, hy3::kFailed);
    EXPECT_NE(r.err.find("every pattern chosen has a stop name that code page 932 cannot hold; nothing was written"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(path("none")));
}

TEST_F(GtfsPublishedFeedTest, ARouteNumberInFullWidthDigitsNamesTheFiles) {
    std::string f = feed("wide", {{"routes.txt", sample("routes.txt", "R11,A1,11,", "R11,A1,１１,")}});
    ToolRun r = all(f, "out");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(testsupport::readFile(path("out/index.csv")).find("\n11,R11,1,0,"), std::string::npos);
    fs::create_directories(path("one"));
    r = hy3Run({"from-gtfs", f, "--route", "R11", "--out", path("one")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(path("one/11.hy3")));
}

TEST_F(GtfsPublishedFeedTest, EnglishNamesAreWrittenWithoutLongVowelMarks) {
    // The board has no letter for ō: Nichōme is written Nichome, Ōdōri Odori.
    std::string texts = sample("translations.txt", "Minatomachi 2-chome", "Minatomachi Nichōme");
    texts.replace(texts.find("Shiomibashi"), std::string("Shiomibashi").size(), "ŌDÔRI Shiomibashi");
    ToolRun r = all(feed("macron", {{"translations.txt", texts}}), "out");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string names = testsupport::readFile(path("out/1en.csv"));
    EXPECT_NE(names.find("\n2,Minatomachi Nichome\n3,ODORI Shiomibashi\n"), std::string::npos) << names;
    std::string tape = testsupport::readFile(path("out/1tpen.txt"));
    EXPECT_EQ(tape.rfind("The next stop is Minatomachi Nichome.\nThe next stop is ODORI Shiomibashi.\n", 0), 0u)
        << tape;
}

TEST_F(GtfsPublishedFeedTest, RoutesWithTheSameEndsAreToldApartByAViaStop) {
    // Route R2 runs from 港町駅前 to 鴫野台ニュータウン as R1 does, but
    // skips 潮見橋 and 一口坂.
    std::string f = feed("via", {{"routes.txt", sample("routes.txt") + "R2,A1,2,港町線 市民病院前経由,3\n"},
                                 {"trips.txt", sample("trips.txt") + "R2,WD,R2-1,鴫野台ニュータウン,0\n"},
                                 {"stop_times.txt", sample("stop_times.txt") + "R2-1,10:00:00,10:00:00,S01,1,0,0\n"
                                                                               "R2-1,10:05:00,10:05:00,S02,2,0,0\n"
                                                                               "R2-1,10:10:00,10:10:00,S05,3,0,0\n"
                                                                               "R2-1,10:20:00,10:20:00,S08,4,0,0\n"}});
    ToolRun r = all(f, "out");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string index = testsupport::readFile(path("out/index.csv"));
    // R1 is told from R2 by 潮見橋, which R2 does not call at; every stop of
    // R2 is one R1 calls at too. Patterns of ends no other shares have none.
    EXPECT_NE(index.find("\n1,R1,1,0,港町駅前,鴫野台ニュータウン,8,4,,港町線 港町駅前～鴫野台ニュータウン,"
                         "鴫野台ニュータウン,潮見橋\n"),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("\n2,R2,1,0,港町駅前,鴫野台ニュータウン,4,2,,港町線 市民病院前経由,鴫野台ニュータウン,\n"),
              std::string::npos)
        << index;
    EXPECT_NE(index.find(",市民病院前,5,2,,港町線 港町駅前～鴫野台ニュータウン,市民病院前,\n"), std::string::npos)
        << index;
}
