// The small files hy3 writes beside a route's fare and broadcast files: the
// trip's timetable (NNNNNtt.csv) from from-gtfs, the English stop names and
// announcements (NNNNNen.csv, NNNNNtpen.txt) from the feed's translations,
// and the English names of the fare CSV's column after cell 150 from build.
#include "tools/hy3/Hy3.h"
#include "gtfs/TripTimes.h"

#include "media/EnglishNames.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using tooltest::contents;
using tooltest::hy3Run;
using tooltest::ToolRun;

using Files = std::map<std::string, std::string>;

// A late trip of four stops in three zones: it runs past midnight, and the
// third stop gives no times (they are shared out between its neighbours).
// Route 5 has a second pattern, a short working of three stops.
Files lateFeed() {
    // Pattern 1 of R5 is the four-stop list shared by L1 and L2, and pattern 2 is the list of S1,
    // which ends at C. No translations.txt is included, so a run on this feed as it stands has no
    // English names; the tests that need some add that file with with(). The fare rules cover only
    // rides in the direction of travel, such as Z1 to Z3 and never Z3 to Z1.
    return {
        {"stops.txt",
         "stop_id,stop_name,zone_id\n"
         "A,駅前,Z1\nB,本町,Z1\nC,大橋,Z2\nD,北団地,Z3\n"},
        {"routes.txt", "route_id,route_short_name,route_long_name\nR5,5,深夜線\n"},
        {"trips.txt",
         "route_id,trip_id,direction_id,trip_headsign\n"
         "R5,L1,0,北団地\nR5,L2,0,北団地\nR5,S1,0,大橋\n"},
        {"stop_times.txt",
         "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
         "L1,23:58:00,23:59:30,A,1\n"
         "L1,24:04:00,24:04:20,B,2\n"
         "L1,,,C,3\n"
         "L1,24:20:00,,D,4\n"
         "L2,6:00:00,6:00:00,A,1\nL2,6:05:00,6:05:00,B,2\nL2,6:10:00,6:10:00,C,3\nL2,6:15:00,6:15:00,D,4\n"
         "S1,7:00:00,7:00:00,A,1\nS1,7:05:00,7:05:00,B,2\nS1,7:10:00,7:10:00,C,3\n"},
        {"fare_attributes.txt", "fare_id,price,currency_type\nF1,180,JPY\nF2,240,JPY\nF3,300,JPY\n"},
        {"fare_rules.txt",
         "fare_id,origin_id,destination_id\n"
         "F1,Z1,Z1\nF2,Z1,Z2\nF3,Z1,Z3\nF1,Z2,Z2\nF2,Z2,Z3\nF1,Z3,Z3\n"},
    };
}

// English names for three of the four stops (北団地 by its name, the others
// by id), as translations.txt gives them today, and in the older form.
const char* const kTranslations =
    "table_name,field_name,language,translation,record_id,field_value\n"
    "stops,stop_name,ja-Hrkt,えきまえ,A,\n"
    "stops,stop_name,en,Ekimae Station,A,\n"
    "stops,stop_name,en,\" Honmachi, Central \",B,\n"
    "stops,stop_name,en,Kita Danchi,,北団地\n";
// This form has no stop ids, so each row is matched by the Japanese name. The tags en, EN and
// en-US are mixed on purpose: all three must count as English for the results to equal those of
// kTranslations.
const char* const kOldTranslations =
    "trans_id,lang,translation\n"
    "駅前,ja-Hrkt,えきまえ\n駅前,en,Ekimae Station\n本町,EN,\" Honmachi, Central \"\n北団地,en-US,Kita Danchi\n";

// Stop 3 has no times in the feed. The bus leaves stop 2 at 24:04:20 and reaches stop 4 at
// 24:20:00, which is 940 seconds; half of that, 470, added to 24:04:20 gives 24:12:10. Stop 4 has
// no departure in the feed, so its arrival is repeated.
const char* const kTimetable =
    "stop,arrival,departure\r\n"
    "1,23:58:00,23:59:30\r\n"
    "2,24:04:00,24:04:20\r\n"
    "3,24:12:10,24:12:10\r\n"
    "4,24:20:00,24:20:00\r\n";
// The number is the stop's place in the pattern, not its stop_id. Stop 3 has no English name and
// so no line, and the numbers after it do not move up. The quotes and outer spaces of the feed's
// field are gone, while the comma inside the name stays without quoting.
const char* const kEnglishNames = "1,Ekimae Station\n2,Honmachi, Central\n4,Kita Danchi\n";
// The next stop of entry 2 (大橋) has no English name; the arrival announces none.
const char* const kTapeEnglish = "The next stop is Honmachi, Central.\n\nThe next stop is Kita Danchi.\n\n";

// GoogleTest builds a new fixture object for each test, so each one works in a temporary folder of
// its own and no output passes from one test to the next.
class GtfsSidecarTest : public ::testing::Test {
protected:
    // This also runs when a failed ASSERT leaves the test body early, so the folder does not stay
    // behind.
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Writes the feed into its own folder and runs from-gtfs on it into `out`.
    ToolRun convert(const Files& feed, const std::string& out, std::vector<std::string> options) {
        // The feed folder lies beside the output folder, not in it, so contents(path(out)) shows
        // only the output. Its name is taken from the output's, which keeps several feeds in one
        // test apart. A second call with the same out writes over the feed files but does not
        // delete those missing from the new feed.
        const std::string feedDir = path("feed-" + out);
        fs::create_directories(feedDir);
        for (const auto& [name, text] : feed) testsupport::writeFile(feedDir + "/" + name, text);
        // A folder that exists already is left as it is, so a test can put files into it before
        // the command runs.
        fs::create_directories(path(out));
        std::vector<std::string> args = {"from-gtfs", feedDir, "--out", path(out)};
        args.insert(args.end(), options.begin(), options.end());
        return hy3Run(args);
    }
    std::string dir = testsupport::makeTempDir();
};

// The feed is taken by value, so the caller's map is not changed. The named file is added, or
// replaced as a whole if the feed has it already.
Files with(Files feed, const std::string& name, const std::string& text) {
    feed[name] = text;
    return feed;
}

// Comparing the whole set of names catches a file too many as well as one that is missing.
std::set<std::string> names(const Files& files) {
    std::set<std::string> n;
    for (const auto& [name, _] : files) n.insert(name);
    return n;
}

}  // namespace

TEST_F(GtfsSidecarTest, OnePatternWritesTimetableAndEnglishTextsBesideUntouchedFiles) {
    ToolRun plain = convert(lateFeed(), "plain", {"--route", "R5", "--pattern", "1"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    ToolRun en =
        convert(with(lateFeed(), "translations.txt", kTranslations), "en", {"--route", "R5", "--pattern", "1"});
    ASSERT_EQ(en.code, 0) << en.err;
    ToolRun old =
        convert(with(lateFeed(), "translations.txt", kOldTranslations), "old", {"--route", "R5", "--pattern", "1"});
    ASSERT_EQ(old.code, 0) << old.err;

    // The maps are not const because operator[] is used on them below. It inserts an empty entry
    // for a missing file, so the names of a map have to be compared before its files are looked
    // up.
    Files p = contents(path("plain")), e = contents(path("en")), o = contents(path("old"));
    // Without English names: the timetable and no English files.
    EXPECT_EQ(names(p), (std::set<std::string>{"5.hy3", "5tp.csv", "5tt.csv"}));
    EXPECT_EQ(p["5tt.csv"], kTimetable);
    EXPECT_EQ(names(e), (std::set<std::string>{"5.hy3", "5tp.csv", "5tt.csv", "5en.csv", "5tpen.txt"}));
    EXPECT_EQ(e["5tt.csv"], kTimetable);
    EXPECT_EQ(e["5en.csv"], kEnglishNames);
    EXPECT_EQ(e["5tpen.txt"], kTapeEnglish);
    EXPECT_EQ(o["5en.csv"], kEnglishNames) << "the older form of translations.txt";
    EXPECT_EQ(o["5tpen.txt"], kTapeEnglish);
    // The fare cells are those of the feed without English names; the
    // broadcast file differs only by the reading both feeds give for 駅前.
    EXPECT_EQ(e["5.hy3"], p["5.hy3"]);
    EXPECT_EQ(e["5tp.csv"], o["5tp.csv"]);

    // The program's own readers take them as written.
    gtfs::TripTimesResult times = gtfs::readTripTimesFile(path("en/5tt.csv"));
    ASSERT_TRUE(times.ok()) << times.error;
    // The bus stands at stop 1 from 23:58:00 to 23:59:30, 90 seconds, and then needs 270 seconds
    // to reach stop 2 at 24:04:00. Hours past 24 keep such differences positive over midnight.
    // From stop 3 to stop 4 it is 24:12:10 to 24:20:00, 470 seconds.
    EXPECT_EQ(times.times.dwellSeconds(1), 90);
    EXPECT_EQ(times.times.travelSeconds(1), 270);
    EXPECT_EQ(times.times.travelSeconds(3), 470);
    media::EnglishNames read = media::readEnglishNames(media::englishNamesPath(path("en"), "5"));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.byStop.at(2), "Honmachi, Central") << "the name to the end of the line";
    media::TapeEnglish tape = media::readTapeEnglish(media::tapeEnglishPath(path("en"), "5"));
    ASSERT_TRUE(tape.ok()) << tape.error;
    // Entry 3 is the text for the ride from stop 3 to stop 4, so it names stop 4. Entry 2 would
    // name 大橋 and is a blank line in the file, which keeps the later entries in their places.
    EXPECT_EQ(tape.textOf(3), "The next stop is Kita Danchi.");
    EXPECT_EQ(tape.textOf(2), "");

    EXPECT_NE(en.out.find("wrote " + path("en") + "/5tt.csv (the timetable of trip L1)\n"), std::string::npos)
        << en.out;
    EXPECT_NE(en.out.find("5en.csv (3 English stop names)\n"), std::string::npos) << en.out;
}

TEST_F(GtfsSidecarTest, TimetableComesFromTheTripConverted) {
    // L1 and L2 share one pattern, so only the choice of trip can bring the 6 o'clock times here.
    // The number 7 takes the place of the route's 5 in the file names, and the feed's 6:00:00
    // comes out with two digits for the hour.
    ToolRun r = convert(lateFeed(), "trip", {"--route", "R5", "--trip", "L2", "--number", "7"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(path("trip/7tt.csv")),
              "stop,arrival,departure\r\n1,06:00:00,06:00:00\r\n2,06:05:00,06:05:00\r\n"
              "3,06:10:00,06:10:00\r\n4,06:15:00,06:15:00\r\n");

    // No times in the feed, or none at the last stop: no timetable.
    Files untimed =
        with(lateFeed(), "stop_times.txt", "trip_id,stop_id,stop_sequence\nL1,A,1\nL1,B,2\nL1,C,3\nL1,D,4\n");
    ASSERT_EQ(convert(untimed, "untimed", {"--route", "R5"}).code, 0);
    EXPECT_EQ(names(contents(path("untimed"))), (std::set<std::string>{"5.hy3", "5tp.csv"}));
    Files open = with(lateFeed(), "stop_times.txt",
                      "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                      "L1,8:00:00,8:00:00,A,1\nL1,8:05:00,,B,2\nL1,,,C,3\nL1,,,D,4\n");
    // Stop 3 could only get a time between two known ones, and nothing after stop 2 has any. The
    // command still succeeds and writes the fare and broadcast files.
    ASSERT_EQ(convert(open, "open", {"--route", "R5"}).code, 0);
    EXPECT_EQ(names(contents(path("open"))), (std::set<std::string>{"5.hy3", "5tp.csv"}));
}

TEST_F(GtfsSidecarTest, FaultyTimesStopTheCommand) {
    struct Case {
        const char* times;
        const char* message;
    } cases[] = {
        {"L1,8:00,8:00:00,A,1", "stop_times.txt: line 2: arrival_time \"8:00\" is not a time H:MM:SS"},
        {"L1,8:00:00,7:59:00,A,1", "stop_times.txt: line 2: departure_time is before arrival_time"},
        {"L1,8:00:00,8:10:00,A,1\nL1,8:05:00,8:06:00,B,2",
         "stop_times.txt: line 3: trip \"L1\" arrives here before it leaves the stop before (line 2)"},
    };
    int k = 0;
    for (const Case& c : cases) {
        std::string out = "bad" + std::to_string(++k);
        Files feed = with(lateFeed(), "stop_times.txt",
                          std::string("trip_id,arrival_time,departure_time,stop_id,stop_sequence\n") + c.times + "\n");
        ToolRun r = convert(feed, out, {"--route", "R5"});
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The times are checked before any output is written, so not even the fare file appears.
        EXPECT_TRUE(contents(path(out)).empty()) << c.message;
    }
}

TEST_F(GtfsSidecarTest, AllPatternsWriteTheirSidecarsAndTheIndex) {
    ToolRun r = convert(with(lateFeed(), "translations.txt", kTranslations), "all", {"--all"});
    ASSERT_EQ(r.code, 0) << r.err;
    Files files = contents(path("all"));
    // The first pattern takes the route's number 5 and the second gets 6. That makes five files
    // for each pattern and one index for the run.
    EXPECT_EQ(names(files), (std::set<std::string>{"5.hy3", "5tp.csv", "5tt.csv", "5en.csv", "5tpen.txt", "6.hy3",
                                                   "6tp.csv", "6tt.csv", "6en.csv", "6tpen.txt", "index.csv"}));
    EXPECT_EQ(files["5tt.csv"], kTimetable);
    EXPECT_EQ(files["6tt.csv"],
              "stop,arrival,departure\r\n1,07:00:00,07:00:00\r\n2,07:05:00,07:05:00\r\n3,07:10:00,07:10:00\r\n");
    // The short working ends at 大橋, which has no English name, so only two stops are listed. Its
    // announcements still have three lines: the ride to stop 2, a blank one for the ride to 大橋,
    // and a blank one for the arrival.
    EXPECT_EQ(files["6en.csv"], "1,Ekimae Station\n2,Honmachi, Central\n");
    EXPECT_EQ(files["6tpen.txt"], "The next stop is Honmachi, Central.\n\n\n");
    EXPECT_EQ(files["index.csv"].substr(0, files["index.csv"].find('\n')),
              "number,route_id,pattern,direction_id,first_stop,last_stop,stops,tickets,warnings,"
              "route_long_name,"
              "headsign,via");
    EXPECT_NE(r.out.find("2 of them with a timetable (NNNNNtt.csv), 2 with English names"), std::string::npos) << r.out;
}

TEST_F(GtfsSidecarTest, AnExistingSidecarIsReplacedOnlyWithForce) {
    const Files feed = with(lateFeed(), "translations.txt", kTranslations);
    for (const char* sidecar : {"5tt.csv", "5en.csv", "5tpen.txt"}) {
        // Each sidecar gets a folder of its own, because the run with --force fills the folder and
        // would leave files that block the next round.
        const std::string out = std::string("keep-") + sidecar;
        fs::create_directories(path(out));
        testsupport::writeFile(path(out + "/" + sidecar), "mine\n");
        ToolRun r = convert(feed, out, {"--route", "R5", "--pattern", "1"});
        EXPECT_EQ(r.code, 1) << sidecar;
        EXPECT_NE(r.err.find(sidecar + std::string(" exists already")), std::string::npos) << r.err;
        // One file in the way holds back the whole set, including the fare file, which did not
        // exist yet.
        EXPECT_EQ(contents(path(out)), (Files{{sidecar, "mine\n"}})) << "nothing was written";

        ASSERT_EQ(convert(feed, out, {"--route", "R5", "--pattern", "1", "--force"}).code, 0);
        EXPECT_NE(testsupport::readFile(path(out + "/" + sidecar)), "mine\n");
        EXPECT_EQ(contents(path(out)).size(), 5u);
    }
}

TEST_F(GtfsSidecarTest, AnEnglishNameThatCannotBeWrittenIsAnError) {
    Files feed = with(lateFeed(), "translations.txt",
                      "table_name,field_name,language,translation,record_id\nstops,stop_name,en,\"Eki\nmae\",A\n");
    ToolRun r = convert(feed, "broken", {"--route", "R5", "--pattern", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("translations.txt: line 2: the English name of 駅前 cannot be used (a line break)"),
              std::string::npos)
        << r.err;
    // The timetable does not depend on the names, yet it is held back too.
    EXPECT_TRUE(contents(path("broken")).empty());
}

// ---- hy3 build: the English-name column ------------------------------------

namespace {

// A record with all 150 cells (cell 1 = fare) and, when given, an English name.
std::string record(int number, const std::string& name, int fare, const std::string& english = "-") {
    // The ticket number is the same as the stop number. The default "-" leaves the English column
    // out, while an empty string adds the comma and so an empty column. The name goes in as given,
    // so a caller must quote one with a comma.
    std::string line = std::to_string(number) + "," + name + "," + std::to_string(number) + "," + std::to_string(fare);
    for (int j = 2; j <= 150; ++j) line += ",0";
    return english == "-" ? line + "\n" : line + "," + english + "\n";
}

}  // namespace

TEST_F(GtfsSidecarTest, BuildWritesTheEnglishColumnBesideTheFareFile) {
    // These rows stop after their last fare, and the first has none. The records of en.csv spell
    // out all 150 cells, so the equal fare files below also show that cells left out count as 0.
    testsupport::writeFile(path("plain.csv"), "1,駅前,1\n2,本町,2,170\n3,大橋,3,210\n");
    testsupport::writeFile(path("en.csv"), record(1, "駅前", 0, "Ekimae") + record(2, "本町", 170, "") +
                                               record(3, "大橋", 210, "\" Ohashi, Bridge \""));
    ToolRun plain = hy3Run({"build", path("plain.csv"), path("1.hy3")});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_FALSE(fs::exists(path("1en.csv"))) << "a CSV without the column writes no English names";
    ToolRun en = hy3Run({"build", path("en.csv"), path("12.hy3")});
    ASSERT_EQ(en.code, 0) << en.err;
    EXPECT_EQ(testsupport::readFile(path("12.hy3")), testsupport::readFile(path("1.hy3"))) << "cells untouched";
    // The name of the English file comes from the output file, 12.hy3, not from the CSV. Stop 2
    // has the column but nothing in it, so it gets no line.
    EXPECT_EQ(testsupport::readFile(path("12en.csv")), "1,Ekimae\n3,Ohashi, Bridge\n");
    EXPECT_EQ(media::readEnglishNames(path("12en.csv")).byStop.at(3), "Ohashi, Bridge");

    // A field more than the column is an error, and nothing is written.
    std::string tooMany = record(1, "駅前", 0, "Ekimae,extra");
    // The comma in "Ekimae,extra" is not quoted, so the record has 150 cells and two more fields,
    // the 152 of the message.
    testsupport::writeFile(path("bad.csv"), tooMany);
    ToolRun bad = hy3Run({"build", path("bad.csv"), path("13.hy3")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("line 1: 152 fields after the ticket number; a record holds at most 150 cells and an "
                           "English name"),
              std::string::npos)
        << bad.err;
    EXPECT_FALSE(fs::exists(path("13.hy3")));
    EXPECT_FALSE(fs::exists(path("13en.csv")));

    // A name the English file cannot hold leaves both files as they were.
    testsupport::writeFile(path("ctrl.csv"), record(1, "駅前", 0) + record(2, "本町", 170, "Hon\x01machi"));
    // The output is the pair written above. This CSV has only two stops, so a rewritten 12.hy3
    // would no longer equal 1.hy3.
    ToolRun ctrl = hy3Run({"build", path("ctrl.csv"), path("12.hy3")});
    EXPECT_EQ(ctrl.code, 1);
    EXPECT_EQ(ctrl.err, "hy3: " + path("ctrl.csv") + ": the English name of stop 2: a control character\n");
    EXPECT_EQ(testsupport::readFile(path("12en.csv")), "1,Ekimae\n3,Ohashi, Bridge\n");
    EXPECT_EQ(testsupport::readFile(path("12.hy3")), testsupport::readFile(path("1.hy3")));
}
