// Reading GTFS feeds: lenient CSV, folders and .zip archives, and the checks
// that refuse a faulty feed without writing anything.
#include "tools/hy3/GtfsCommand.h"
#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsZip.h"
#include "tools/hy3/Hy3.h"

#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace gtfs;

namespace {

// The sample lies in the source tree, so tests that need a changed feed alter a copy in their own
// folder.
std::string sampleFeed() { return testsupport::sourceDir() + "/samples/gtfs"; }

using tooltest::hy3Run;
using tooltest::ToolRun;

using tooltest::contents;

// A .zip of files, each stored or deflated as asked.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& files, bool compress) {
    // Zip fields are little-endian: u16 writes the low byte first, and u32 the low half first. The
    // value 0x0403 becomes the bytes 03 04.
    auto u16 = [](std::string& o, unsigned v) {
        o += static_cast<char>(v & 0xFF);
        o += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& o, unsigned long v) {
        u16(o, static_cast<unsigned>(v & 0xFFFF));
        u16(o, static_cast<unsigned>(v >> 16));
    };
    std::string out, dir;
    for (const auto& [name, data] : files) {
        std::string packed = data;
        if (compress) {
            z_stream z{};
            // Negative window bits make zlib write raw deflate data without its own header and
            // trailer, which is what a zip entry holds.
            deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives room for the worst case, so a single call with Z_FINISH must
            // reach the end of the stream. The buffer is then cut to the bytes really written.
            packed.resize(deflateBound(&z, data.size()));
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            z.avail_in = static_cast<uInt>(data.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = static_cast<uInt>(packed.size());
            EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            packed.resize(z.total_out);
            deflateEnd(&z);
        }
        // The checksum is of the data before packing, whichever method is used, so a reader can
        // check what it inflated.
        unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        unsigned method = compress ? 8 : 0;
        // Taken before the local header is appended: the directory entry must point at the
        // header's first byte.
        unsigned long offset = out.size();
        u32(out, 0x04034b50);
        // Version 2.0, no flags, the method, then time and date in DOS form. The date 0x21 is day
        // 1, month 1, year 0 counted from 1980 (1 << 5 | 1), the earliest that is valid, and a
        // fixed one keeps the archive's bytes the same from run to run.
        u16(out, 20), u16(out, 0), u16(out, method), u16(out, 0), u16(out, 0x21);
        u32(out, crc), u32(out, packed.size()), u32(out, data.size());
        u16(out, static_cast<unsigned>(name.size())), u16(out, 0);
        out += name + packed;
        // The directory repeats the local header's fields and adds the offset. It is gathered in a
        // string of its own because it must follow the last entry.
        u32(dir, 0x02014b50);
        u16(dir, 20), u16(dir, 20), u16(dir, 0), u16(dir, method), u16(dir, 0), u16(dir, 0x21);
        u32(dir, crc), u32(dir, packed.size()), u32(dir, data.size());
        u16(dir, static_cast<unsigned>(name.size())), u16(dir, 0), u16(dir, 0), u16(dir, 0), u16(dir, 0);
        u32(dir, 0), u32(dir, offset);
        dir += name;
    }
    unsigned long dirOffset = out.size();
    out += dir;
    // The end record is 22 bytes long, as its comment is empty. withStatedSize and
    // DamagedArchivesAreRefused find their fields by counting back from the archive's end and
    // depend on that.
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, static_cast<unsigned>(files.size())),
        u16(out, static_cast<unsigned>(files.size()));
    u32(out, dir.size()), u32(out, dirOffset), u16(out, 0);
    return out;
}

// The prefix is put before each name as it is, so a folder must come with its slash: "a/" gives
// "a/stops.txt".
std::vector<std::pair<std::string, std::string>> sampleFiles(const std::string& prefix = "") {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, data] : contents(sampleFeed())) files.emplace_back(prefix + name, data);
    return files;
}

class GtfsFeedTest : public ::testing::Test {
protected:
    // Runs after a failed test too. The clean-up at the end of the process then finds this folder
    // already gone.
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Imports route R1's first pattern of `feed` into a fresh folder `name`;
    // the files written there.
    std::map<std::string, std::string> import(const std::string& feed, const std::string& name) {
        // Each import within a test needs a name not used before: files left in the folder by an
        // earlier one would turn up in the result.
        fs::create_directory(path(name));
        ToolRun r = hy3Run({"from-gtfs", feed, "--route", "R1", "--pattern", "1", "--out", path(name)});
        EXPECT_EQ(r.code, 0) << r.err;
        return contents(path(name));
    }
    // GoogleTest builds a new fixture object for each test, so each gets an empty folder of its
    // own.
    std::string dir = testsupport::makeTempDir();
};

}  // namespace

TEST(GtfsCsv, ReadsLenientlyByHeader) {
    std::string text =
        "\xEF\xBB\xBF"
        "b, a ,extra\r\n"
        "\r\n"
        "  1 ,\"x, \"\"y\"\"\",ignored\r\n"
        "2,\"two\nlines\" ,z\n"
        "3\r"
        "\"4\",\" 5 \"\n";
    // The text combines a byte order mark, blanks around names and values, a blank line, doubled
    // quotes, a line break inside quotes, a row that is too short, and all three line endings.
    CsvTable t = CsvTable::parse("t.txt", text);
    int a = t.column("a"), b = t.column("b");
    // Found only if the blanks around " a " are dropped; b likewise needs the byte order mark
    // removed from before it.
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 0);
    EXPECT_EQ(t.column("missing"), -1);
    ASSERT_EQ(t.rows().size(), 4u);
    struct Want {
        int line;
        std::string a, b;
    } want[] = {{3, "x, \"y\"", "1"}, {4, "two\nlines", "2"}, {6, "", "3"}, {7, " 5 ", "4"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.rows()[i].line, want[i].line) << i;
        EXPECT_EQ(CsvTable::field(t.rows()[i], a), want[i].a) << i;
        EXPECT_EQ(CsvTable::field(t.rows()[i], b), want[i].b) << i;
    }
}

TEST(GtfsCsv, FaultsNameTheLine) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"a,b\n1,2\n3,\"open\n4,5\n", "t.txt: line 3: a quoted field is not closed"},
        // あ in Shift_JIS, as a spreadsheet saves it: named so, with the way out.
        {"a,b\n1,2\n3,\x82\xA0\n", "t.txt: line 3: the text is not UTF-8 but reads as Shift_JIS (code page 932)"},
        {"a,b\n1,2\n3,\xFF\xFE\n", "t.txt: line 3: the text is not UTF-8 (a GTFS feed is written in UTF-8)"},
        {"a,b,a\n", "t.txt: line 1: the column a is named twice"},
        {"\xEF\xBB\xBF\r\n", "t.txt: the file is empty"},
    };
    for (const Case& c : cases) {
        try {
            CsvTable::parse("t.txt", c.text);
            ADD_FAILURE() << c.message;
        } catch (const GtfsError& e) {
            // rfind from position 0 equals 0 only when the message starts with the wanted text, so
            // what follows it, such as advice, may change freely.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// The sample written with every liberty a feed may take gives the very same
// files as the sample itself.
TEST_F(GtfsFeedTest, ReformattedFeedGivesTheSameFiles) {
    fs::create_directory(path("feed"));
    for (const auto& [name, text] : contents(sampleFeed())) {
        CsvTable t = CsvTable::parse(name, text);
        std::vector<std::string> header;
        // The header is split at plain commas, which works only while the sample's column names
        // have no quotes and its lines end in LF alone.
        std::istringstream firstLine(text.substr(0, text.find('\n')));
        for (std::string h; std::getline(firstLine, h, ',');) header.push_back(h);
        // Columns in reverse order, an unknown column, every field quoted, CR LF, a BOM.
        std::string out = "\xEF\xBB\xBF\"x_note\"";
        for (auto h = header.rbegin(); h != header.rend(); ++h) out += ",\"" + *h + "\"";
        out += "\r\n";
        for (const CsvRow& row : t.rows()) {
            // The unknown column comes first, and its value holds a comma and doubled quotes: a
            // reader that split at every comma would shift all the columns after it.
            out += "\"a, \"\"note\"\"\"";
            // Values are put between quotes unchanged, so a sample field that itself held a quote
            // would have to be doubled here.
            for (auto h = header.rbegin(); h != header.rend(); ++h)
                out += ",\"" + CsvTable::field(row, t.column(*h)) + "\"";
            // The second CR LF leaves a blank line after each row.
            out += "\r\n\r\n";
        }
        testsupport::writeFile(path("feed/" + name), out);
    }
    EXPECT_EQ(import(path("feed"), "reformatted"), import(sampleFeed(), "plain"));
}

TEST_F(GtfsFeedTest, ZipArchivesReadLikeTheFolder) {
    std::map<std::string, std::string> plain = import(sampleFeed(), "plain");
    // The archives hold the same data and differ only in method and folder, so a difference in the
    // result comes from how the archive is read.
    testsupport::writeFile(path("stored.zip"), makeZip(sampleFiles(), false));
    testsupport::writeFile(path("deflated.zip"), makeZip(sampleFiles(), true));
    // Many archives hold the feed in a folder of its own.
    testsupport::writeFile(path("nested.zip"), makeZip(sampleFiles("minato-bus/"), true));
    EXPECT_EQ(import(path("stored.zip"), "stored"), plain);
    EXPECT_EQ(import(path("deflated.zip"), "deflated"), plain);
    EXPECT_EQ(import(path("nested.zip"), "nested"), plain);
}

// File names as tools on Windows and Macs write them: in capitals, with "\\"
// between folders, beside a Mac's resource forks, or with an older copy of
// the feed in a folder below.
TEST_F(GtfsFeedTest, ArchivesAndFoldersFromOtherSystemsReadLikeTheFolder) {
    std::map<std::string, std::string> plain = import(sampleFeed(), "plain");
    auto renamed = [](const std::function<std::string(std::string)>& name) {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& [n, data] : sampleFiles()) files.emplace_back(name(n), data);
        return files;
    };
    // The parameter is unsigned char because toupper is undefined for the negative values a plain
    // char may have.
    auto upper = [](std::string n) {
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
        return n;
    };
    std::vector<std::pair<std::string, std::string>> mac = sampleFiles("minato-bus/");
    for (const auto& [n, data] : sampleFiles()) mac.emplace_back("__MACOSX/minato-bus/._" + n, "\x00\x05\x16\x07");
    mac.emplace_back("minato-bus/._stops.txt", "\x00\x05\x16\x07");
    // The older copy holds nothing but the header "stop_id" in every file. An import that took a
    // file from there would miss columns and rows, so it could not match the plain result.
    for (const auto& [n, data] : sampleFiles("minato-bus/old/")) mac.emplace_back(n, "stop_id\n");
    // The backslash case turns stops.txt into Minato-Bus\Stops.txt, which mixes the foreign
    // separator with capitals in both the folder and the file name.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"capitals", renamed(upper)},
        {"backslashes", renamed([&](std::string n) { return "Minato-Bus\\" + upper(n.substr(0, 1)) + n.substr(1); })},
        {"mac", mac},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(path(std::string(c.what) + ".zip"), makeZip(c.files, true));
        EXPECT_EQ(import(path(std::string(c.what) + ".zip"), c.what), plain);
    }
    fs::create_directory(path("upper"));
    // The same capitals without an archive: on a file system that tells case apart, opening
    // "stops.txt" directly would not find STOPS.TXT.
    for (const auto& [n, data] : renamed(upper)) testsupport::writeFile(path("upper/" + n), data);
    EXPECT_EQ(import(path("upper"), "from-upper"), plain);

    // Two feeds side by side: which one is meant is not guessed.
    std::vector<std::pair<std::string, std::string>> two = sampleFiles("a/");
    // Both copies lie equally deep, so neither is nearer the top, unlike minato-bus/ and
    // minato-bus/old/ above.
    for (auto& f : sampleFiles("b/")) two.push_back(f);
    testsupport::writeFile(path("two.zip"), makeZip(two, true));
    ToolRun r = hy3Run({"from-gtfs", path("two.zip"), "--list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the archive holds stops.txt in 2 folders (a/, b/)"), std::string::npos) << r.err;
}

TEST_F(GtfsFeedTest, DamagedArchivesAreRefused) {
    const std::string stops = "stop_id,stop_name\nS1,駅前\n";
    std::string good = makeZip({{"stops.txt", stops}}, true);
    // Shows that the undamaged archive reads well, so that the refusals below come from the damage
    // alone.
    ASSERT_EQ(ZipArchive("feed.zip", good).read("stops.txt"), stops);
    // The directory's offset stands at byte 16 of the 22-byte end record, that is, 6 bytes before
    // the end. The low two of its four bytes are enough for an archive under 64 KiB.
    std::size_t directory =
        static_cast<unsigned char>(good[good.size() - 6]) | (static_cast<unsigned char>(good[good.size() - 5]) << 8);
    std::string badCrc = good;
    // Byte 16 of a directory entry begins its CRC. The copy in the local header stays right, so
    // this case also shows that the directory's value is the one checked.
    badCrc[directory + 16] = static_cast<char>(badCrc[directory + 16] ^ 0x55);
    std::string badData = good;
    // The local header takes 30 bytes and the name stops.txt 9, so the packed data starts at byte
    // 39; its third byte is the one changed.
    badData[30 + 9 + 2] = static_cast<char>(badData[30 + 9 + 2] ^ 0x55);
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {stops, "not a zip archive"},
        {good.substr(0, good.size() - 5), "not a zip archive"},
        {badCrc, "stops.txt: the data fails its CRC check"},
        {badData, "stops.txt: the"},  // fails to inflate or fails its CRC
    };
    for (const Case& c : cases) {
        try {
            // Opening and reading share one try, because a fault may show at either step: a
            // missing end record on opening, bad data only on reading.
            ZipArchive zip("feed.zip", c.bytes);
            zip.read("stops.txt");
            ADD_FAILURE() << c.message;
        } catch (const GtfsError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("feed.zip: " + c.message, 0), 0u) << e.what();
        }
    }
}

TEST_F(GtfsFeedTest, ListingNeedsNoFares) {
    // Without options fs::copy takes the files directly in the folder and leaves out subfolders,
    // so the sample has to stay flat.
    fs::copy(sampleFeed(), path("feed"));
    fs::remove(path("feed/fare_attributes.txt"));
    ToolRun listed = hy3Run({"from-gtfs", path("feed"), "--list"});
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("route R11"), std::string::npos);
}

// Each fault of a feed is reported with its file and line, and the folder
// written to keeps what it held.
TEST_F(GtfsFeedTest, FaultsAreReportedAndNothingIsWritten) {
    auto append = [](const std::string& line) {
        return [line](std::string& text) {
            int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
            text += line + "\n";
            return lines + 1;
        };
    };
    // The line at fault is given by hand, matching the sample as it stands, and 0 means that the
    // message names no line. The check on `from` makes a changed sample show up here instead of as
    // a puzzling mismatch later.
    auto replace = [](const std::string& from, const std::string& to, int line) {
        return [=](std::string& text) {
            std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
            return line;
        };
    };
    // A negative number tells the loop to delete the file instead of writing it back.
    auto removeFile = [](std::string&) { return -1; };
    // Each case makes one fault in a fresh copy of the sample. In "21O" the last character is the
    // letter O, not a zero.
    struct Case {
        std::string file;
        std::function<int(std::string&)> change;  // returns the line at fault
        std::string message;                      // after "FILE: line N: "
    } cases[] = {
        {"stops.txt", removeFile, "the file is missing from the feed"},
        {"fare_rules.txt", removeFile, "the file is missing from the feed"},
        {"stop_times.txt", replace(",stop_sequence,", ",seq,", 1), "the column stop_sequence is missing"},
        {"stops.txt", replace("stop_name", "name", 1), "the column stop_name is missing"},
        {"fare_attributes.txt", replace("fare_id,price", "fare_id,cost", 1), "the column price is missing"},
        {"stop_times.txt", append("R1-0700,07:30:00,07:30:00,S99,9,0,0"), "stop_id \"S99\" is not in stops.txt"},
        {"stop_times.txt", append("R9-0000,07:30:00,07:30:00,S01,1,0,0"), "trip_id \"R9-0000\" is not in trips.txt"},
        {"stop_times.txt", append("R1-0700,07:30:00,07:30:00,S05,3,0,0"),
         "stop_sequence 3 of trip \"R1-0700\" is given twice"},
        {"stop_times.txt", append("R1-0700,07:30:00,07:30:00,S05,9a,0,0"),
         "stop_sequence \"9a\" is not a whole number"},
        {"fare_rules.txt", append("F999,,Z1,Z2,"), "fare_id \"F999\" is not in fare_attributes.txt"},
        {"fare_rules.txt", append("F170,R7,Z1,Z2,"), "route_id \"R7\" is not in routes.txt"},
        {"trips.txt", append("R7,WD,R7-0100,港町駅前,0"), "route_id \"R7\" is not in routes.txt"},
        {"stops.txt", append("S03,別の停留所,34.6,135.4,Z2,0,"), "stop_id \"S03\" is given twice (first on line 5)"},
        {"stops.txt", append(",名無し,34.6,135.4,Z2,0,"), "stop_id is empty"},
        {"fare_attributes.txt", replace("F210,210,", "F210,21O,", 3), "price \"21O\" is not a whole number of yen"},
        {"fare_attributes.txt", replace("F210,210,JPY", "F210,210,USD", 3), "currency_type \"USD\""},
        {"routes.txt", append("R2,A1,2,\"未完の路線,3"), "a quoted field is not closed"},
        {"stops.txt", replace("潮見橋", "𠮷見橋", 5), "the stop name \"𠮷見橋\" holds \"𠮷\" (U+20BB7)"},
        {"fare_rules.txt", replace("F170,,Z1,Z1,\n", "", 0),
         "no rule gives the fare on route R1 from zone \"Z1\" (港町駅前) to zone \"Z1\" (港町二丁目)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("feed"));
        fs::remove_all(path("out"));
        fs::copy(sampleFeed(), path("feed"));
        fs::create_directory(path("out"));
        // These have the names that converting route R1 writes, so if the faulty feed got as far
        // as the output, the comparison with `before` would show it.
        testsupport::writeFile(path("out/1.hy3"), "the fare file before");
        testsupport::writeFile(path("out/1tp.csv"), "the broadcast file before");
        std::map<std::string, std::string> before = contents(path("out"));

        std::string text = testsupport::readFile(path("feed/" + c.file));
        int line = c.change(text);
        if (line < 0)
            fs::remove(path("feed/" + c.file));
        else
            testsupport::writeFile(path("feed/" + c.file), text);

        ToolRun r = hy3Run({"from-gtfs", path("feed"), "--route", "R1", "--pattern", "1", "--out", path("out")});
        std::string where =
            "hy3: " + path("feed") + ": " + c.file + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : "");
        EXPECT_EQ(r.code, hy3::kFailed) << c.message;
        EXPECT_EQ(r.err.rfind(where + c.message, 0), 0u) << r.err << "\nwanted: " << where << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(contents(path("out")), before) << c.message;
    }
}

TEST_F(GtfsFeedTest, AFailedWritePutsBackWhatWasThere) {
    fs::create_directory(path("out"));
    testsupport::writeFile(path("out/1.hy3"), "the fare file before");
    // A folder where the broadcast file goes: its rename fails after the fare
    // file was already put in place.
    fs::create_directories(path("out/1tp.csv/inside"));
    ToolRun r = hy3Run({"from-gtfs", sampleFeed(), "--route", "R1", "--pattern", "1", "--out", path("out"), "--force"});
    EXPECT_EQ(r.code, hy3::kFailed);
    // The error names the broadcast file, which shows that the failure came at the second file and
    // not at the fare file.
    EXPECT_EQ(r.err.rfind("hy3: " + path("out/1tp.csv") + ": ", 0), 0u) << r.err;
    std::map<std::string, std::string> left = contents(path("out"));
    // The two are the fare file and the folder 1tp.csv.
    EXPECT_EQ(left.size(), 2u);  // no temporary files left over
    EXPECT_EQ(left["1.hy3"], "the fare file before");

    // Without a fare file before, the new one is taken away again.
    fs::create_directories(path("out2/1tp.csv/inside"));
    r = hy3Run({"from-gtfs", sampleFeed(), "--route", "R1", "--pattern", "1", "--out", path("out2"), "--force"});
    EXPECT_EQ(r.code, hy3::kFailed);
    // Only the folder 1tp.csv is left.
    EXPECT_EQ(contents(path("out2")).size(), 1u);
}

namespace {

// The archive with the size its directory states for every entry set to
// `size` (a zip bomb lies about it, or states what it really holds).
std::string withStatedSize(std::string zip, std::uint32_t size) {
    // The bytes go through unsigned char, since one of 0x80 or more would otherwise be widened as
    // a negative number and spoil the sum.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                        (static_cast<unsigned char>(zip[at + 1]) << 8));
    };
    // Takes the last 22 bytes as the end record, so this works only for archives without a
    // comment, as makeZip writes them.
    std::size_t end = zip.size() - 22;
    // The directory's offset is read in two halves, from bytes 16 and 18 of the end record; byte
    // 10 below holds the number of entries.
    std::size_t at = u16(end + 16) | (u16(end + 18) << 16);
    for (std::size_t k = 0; k < u16(end + 10); ++k) {
        // Bytes 24 to 27 of a directory entry hold the inflated size, lowest byte first. The local
        // header keeps the true size.
        for (int b = 0; b < 4; ++b) zip[at + 24 + b] = static_cast<char>((size >> (8 * b)) & 0xFF);
        // An entry has 46 fixed bytes, then its name, extra field and comment, whose lengths stand
        // at 28, 30 and 32. For stops.txt from makeZip the step is 46 + 9 = 55.
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return zip;
}

// The message of the GtfsError that `f` throws; empty when it throws none.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const GtfsError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

// feed_info.txt's dates warn when they do not cover the day of the
// conversion; they never stop it, however they are written.
TEST(GtfsFeedDates, WarnWhenTheFeedIsOutOfDate) {
    // About the smallest feed that parses: one stop, one route and one trip with one call, and no
    // fare files.
    FeedFiles files = {{"stops.txt", "stop_id,stop_name\nS1,駅前\n"},
                       {"routes.txt", "route_id\nR\n"},
                       {"trips.txt", "route_id,trip_id\nR,T\n"},
                       {"stop_times.txt", "trip_id,stop_id,stop_sequence\nT,S1,1\n"}};
    // The day of the conversion is 2027-01-15 throughout: a feed ending 20270115 still covers it,
    // and one starting 20270116 does not yet. The last three cases hold an end date already past
    // but cannot be read properly, so an empty warning shows that nothing was made of them.
    const struct {
        std::string feedInfo;
        const char* warning;  // the start of the warning after "feed_info.txt: "; "" for none
    } cases[] = {
        {"feed_start_date,feed_end_date\n20260401,20270331\n", ""},
        {"feed_start_date,feed_end_date\n20260401,20270115\n", ""},  // its last day
        {"feed_publisher_name,feed_end_date\nバス,20261231\n",
         "the feed is valid until 2026-12-31 (feed_end_date), "
         "which has passed"},
        {"feed_start_date,feed_end_date\n20270116,20280331\n",
         "the feed is valid from 2027-01-16 (feed_start_date), "
         "which has not come yet"},
        {"feed_start_date,feed_end_date\n2026/04/01,2026-12-31\n", ""},  // no YYYYMMDD
        {"feed_end_date\n\"20261231\n", ""},                             // a quote not closed
        {"feed_end_date\n\x82\xa0\n", ""},                               // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feedInfo);
        files["feed_info.txt"] = c.feedInfo;
        std::string w = feedDatesWarning(parseFeed(files, false), 2027, 1, 15);
        if (*c.warning)
            EXPECT_EQ(w.rfind("feed_info.txt: " + std::string(c.warning), 0), 0u) << w;
        else
            EXPECT_EQ(w, "");
    }
}

// The conversion says so after what it wrote, and counts the warning.
TEST_F(GtfsFeedTest, AnOutOfDateFeedIsConvertedWithAWarning) {
    fs::create_directory(path("feed"));
    for (const auto& [name, data] : contents(sampleFeed())) testsupport::writeFile(path("feed/" + name), data);
    // Written after the copy, so it replaces any feed_info.txt the sample brings along.
    testsupport::writeFile(path("feed/feed_info.txt"), "feed_start_date,feed_end_date\n20240401,20250331\n");
    // A fixed day keeps the outcome independent of when the test runs: the feed ended on
    // 2025-03-31, before 2026-05-01. The guard holds until the test ends.
    testsupport::ScopedClock clock(platform::clock::DateTime{2026, 5, 1, 9, 0, 0});
    fs::create_directory(path("out"));
    ToolRun r = hy3Run({"from-gtfs", path("feed"), "--all", "--out", path("out")});
    EXPECT_EQ(r.code, 0) << r.err;
    // The whole error output is compared, so a second warning or any other message would fail
    // here.
    EXPECT_EQ(r.err,
              "hy3: warning: feed_info.txt: the feed is valid until 2025-03-31 (feed_end_date), which has passed, so "
              "its fares and times may no longer be those the buses run; a newer feed may be published\n");
    EXPECT_NE(r.out.find("index.csv, 1 warning\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(path("out/1.hy3")));
}

// Zip bombs, made small on disk: what the directory states is checked before
// anything is inflated, and what the data really inflates to while it is.
TEST_F(GtfsFeedTest, FeedsThatWouldInflatePastTheLimitsAreRefused) {
    const std::vector<std::pair<std::string, std::string>> files = sampleFiles();
    // Each case trips one limit. 300 MiB is more than one file may take; 100 MiB for each of the
    // sample's 8 files is allowed singly but makes 800 MiB together; 16 MiB of data is stated as
    // 1000 bytes; and a line of 8 MiB passes every size check but not the line limit.
    struct Case {
        const char* what;
        std::string zip;
        std::string message;  // after "hy3: PATH: "
    } cases[] = {
        {"one file stated larger than a feed file may be",
         withStatedSize(makeZip({{"stops.txt", "stop_id,stop_name\n"}}, true), 300u << 20),
         ": the entry would inflate to 300 MiB; a feed file may take at most 256 MiB"},
        {"files stated larger together than a feed may be", withStatedSize(makeZip(files, true), 100u << 20),
         "the feed's files would take 800 MiB together; a feed may take at most 512 MiB"},
        {"data that inflates beyond what the directory states",
         withStatedSize(makeZip({{"stops.txt", "stop_id,stop_name\n" + std::string(16u << 20, 'a')}}, true), 1000),
         "stops.txt: the entry inflates beyond the size the archive states"},
        {"a line far longer than any real feed's",
         makeZip({{"stops.txt", "stop_id,stop_name\nS1," + std::string(8u << 20, 'x') + "\n"}}, true),
         "stops.txt: line 2: the line is longer than 1 MiB, far beyond any real feed"},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(path("bomb.zip"), c.zip);
        // Confirms that the archive really is small on disk: long runs of one letter pack to about
        // a thousandth of their size.
        ASSERT_LT(c.zip.size(), 200'000u) << c.what;
        fs::create_directories(path("out"));
        ToolRun r = hy3Run({"from-gtfs", path("bomb.zip"), "--list"});
        EXPECT_EQ(r.code, hy3::kFailed) << c.what;
        // Looked for anywhere in the output, because the first message leaves out the name of the
        // entry before it. The start of the output is checked separately.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("hy3: " + path("bomb.zip") + ": ", 0), 0u) << r.err;
    }
}

// A feed file that is there but is no file is named for what it is, and
// reading never waits on it.
TEST_F(GtfsFeedTest, AFeedFileThatIsNoFileIsNamedForWhatItIs) {
    struct Case {
        std::function<void(const std::string&)> make;
        std::string message;
    } cases[] = {
        {[](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a file but a named pipe (FIFO)"},
        {[](const std::string& p) { fs::create_directory(p); }, "not a file but a folder"},
        {[](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "not a file but a link to /dev/zero, which is a device"},
        {[](const std::string& p) {
             testsupport::writeFile(p, "stop_id,stop_name\n");
             fs::permissions(p, fs::perms::none);
         },
         ::geteuid() == 0 ? "" : "cannot be read: Permission denied"},  // root reads it all the same
    };
    for (const Case& c : cases) {
        fs::remove_all(path("feed"));
        fs::copy(sampleFeed(), path("feed"));
        // The name must be free first: mkfifo, create_directory and create_symlink cannot put
        // anything in place of an existing file.
        fs::remove(path("feed/stops.txt"));
        c.make(path("feed/stops.txt"));
        // A reader that simply opened the path would hang here: a FIFO without a writer blocks on
        // opening, and /dev/zero never ends.
        ToolRun r = hy3Run({"from-gtfs", path("feed"), "--list"});
        // As root the run still takes place, but file permissions do not stop it, so there is no
        // refusal to compare.
        if (c.message.empty()) continue;
        EXPECT_EQ(r.code, hy3::kFailed) << c.message;
        EXPECT_EQ(r.err, "hy3: " + path("feed") + ": stops.txt: " + c.message + "\n");
    }
}

// Work that grows with the square of a file's size would take many seconds
// here; in linear time these take milliseconds.
TEST(GtfsSpeed, ManyColumnsAndManyPatternsTakeLinearTime) {
    using Clock = std::chrono::steady_clock;
    std::string header;
    for (int k = 0; k < 100'000; ++k) header += "c" + std::to_string(k) + ",";
    // The header runs c0, c1, ... c99999 and then c99999 again. With the repeat at the very end,
    // the whole header must be gone through first; comparing each name with all before it would
    // take about 5 billion comparisons.
    header += "c99999\n";
    auto start = Clock::now();
    EXPECT_EQ(errorOf([&] { CsvTable::parse("t.txt", header); }),
              "t.txt: line 1: the column c99999 is named twice in the header");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));

    // 50,000 trips of one route, each calling at two stops of its own choice.
    FeedFiles f;
    f["stops.txt"] = "stop_id,stop_name\n";
    for (int s = 0; s < 250; ++s) f["stops.txt"] += "S" + std::to_string(s) + ",停留所\n";
    f["routes.txt"] = "route_id\nR\n";
    f["trips.txt"] = "route_id,trip_id\n";
    f["stop_times.txt"] = "trip_id,stop_id,stop_sequence\n";
    int trips = 0;
    // Each ordered pair of different stops is used once, so no two trips share a pattern. There
    // are 250 * 249 = 62,250 such pairs, and the count stops at 50,000.
    for (int a = 0; a < 250 && trips < 50'000; ++a)
        for (int b = 0; b < 250 && trips < 50'000; ++b) {
            if (a == b) continue;
            std::string t = "T" + std::to_string(trips++);
            f["trips.txt"] += "R," + t + "\n";
            f["stop_times.txt"] += t + ",S" + std::to_string(a) + ",1\n" + t + ",S" + std::to_string(b) + ",2\n";
        }
    Feed feed = parseFeed(f, false);
    // The clock starts again after parsing, so only routePatterns is measured.
    start = Clock::now();
    std::vector<Pattern> patterns = routePatterns(feed, "R");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    // ASSERT, not EXPECT, because the lines below index the last pattern and its two stops.
    ASSERT_EQ(patterns.size(), 50'000u);
    ASSERT_EQ(patterns[49'999].stops.size(), 2u);
    // Each first stop makes 249 trips, so S0 to S199 account for 49,800. The remaining 200 start
    // at S200 and go to S0 up to S199, which makes the last pattern S200 to S199.
    EXPECT_EQ(feed.stops[patterns[49'999].stops[0]].id, "S200");
    EXPECT_EQ(feed.stops[patterns[49'999].stops[1]].id, "S199");
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// AddressSanitizer reserves a vast range of addresses, which does not go with the address-space
// limit set below. Clang reports it through __has_feature, GCC through __SANITIZE_ADDRESS__.
#define GTFS_TEST_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(GTFS_TEST_ASAN)
// Memory running out while a feed is read is the tool's ordinary error, not
// an abort. The feed is read in a child process with little memory to spare.
TEST_F(GtfsFeedTest, RunningOutOfMemoryIsAnOrdinaryError) {
    std::vector<std::pair<std::string, std::string>> files = sampleFiles();
    // 32 MiB of 14-byte rows is about 2.4 million of them. That is well under the 256 MiB allowed
    // for a file, so the size limits do not refuse the feed before memory runs out.
    std::string times = "trip_id,stop_id,stop_sequence\n";
    times.reserve(32u << 20);
    while (times.size() < (32u << 20)) times += "R1-0700,S01,1\n";
    for (auto& [name, data] : files)
        if (name == "stop_times.txt") data = times;
    testsupport::writeFile(path("big.zip"), makeZip(files, true));

    // The child has its own copy of the test's state, so a check failing there would go unnoticed
    // here. It sends its result through the pipe, and the parent does the checking.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // The first number in statm is the process's whole address space in pages. The child
        // inherits all of the parent's, so the limit has to be set relative to it: 50,000 pages of
        // 4 KiB are about 195 MiB, and the limit becomes 259 MiB.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (64u << 20);
        ::setrlimit(RLIMIT_AS, &limit);
        ToolRun r = hy3Run({"from-gtfs", path("big.zip"), "--list"});
        // The exit code takes the first line and the error output the rest.
        std::string report = std::to_string(r.code) + "\n" + r.err;
        // The child leaves by _exit, which runs no destructors of static objects. An ordinary exit
        // would delete the temporary folders that the parent still uses.
        ssize_t written = ::write(fds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    // Reading ends only when no write end is open any more, which is why the parent closes its own
    // copy first.
    std::string report;
    char buffer[4096];
    // The pipe is emptied before waitpid: a child blocked on a full pipe would never end, and the
    // parent would wait for it for good.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An allocation failure that nobody caught would abort the child, and that shows here as a
    // signal instead of an exit.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(report, "1\nhy3: " + path("big.zip") + ": there is not enough memory to read the feed\n");
}
#endif
