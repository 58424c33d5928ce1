// The editor reads and writes the simulator's files: byte-for-byte round
// trips with the samples and with what hy3 build and hy3 from-gtfs write,
// and saving both files of a route together.
#include "editor/model/RouteFiles.h"

#include "editor/model/RouteDocument.h"

#include "tests/fare/FareFileBytes.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "tools/hy3/Hy3.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

std::string samples() { return testsupport::sourceDir() + "/samples/routes/"; }

// The records as a fare file holds them (readings are not part of it).
void expectSameRecords(const std::vector<editor::Stop>& a, const std::vector<editor::Stop>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].StopName, b[i].StopName) << i;
        EXPECT_EQ(a[i].TicketNumber, b[i].TicketNumber) << i;
        EXPECT_EQ(a[i].Cells, b[i].Cells) << i;
    }
}

class RouteFilesTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    int hy3(const std::vector<std::string>& args) {
        tooltest::ToolRun r = tooltest::hy3Run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.code;
    }
    // Opens the fare file at `fare`, writes the route back into this
    // test's folder and compares both files with the originals.
    void expectRoundTrip(const std::string& fare, const std::string& broadcast) {
        editor::Opened o = editor::openFareFile(fare);
        ASSERT_TRUE(o.ok()) << o.error;
        EXPECT_EQ(o.broadcastPath, broadcast) << "the broadcast file beside it is read too";
        ASSERT_EQ(editor::saveRoute(o.route, path("out.hy3"), path("outtp.csv")), "");
        EXPECT_EQ(readFile(path("out.hy3")), readFile(fare)) << fare;
        EXPECT_EQ(readFile(path("outtp.csv")), readFile(broadcast)) << broadcast;
    }
    std::string dir = testsupport::makeTempDir();
};

TEST_F(RouteFilesTest, SampleRoutesRoundTripByteForByte) {
    for (std::string n : {"1", "12"}) {
        SCOPED_TRACE(n);
        expectRoundTrip(samples() + n + ".hy3", samples() + n + "tp.csv");
        EXPECT_FALSE(fs::exists(path("outyomi.csv"))) << "the readings the announcements give need no file";
    }
}

TEST_F(RouteFilesTest, FilesOfHy3BuildAndFromGtfsRoundTrip) {
    fs::copy_file(samples() + "12tp.csv", path("12tp.csv"));
    hy3({"build", samples() + "12.csv", path("12.hy3")});
    expectRoundTrip(path("12.hy3"), path("12tp.csv"));

    hy3({"from-gtfs", testsupport::sourceDir() + "/samples/gtfs", "--route", "R1", "--pattern", "1", "--out", dir});
    expectRoundTrip(path("1.hy3"), path("1tp.csv"));
}

// Files other programs wrote, which the simulator reads as it reads ours:
// saved unchanged they stay byte for byte what they were, and an edit
// rewrites only what it changed.
TEST_F(RouteFilesTest, FilesOfOtherWritersRoundTripByteForByte) {
    // Names code page 932 writes in two ways (纊 ED 40 / FA 5C, ≒ 87 90 /
    // 81 E0, 﨑 ED 95 / FA B1), at its edges (① ㈱ ｶﾞ), with a byte that is
    // no character, an empty one; then bytes after the last record.
    const std::vector<std::string> names = {
        "\xED\x40\x8B\xB4",          // 纊橋
        "\x87\x90\x92\xAC",          // ≒町
        "\x92\xB7\xED\x95",          // 長﨑
        "\x87\x40\x87\x8A\xB6\xDE",  // ①㈱ｶﾞ
        "A\x80"
        "B",  // a byte that reads as U+FFFD
        "",
    };
    std::string fare = farebytes::le16(static_cast<int>(names.size()));
    for (std::size_t k = 0; k < names.size(); ++k)
        fare +=
            farebytes::record(names[k], static_cast<int>(k + 1), [&](int j) { return j <= int(k) ? 160 + 10 * j : 0; });
    fare += "left by another tool";
    testsupport::writeFile(path("7.hy3"), fare);
    const struct {
        const char* what;
        std::string bytes;
    } broadcasts[] = {
        {"unquoted, LF, a blank line, flags as written, Ctrl-Z",
         "\x8E\x9F\x82\xCD\x81\x41\x92\xB7\xED\x95,1,1\n\n\"a \"\"b\"\"\",01, 2\nc,1\r\n\x1A"},
        {"UTF-8 with a character code page 932 cannot hold",
         "\xEF\xBB\xBF"
         "café,1,1\r\n次は,0,0\r\n"},
    };
    for (const auto& b : broadcasts) {
        SCOPED_TRACE(b.what);
        testsupport::writeFile(path("7tp.csv"), b.bytes);
        editor::Opened o = editor::openFareFile(path("7.hy3"));
        ASSERT_TRUE(o.ok()) << o.error;
        EXPECT_TRUE(editor::validate(o.route).empty()) << editor::validate(o.route).front().text;
        expectRoundTrip(path("7.hy3"), path("7tp.csv"));

        // An edit and its undo are no change.
        editor::RouteDocument doc;
        doc.reset(o.route);
        ASSERT_EQ(doc.setStopName(0, "本町"), "");
        ASSERT_EQ(doc.setAnnouncement(0, {"次は、本町です。", 1, 1}), "");
        doc.undo();
        doc.undo();
        ASSERT_EQ(editor::saveRoute(doc.route(), path("7.hy3"), path("7tp.csv")), "");
        EXPECT_EQ(readFile(path("7.hy3")), fare);
        EXPECT_EQ(readFile(path("7tp.csv")), b.bytes);
    }

    // A changed name and a changed announcement are written anew; the other
    // names keep their bytes.
    testsupport::writeFile(path("7tp.csv"), broadcasts[0].bytes);
    editor::Opened o = editor::openFareFile(path("7.hy3"));
    ASSERT_TRUE(o.ok()) << o.error;
    o.route.stops[1].StopName = "中町";
    o.route.announcements[1].Text = "次は、中町です。";
    ASSERT_EQ(editor::saveRoute(o.route, path("7.hy3"), path("7tp.csv")), "");
    const std::string saved = readFile(path("7.hy3"));
    EXPECT_NE(saved.find(farebytes::le16(4) + "\xED\x40\x8B\xB4"), std::string::npos);
    EXPECT_NE(saved.find(farebytes::le16(4) + "\x92\x86\x92\xAC"), std::string::npos) << "中町";
    EXPECT_EQ(saved.find("\x87\x90"), std::string::npos);
    for (std::size_t k : {2u, 3u, 4u}) EXPECT_NE(saved.find(names[k]), std::string::npos) << k;
    const std::string bc = readFile(path("7tp.csv"));
    EXPECT_EQ(bc.substr(0, 1), "\"") << "our own form: " << bc;
    EXPECT_NE(bc.find("\x92\x86\x92\xAC\x82\xC5\x82\xB7\x81\x42\",1,2\r\n"), std::string::npos) << bc;
    EXPECT_EQ(bc.substr(bc.size() - 9), "\"c\",1,0\r\n");
}

TEST_F(RouteFilesTest, GtfsPatternOpensAsFromGtfsConvertsIt) {
    std::string feed = testsupport::sourceDir() + "/samples/gtfs";
    std::string error;
    std::vector<editor::GtfsPattern> patterns = editor::listGtfsPatterns(feed, error);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(patterns.empty());
    const editor::GtfsPattern& p = patterns.front();
    EXPECT_EQ(p.routeId, "R1");
    EXPECT_EQ(p.number, "1");

    hy3({"from-gtfs", feed, "--route", p.routeId, "--pattern", std::to_string(p.pattern), "--out", dir});
    editor::Opened o = editor::openGtfsPattern(feed, p.routeId, p.pattern);
    ASSERT_TRUE(o.ok()) << o.error;
    EXPECT_EQ(o.routeNumber, "1");
    std::string e1, e2;
    EXPECT_EQ(editor::encodeFare(o.route, e1), readFile(path("1.hy3")));
    EXPECT_EQ(editor::encodeBroadcast(o.route, e2), readFile(path("1tp.csv")));
    // The readings of the announcements come with the stops.
    int withReading = 0;
    for (const auto& s : o.route.stops) withReading += !s.Reading.empty();
    EXPECT_GT(withReading, 0);

    EXPECT_NE(editor::openGtfsPattern(feed, "R1", 99).error.find("経路 99 はありません"), std::string::npos);
    EXPECT_NE(editor::openGtfsPattern(feed, "R9", 1).error.find("系統「R9」がありません"), std::string::npos);
    EXPECT_FALSE(editor::openGtfsPattern(feed, "nope", 1).ok());
}

TEST_F(RouteFilesTest, OpensEachKindOfFileByItsName) {
    editor::Opened csv = editor::openFile(samples() + "12.csv");
    editor::Opened hy3 = editor::openFile(samples() + "12.hy3");
    ASSERT_TRUE(csv.ok()) << csv.error;
    ASSERT_TRUE(hy3.ok()) << hy3.error;
    expectSameRecords(csv.route.stops, hy3.route.stops);  // the CSV and the file built from it
    EXPECT_EQ(hy3.route.stops.size(), 23u);
    EXPECT_EQ(hy3.route.soundColumn, 30);
    EXPECT_EQ(hy3.routeNumber, "12");

    editor::Opened bc = editor::openFile(samples() + "12tp.csv");
    ASSERT_TRUE(bc.ok()) << bc.error;
    EXPECT_TRUE(bc.route.stops.empty());
    EXPECT_EQ(bc.route.announcements.size(), 23u);

    editor::Opened byNumber = editor::openRouteInFolder(samples(), "00012");
    ASSERT_TRUE(byNumber.ok()) << byNumber.error;
    EXPECT_EQ(byNumber.route.stops, hy3.route.stops);
    EXPECT_EQ(byNumber.route.announcements, bc.route.announcements);
    EXPECT_EQ(byNumber.routeNumber, "00012");

    EXPECT_FALSE(editor::openRouteInFolder(samples(), "999").ok());
    EXPECT_FALSE(editor::openRouteInFolder(samples(), "123456").ok());
    EXPECT_FALSE(editor::openFile(samples() + "build.sh").ok());
}

TEST_F(RouteFilesTest, BadFilesAreRefusedWithTheReason) {
    testsupport::writeFile(path("5.hy3"), std::string("\x02\x00\x03", 3));  // ends inside the first record
    editor::Opened cut = editor::openFareFile(path("5.hy3"));
    EXPECT_FALSE(cut.ok());
    EXPECT_NE(cut.error.find(path("5.hy3")), std::string::npos);

    testsupport::writeFile(path("6.hy3"), std::string("\x00\x00", 2));
    editor::Opened empty = editor::openFareFile(path("6.hy3"));
    EXPECT_TRUE(empty.ok()) << "a route of 0 records is a start";
    EXPECT_TRUE(empty.route.stops.empty());

    testsupport::writeFile(path("7tp.csv"), "a,1,2,3\r\n");
    editor::Opened many = editor::openBroadcastFile(path("7tp.csv"));
    EXPECT_FALSE(many.ok());
    EXPECT_NE(many.error.find("1行目"), std::string::npos) << many.error;

    // A fare CSV's faults, worded by the reader hy3 shares, in Japanese.
    const struct {
        std::string text, holds;
    } csvFaults[] = {
        {"1,a,1,x\n", "1行目: 運賃 1: 「x」は整数ではありません"},
        {"1,a\n", "1行目: レコードには番号、停留所名、整理券番号が要ります"},
        {"1,a,1\n3,b,2\n", "2行目: レコード番号が「3」です（2 のはずです）"},
        {"1,a,40000\n", "1行目: 整理券番号: 40000 は16ビットの範囲"},
        {"\n", "レコードがありません"},
        {"1,\xF0\x9F\x9A\x8C,1\n", "1行目: 停留所名の"},
        {"1,a\x80,1\n", "1行目: バイト 0x80"},
    };
    for (const auto& c : csvFaults) {
        SCOPED_TRACE(c.holds);
        testsupport::writeFile(path("8.csv"), c.text);
        const std::string error = editor::openFareCsv(path("8.csv")).error;
        EXPECT_NE(error.find(c.holds), std::string::npos) << error;
        const std::string reason = error.substr(path("8.csv").size());
        EXPECT_FALSE(std::regex_search(reason, std::regex("[a-z]{4,}"))) << "no English left: " << error;
    }
    EXPECT_NE(editor::openFareCsv(path("missing.csv")).error.find("ファイルがありません"), std::string::npos);

    // A folder or a named pipe is refused at once, never waited on.
    std::filesystem::create_directory(path("9.csv"));
    ASSERT_EQ(::mkfifo(path("10.csv").c_str(), 0600), 0);
    for (const char* name : {"9.csv", "10.csv"}) {
        editor::Opened refused = editor::openFareCsv(path(name));
        EXPECT_FALSE(refused.ok()) << name;
        EXPECT_NE(refused.error.find(path(name)), std::string::npos) << refused.error;
    }
}

// Saving writes both files, so a fare file whose broadcast file is there but
// unreadable must not open as a route without announcements: the save would
// empty the broadcast file.
TEST_F(RouteFilesTest, ARouteWhoseBroadcastFileCannotBeReadIsNotOpened) {
    const std::string fare = readFile(samples() + "12.hy3");
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"UTF-16",
         std::string("\xFF\xFE"
                     "a\0,\0"
                     "1\0,\0"
                     "1\0\r\0\n\0",
                     16),
         "UTF-16"},
        {"four fields", "a,1,1\r\nb,1,1,1\r\n", "2行目"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(path("12.hy3"), fare);
        testsupport::writeFile(path("12tp.csv"), c.bytes);
        for (const editor::Opened& o : {editor::openFareFile(path("12.hy3")), editor::openRouteInFolder(dir, "12"),
                                        editor::openBroadcastFile(path("12tp.csv"))}) {
            EXPECT_FALSE(o.ok());
            EXPECT_NE(o.error.find(path("12tp.csv")), std::string::npos) << o.error;
            EXPECT_NE(o.error.find(c.reason), std::string::npos) << o.error;
        }
        EXPECT_EQ(readFile(path("12tp.csv")), c.bytes);
    }
    // One that is not a file at all is named as what it is.
    fs::remove(path("12tp.csv"));
    fs::create_directory(path("12tp.csv"));
    editor::Opened folder = editor::openFareFile(path("12.hy3"));
    EXPECT_FALSE(folder.ok());
    EXPECT_NE(folder.error.find(path("12tp.csv")), std::string::npos) << folder.error;
}

// The simulator's options may keep broadcast files in a folder of their own.
TEST_F(RouteFilesTest, TheBroadcastFileIsReadFromTheFolderGiven) {
    fs::create_directory(path("fare"));
    fs::copy_file(samples() + "12.hy3", path("fare/12.hy3"));
    fs::copy_file(samples() + "12tp.csv", path("12tp.csv"));
    for (const editor::Opened& o :
         {editor::openFareFile(path("fare/12.hy3"), dir), editor::openRouteInFolder(path("fare"), "12", dir)}) {
        ASSERT_TRUE(o.ok()) << o.error;
        EXPECT_EQ(o.route.stops.size(), 23u);
        EXPECT_EQ(o.route.announcements.size(), 23u);
        EXPECT_EQ(o.broadcastPath, path("12tp.csv"));
    }
    EXPECT_TRUE(editor::openFareFile(path("fare/12.hy3")).route.announcements.empty()) << "none beside the fare file";
}

TEST_F(RouteFilesTest, AFareCsvSavedAsShiftJisOpensLikeUtf8) {
    // A spreadsheet's Shift_JIS CSV: 中央駅前 in code page 932.
    const std::string name = "\x92\x86\x89\x9B\x89\x77\x91\x4F";
    testsupport::writeFile(path("3.csv"), "1," + name + ",1\r\n2,b,2,170\r\n");
    editor::Opened o = editor::openFareCsv(path("3.csv"));
    ASSERT_TRUE(o.ok()) << o.error;
    ASSERT_EQ(o.route.stops.size(), 2u);
    EXPECT_EQ(o.route.stops[0].StopName, "中央駅前");
}

TEST_F(RouteFilesTest, SavingWritesBothFilesOrNeither) {
    editor::Opened o = editor::openFareFile(samples() + "12.hy3");
    ASSERT_TRUE(o.ok());
    testsupport::writeFile(path("12.hy3"), "old fare");
    // The broadcast file cannot be written (its folder is missing): the fare
    // file stays as it was.
    EXPECT_NE(editor::saveRoute(o.route, path("12.hy3"), path("missing/12tp.csv")), "");
    EXPECT_EQ(readFile(path("12.hy3")), "old fare");

    // A route the simulator could not load is not written at all.
    editor::Route bad = o.route;
    bad.stops[3].StopName = "停留所\xF0\x9F\x9A\x8C";  // a bus emoji
    std::string error = editor::saveRoute(bad, path("12.hy3"), path("12tp.csv"));
    EXPECT_NE(error.find("4"), std::string::npos) << "names the record: " << error;
    EXPECT_EQ(readFile(path("12.hy3")), "old fare");
    EXPECT_FALSE(fs::exists(path("12tp.csv")));
    EXPECT_NE(editor::saveRoute(editor::Route{}, path("12.hy3"), path("12tp.csv")), "");

    // The fare CSV written reads back as the same stops.
    ASSERT_EQ(editor::saveFareCsv(o.route, path("12.csv")), "");
    editor::Opened again = editor::openFareCsv(path("12.csv"));
    ASSERT_TRUE(again.ok()) << again.error;
    expectSameRecords(again.route.stops, o.route.stops);
}

// Writing a route replaces its broadcast file: only the one its
// announcements came from (or were written to since) goes without a question.
TEST_F(RouteFilesTest, ABroadcastFileTheAnnouncementsDidNotComeFromIsAskedAbout) {
    for (const char* f : {"12.hy3", "12tp.csv"}) fs::copy_file(samples() + f, path(f));
    fs::create_directory(path("other"));
    fs::copy_file(samples() + "12tp.csv", path("other/12tp.csv"));
    fs::create_directory_symlink(dir, path("link"));
    ASSERT_EQ(editor::saveFareCsv(editor::openFareFile(path("12.hy3")).route, path("12.csv")), "");

    editor::BroadcastSource fromFare, fromCsv;
    fromFare.reset(editor::openFareFile(path("12.hy3")).broadcastPath);
    fromCsv.reset(editor::openFareCsv(path("12.csv")).broadcastPath);
    const struct {
        const char* what;
        const editor::BroadcastSource& source;
        std::string target;
        std::optional<int> entries;
    } cases[] = {
        {"the one read", fromFare, path("12tp.csv"), std::nullopt},
        {"the one read, spelled otherwise", fromFare, dir + "/./other/../12tp.csv", std::nullopt},
        {"the one read, through a link", fromFare, path("link/12tp.csv"), std::nullopt},
        {"another folder's", fromFare, path("other/12tp.csv"), 23},
        {"one that is not there", fromFare, path("other/5tp.csv"), std::nullopt},
        {"none was read (a fare CSV)", fromCsv, path("12tp.csv"), 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.source.entriesToReplace(c.target), c.entries);
    }

    // Once written there, it holds ours; opening another route forgets that.
    fromCsv.wrote(path("12tp.csv"));
    EXPECT_EQ(fromCsv.entriesToReplace(path("link/12tp.csv")), std::nullopt);
    fromCsv.reset("");
    EXPECT_EQ(fromCsv.entriesToReplace(path("12tp.csv")), 23);
    // One that cannot be read is still asked about, without a count.
    testsupport::writeFile(path("other/12tp.csv"), "a,1,1\r\nb,1,1,1\r\n");
    EXPECT_EQ(fromFare.entriesToReplace(path("other/12tp.csv")), -1);
}

// What was typed is what comes back: every reading (the first stop's too,
// which no announcement names), with or without announcements, and no
// empty broadcast file written on the way.
TEST_F(RouteFilesTest, ReadingsComeBackAfterSavingAndReopening) {
    editor::Route r = editor::openFareFile(samples() + "12.hy3").route;
    r.announcements.clear();
    for (auto& s : r.stops) s.Reading.clear();
    r.stops[0].Reading = "ちゅうおうえきまえ";
    r.stops[2].Reading = "ほんちょう";
    r.stops[2].StopName = "本町, 北口";  // a comma, which the readings file quotes

    ASSERT_EQ(editor::saveRoute(r, path("12.hy3"), ""), "");
    EXPECT_FALSE(fs::exists(path("12tp.csv"))) << "no announcements, no broadcast file";
    editor::Opened o = editor::openFareFile(path("12.hy3"));
    ASSERT_TRUE(o.ok()) << o.error;
    EXPECT_EQ(o.route.stops, r.stops);

    // With announcements that name a stop with another reading: the reading
    // typed wins, and one emptied on purpose stays empty.
    r.announcements = editor::generateAnnouncements(r.stops);
    r.announcements[0].Text = "次は、" + r.stops[1].StopName + "《よみちがい》です。";
    r.stops[2].Reading.clear();
    ASSERT_EQ(editor::saveRoute(r, path("12.hy3"), path("12tp.csv")), "");
    o = editor::openFareFile(path("12.hy3"));
    EXPECT_EQ(o.route.stops[0].Reading, "ちゅうおうえきまえ");
    EXPECT_EQ(o.route.stops[1].Reading, "");
    EXPECT_EQ(o.route.stops[2].Reading, "");

    // Stops moved by another program keep their readings by name.
    editor::Route typed = r;
    typed.stops[2].Reading = "ほんちょう";
    testsupport::writeFile(path("12yomi.csv"), editor::readingsText(typed));
    editor::Route moved = typed;
    std::swap(moved.stops[0], moved.stops[2]);
    std::string error;
    testsupport::writeFile(path("12.hy3"), editor::encodeFare(moved, error));
    o = editor::openFareFile(path("12.hy3"));
    EXPECT_EQ(o.route.stops[0].Reading, "ほんちょう");
    EXPECT_EQ(o.route.stops[2].Reading, "ちゅうおうえきまえ");
}

// A route of 40 stops: ticket 30 is a fare like the others, the same
// before saving and after reopening.
TEST_F(RouteFilesTest, ARouteOfAnyLegalSizeIsTheSameAfterReopening) {
    for (int n : {2, 29, 30, 31, 40, 301}) {
        SCOPED_TRACE(n);
        editor::RouteDocument d;
        editor::Route r;
        r.soundColumn = editor::kDefaultSoundColumn;
        d.reset(r);
        for (int i = 0; i < n; ++i) ASSERT_EQ(d.insertStop(i), "");
        for (int i = 0; i < n; ++i) ASSERT_EQ(d.setStopName(i, "停留所" + std::to_string(i + 1)), "");
        ASSERT_EQ(d.fillBasePlusPerZone(170, 10, 0, 0, n - 1), "");
        const editor::Route& made = d.route();
        EXPECT_EQ(made.stepSoundColumn(), n < 30 ? 30 : 0);
        if (n >= 31) {
            EXPECT_EQ(made.stops[30].Cells[30], 170) << "ticket 30 pays at stop 31";
        }
        ASSERT_EQ(editor::saveRoute(made, path("7.hy3"), ""), "");
        editor::Opened o = editor::openFareFile(path("7.hy3"));
        ASSERT_TRUE(o.ok()) << o.error;
        expectSameRecords(o.route.stops, made.stops);
        EXPECT_EQ(o.route.stepSoundColumn(), made.stepSoundColumn());
        EXPECT_EQ(o.route.fareColumnCount(), made.fareColumnCount());
        EXPECT_EQ(editor::validate(o.route).size(), editor::validate(made).size());
    }
}

}  // namespace
