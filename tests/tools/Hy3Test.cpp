/*
 * Runs the hy3 commands on small files and checks the exit code, standard output, error text and
 * what is left on disk. The tests call hy3Run, which runs the tool inside the test process; the
 * last one also starts the real executable and compares the two. Inputs are written into a
 * temporary folder owned by the fixture, and files built by one command are often fed to the next,
 * so the order of steps within a test matters. Built files are also read back through the
 * program's own loaders, so that the tool and the program must agree on the formats.
 */
#include "tools/hy3/Hy3.h"

#include "fare/FareCsv.h"
#include "fare/FareFile.h"
#include "media/BroadcastFile.h"
#include "platform/AppPaths.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "tests/tools/ToolRun.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

using tooltest::hy3Run;
using tooltest::ToolRun;

namespace {

// Compares name, ticket number and cells of the records in order. The sizes are compared first, so
// that indexing b with a's index stays in range.
bool sameRecords(const std::vector<fare::StopRow>& a, const std::vector<fare::StopRow>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].StopName != b[i].StopName || a[i].TicketNumber != b[i].TicketNumber || a[i].Cells != b[i].Cells)
            return false;
    return true;
}

// Lists the bare names directly inside dir, folders included, without descending. A set makes the
// comparison independent of the order in which the file system returns the entries.
std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// GoogleTest constructs a new fixture for each test, so dir is a fresh folder every time and no
// test sees another's files.
class Hy3Test : public ::testing::Test {
protected:
    // This also runs after a failed ASSERT, so the folder goes away in that case too. remove_all
    // deletes symbolic links themselves and does not follow them, which matters for the link to
    // /dev/zero made further down.
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir = testsupport::makeTempDir();
};

// Every feature of the CSV at once: a BOM, CR LF and LF, comments, blank
// lines, quoted names with commas, quotes and a line break, empty and
// missing cells, signs, extremes and a full row of 150 cells.
std::string richCsv() {
    // The name and ticket number come first, then the loop appends cells from -14800 (j = 1)
    // through 0 (j = 75) to 15000 (j = 150), all within 16 bits. The last value is checked again
    // after loading.
    std::string full = "3,\"終点\",3";
    for (int j = 1; j <= 150; ++j) full += "," + std::to_string(j * 200 - 15000);
    // Record 2 carries the 16-bit limits -32768 and 32767, and record 4 has an empty name and a
    // single cell. Four records come out of this text; a test below counts on that number.
    return "\xEF\xBB\xBF# 系統 5\r\n"
           "#  columns: number, name, ticket, cells\r\n"
           "\r\n"
           "1,中央駅前,1, 170 ,,-1,+20\r\n"
           "   \n"
           "2,\"市立,総合\"\"医療\"\"\nセンター前\",2,-32768,32767\n" +
           full + "\n" + "4,,0\r\n";
}

}  // namespace

// Follows one CSV through build, dump, a second build and the program's loader. The output is
// named 5.hy3 because the loader is later asked for route 5 in this folder.
TEST_F(Hy3Test, BuildThenDumpReproducesTheCsv) {
    testsupport::writeFile(path("5.csv"), richCsv());
    ToolRun built = hy3Run({"build", path("5.csv"), path("5.hy3")});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_EQ(built.err, "");

    ToolRun dumped = hy3Run({"dump", path("5.hy3")});
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    // The records are compared, not the text, because comments, blank lines, spacing and omitted
    // cells of the source do not come back in the dump.
    fare::CsvParseResult source = fare::parseFareCsv(richCsv());
    fare::CsvParseResult again = fare::parseFareCsv(dumped.out);
    // Both parses must succeed first; otherwise two failed parses could compare equal just by both
    // being empty.
    ASSERT_TRUE(source.ok()) << source.error;
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_TRUE(sameRecords(source.records, again.records));

    // The dump itself: one line a record, every cell written, names quoted
    // CSV-style only where needed.
    std::istringstream lines(dumped.out);
    std::string line;
    std::getline(lines, line);
    // Shows the normal form of a row: " 170 " loses its spaces, the empty cell becomes 0 and +20
    // becomes 20. Four cells were given, so the lambda adds zeros for cells 5 to 150, which is 146
    // of them.
    EXPECT_EQ(
        line, "1,中央駅前,1,170,0,-1,20" + [] {
            std::string zeros;
            for (int j = 5; j <= 150; ++j) zeros += ",0";
            return zeros;
        }());
    std::getline(lines, line);
    // The name contains a line break, so getline stops in the middle of the quoted field and only
    // the start of the record can be compared. rfind with position 0 is a "starts with" test.
    EXPECT_EQ(line.rfind("2,\"市立,総合\"\"医療\"\"", 0), 0u) << line;

    // Building from the dump gives the same bytes again.
    testsupport::writeFile(path("dump.csv"), dumped.out);
    // A dump fills in every cell, yet it must encode to the same file as the shorter source did.
    ASSERT_EQ(hy3Run({"build", path("dump.csv"), path("again.hy3")}).code, 0);
    EXPECT_EQ(testsupport::readFile(path("again.hy3")), testsupport::readFile(path("5.hy3")));

    // The file is a proper fare file: the program loads it.
    auto table = std::make_unique<fare::FareTable>();
    fare::LoadResult r = fare::LoadFareFile(*table, dir + "/", "5", 1);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.recordCount, 4);
    // The doubled quotes of the CSV are single ones here and the line break is part of the name,
    // so the loader sees the real text and not its CSV spelling.
    EXPECT_EQ(table->row(2).StopName, "市立,総合\"医療\"\nセンター前");
    EXPECT_EQ(table->row(3).cell(150), 15000);
    // Not the private mode of the temporary file: the mode any new file gets.
    testsupport::writeFile(path("plain"), "");
    EXPECT_EQ(fs::status(path("5.hy3")).permissions(), fs::status(path("plain")).permissions());
}

// Each bad CSV is built once to a new path and once over an existing file, since a failed build
// must neither create the one nor damage the other.
TEST_F(Hy3Test, BuildErrorsNameTheLineAndWriteNothing) {
    std::string tooManyCells = "1,a,1";
    for (int j = 1; j <= 152; ++j) tooManyCells += ",0";  // 150 cells, an English name and one more
    std::string tooManyRecords;
    for (int k = 1; k <= 302; ++k) tooManyRecords += std::to_string(k) + ",s,1\n";
    struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> expected;  // parts of the message
    } cases[] = {
        {"record number skipped", "# head\n1,a,1\n3,b,2\n", {"line 3", "\"3\"", "2 was expected"}},
        {"record number not a number", "x,a,1\n", {"line 1", "\"x\""}},
        {"first record not 1", "\n\n2,a,1\n", {"line 3", "1 was expected"}},
        {"cell not a number", "1,a,1,170,1七0\n", {"line 1", "cell 2", "\"1七0\"", "not a whole number"}},
        {"ticket not a number", "1,a,1\r\n2,b,2.5\r\n", {"line 2", "ticket number", "\"2.5\""}},
        {"cell beyond 16 bits", "1,a,1,32768\n", {"line 1", "cell 1", "32768", "16 bits"}},
        {"ticket below 16 bits", "1,a,-32769\n", {"line 1", "ticket number", "-32769"}},
        {"152 fields after the ticket number",
         tooManyCells + "\n",
         {"line 1", "152 fields", "150 cells and an English name"}},
        {"name outside code page 932", "1,駅前,1\n2,\"𠮷野町\",2\n", {"line 2", "𠮷", "U+20BB7", "code page 932"}},
        {"name that would read back changed", "1,\"東京〜大阪\",1\n", {"line 1", "U+301C", "U+FF5E"}},
        {"name that is not UTF-8", "1,\xFF\xFE,1\n", {"line 1", "0xFF"}},
        {"302 records", tooManyRecords, {"line 302", "301"}},
        {"quote not closed", "1,a,1\n2,\"b,2\n3,c,3\n", {"line 2", "not closed"}},
        {"text after a closing quote", "1,\"a\"b,1\n", {"line 1", "closing quote"}},
        {"fields missing", "1,a\n", {"line 1", "ticket number"}},
        {"no records", "# only a comment\n\n", {"no records"}},
    };
    // Written once before the loop; its survival is checked after every run, so a single overwrite
    // would show up in the case that caused it.
    testsupport::writeFile(path("old.hy3"), "previous content");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(path("in.csv"), c.csv);
        for (const char* out : {"new.hy3", "old.hy3"}) {
            ToolRun r = hy3Run({"build", path("in.csv"), path(out)});
            EXPECT_EQ(r.code, hy3::kFailed);
            EXPECT_EQ(r.out, "");
            // Only the telling parts are looked for, and the whole message is printed on failure.
            for (const auto& part : c.expected) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
            // Nothing written: no new file, no temporary, the old file kept.
            EXPECT_EQ(filesIn(dir), (std::set<std::string>{"in.csv", "old.hy3"}));
            EXPECT_EQ(testsupport::readFile(path("old.hy3")), "previous content");
        }
    }
}

// Three ways a path can fail: the input does not exist, the output's folder does not exist, and
// the output's name is already a folder. The message names the path at fault, so the second case
// must mention sub/x.hy3 and not the input, which is fine.
TEST_F(Hy3Test, BuildReportsFilesItCannotUse) {
    ToolRun missing = hy3Run({"build", path("none.csv"), path("x.hy3")});
    EXPECT_EQ(missing.code, hy3::kFailed);
    EXPECT_NE(missing.err.find("none.csv"), std::string::npos);

    testsupport::writeFile(path("in.csv"), "1,a,1\n");
    ToolRun noFolder = hy3Run({"build", path("in.csv"), path("sub/x.hy3")});
    EXPECT_EQ(noFolder.code, hy3::kFailed);
    EXPECT_NE(noFolder.err.find("sub/x.hy3"), std::string::npos);

    fs::create_directory(path("taken.hy3"));
    ToolRun onFolder = hy3Run({"build", path("in.csv"), path("taken.hy3")});
    EXPECT_EQ(onFolder.code, hy3::kFailed);
    // The folder is listed after all three attempts, so a temporary file left by any of them would
    // be found here.
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"in.csv", "taken.hy3"}));
}

TEST_F(Hy3Test, BuildReadsUtf8AndShiftJisCsvAlike) {
    // The half-width kana take one byte each in code page 932 but three in UTF-8, so the two
    // encodings of this text differ in length as well as in bytes.
    const std::string csv = "# 系統 5\r\n1,中央駅前,1,170\r\n2,\"市立,総合ｾﾝﾀｰ前\",2,180,-1\r\n";
    testsupport::writeFile(path("utf8.csv"), csv);
    ASSERT_EQ(hy3Run({"build", path("utf8.csv"), path("utf8.hy3")}).code, 0);
    const std::string expected = testsupport::readFile(path("utf8.hy3"));
    // The file built from plain UTF-8 is the yardstick. The same text with a BOM and the same text
    // in code page 932 must give identical bytes.
    for (const std::string& bytes : {"\xEF\xBB\xBF" + csv, platform::cp932::encode(csv)}) {
        testsupport::writeFile(path("in.csv"), bytes);
        ToolRun r = hy3Run({"build", path("in.csv"), path("5.hy3")});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(testsupport::readFile(path("5.hy3")), expected);
    }

    // The UTF-16 bytes are given with their length, 12, because they contain zero bytes that would
    // end a C string; \000 is written in full there so that the digit 1 after it is not read as
    // part of the escape. In the last case the BOM settles the encoding, so the message speaks of
    // UTF-8 only.
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"UTF-16", "\xFF\xFE" + std::string("1\0,\0a\0,\0001\0\n\0", 12),
         "the file is UTF-16; save it as UTF-8 or as Shift_JIS (code page 932)"},
        {"neither", "1,a,1\n2," + platform::cp932::encode("本町") + "\xFD,2\n",
         "line 2: byte 0xFD is neither UTF-8 nor code page 932"},
        {"bad UTF-8 after a BOM",
         "\xEF\xBB\xBF"
         "1,a,1\n\n3\xC3,b,2\n",
         "line 3: byte 0xC3 is not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(path("bad.csv"), c.bytes);
        ToolRun r = hy3Run({"build", path("bad.csv"), path("bad.hy3")});
        EXPECT_EQ(r.code, hy3::kFailed);
        // The whole error text is compared, so a second message or a missing line end would fail
        // too.
        EXPECT_EQ(r.err, "hy3: " + path("bad.csv") + ": " + c.message + "\n");
        EXPECT_FALSE(fs::exists(path("bad.hy3")));
    }
}

// Covers inputs that could hang the tool or fill its memory. They have to be refused from what the
// path is, not by trying to read them to the end.
TEST_F(Hy3Test, InputsThatAreNoRegularFilesOfAFittingSizeAreRefusedNamingThePath) {
    fs::create_directory(path("folder"));
    // Nobody writes to this pipe, so an ordinary blocking open for reading would wait for ever.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // Reading /dev/zero never reaches an end of file, and the link also shows that the target is
    // judged and not the link itself.
    fs::create_symlink("/dev/zero", path("zero"));
    testsupport::writeFile(path("huge"), "1,a,1\n");
    // 3 << 30 is 3221225472, the size quoted in the message below. The cast is needed because the
    // value does not fit a 32-bit int.
    fs::resize_file(path("huge"), std::uintmax_t(3) << 30);  // sparse: no room taken
    struct Case {
        std::string file;
        std::string reason;
    } cases[] = {
        {path("none"), "no such file"},
        {path("nofolder/in.csv"), "no such folder"},
        {path("folder"), "a folder, not a regular file"},
        {path("pipe"), "a named pipe, not a regular file"},
        {path("zero"), "a device, not a regular file"},
        {path("huge"), "3221225472 bytes; at most "},
    };
    for (const auto& c : cases) {
        for (const std::string command : {"build", "tp-build", "tp-check"}) {
            SCOPED_TRACE(command + " " + c.file);
            std::vector<std::string> args{command, c.file};
            // tp-check only reads, so it gets no output path; build and tp-build need one or they
            // would fail on usage instead.
            if (command != "tp-check") args.push_back(path("out"));
            const auto start = std::chrono::steady_clock::now();
            ToolRun r = hy3Run(args);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            EXPECT_EQ(r.code, hy3::kFailed);
            EXPECT_EQ(r.out, "");
            // Only the start is compared: for the oversized file the text goes on with a limit
            // that is not fixed here.
            EXPECT_EQ(r.err.rfind("hy3: " + c.file + ": " + c.reason, 0), 0u) << r.err;
            EXPECT_FALSE(fs::exists(path("out")));
        }
    }
    // A fare file is read up to the most any fare file can need, and no further.
    for (const char* file : {"pipe", "zero", "huge", "folder"}) {
        SCOPED_TRACE(file);
        const auto start = std::chrono::steady_clock::now();
        ToolRun r = hy3Run({"dump", path(file)});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(r.code, hy3::kFailed);
        // For dump only the path at the start is required, not a particular reason.
        EXPECT_EQ(r.err.rfind("hy3: " + path(file) + ": ", 0), 0u) << r.err;
    }
}

// The listing goes to standard output even when there are problems, while the exit code and a
// one-line count on the error stream report the failure.
TEST_F(Hy3Test, TpCheckPrintsEveryEntryWithTheProblemsOfItsLine) {
    testsupport::writeFile(path("12tp.csv"), platform::cp932::encode("\"次は、本町です\",1,1\r\n\r\n終点,x\r\n"));
    ToolRun r = hy3Run({"tp-check", path("12tp.csv")});
    EXPECT_EQ(r.code, hy3::kFailed);
    EXPECT_EQ(r.out, path("12tp.csv") +
                         ": code page 932, 2 entries\n"
                         " line  entry  link  sound  text\n"
                         "    1      1     1      1  次は、本町です\n"
                         "    3      2     0      0  終点\n"
                         "                           ! no sound flag; it reads as 0\n"
                         "                           ! the link flag \"x\" is not a whole number; it reads as 0\n"
                         "2 problems\n");
    EXPECT_EQ(r.err, "hy3: " + path("12tp.csv") + ": 2 problems\n");

    // A line of four fields: the program would read none of the file.
    testsupport::writeFile(path("13tp.csv"),
                           "\xEF\xBB\xBF"
                           "a,0,0\nb,0,0,\n");
    r = hy3Run({"tp-check", path("13tp.csv")});
    EXPECT_EQ(r.code, hy3::kFailed);
    EXPECT_NE(r.out.find(": UTF-8, 1 entry\n"), std::string::npos) << r.out;
    // The line with the extra comma is still listed, with dashes in place of its values, and is
    // left out of the entry count: one entry, not two.
    EXPECT_NE(r.out.find("    2      -     -      -  \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the program reads no line of this file: line 2 holds more than three fields\n"),
              std::string::npos);

    // A good file: every entry, no problem, success.
    const std::string sample = testsupport::sourceDir() + "/samples/routes/12tp.csv";
    r = hy3Run({"tp-check", sample});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(": code page 932, 23 entries\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nno problems\n"), std::string::npos);

    // The literal is split where an escape would otherwise absorb the next character: "a" is a hex
    // digit after \xFE, and "1" is an octal digit after \0. The length 8 keeps the zero bytes.
    testsupport::writeFile(path("16tp.csv"), std::string("\xFF\xFE"
                                                         "a\0,\0"
                                                         "1\0",
                                                         8));
    r = hy3Run({"tp-check", path("16tp.csv")});
    EXPECT_EQ(r.code, hy3::kFailed);
    EXPECT_EQ(r.err, "hy3: " + path("16tp.csv") +
                         ": the file is UTF-16; a broadcast file is code page 932 (Shift_JIS) or UTF-8\n");
}

// First a source that must convert, then sources that must be refused without touching the
// existing output.
TEST_F(Hy3Test, TpBuildWritesCodePage932LinesOrNothing) {
    // Mixes LF and CR LF, has a blank line and ends without a line end. The result must use CR LF
    // throughout, the last line included.
    const std::string source =
        "\xEF\xBB\xBF\"毎度ご乗車ありがとうございます。\",0,2\n次は、東雲《しののめ》通り,1,1\r\n\n\"\"\"終点\"\"\",0,"
        "0";
    testsupport::writeFile(path("src.csv"), source);
    ToolRun r = hy3Run({"tp-build", path("src.csv"), path("12tp.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The lines as written, in code page 932 with CR LF, blank line and all.
    EXPECT_EQ(
        testsupport::readFile(path("12tp.csv")),
        platform::cp932::encode("\"毎度ご乗車ありがとうございます。\",0,2\r\n次は、東雲《しののめ》通り,1,1\r\n\r\n"
                                "\"\"\"終点\"\"\",0,0\r\n"));
    // Reading the result back gives three entries from four lines, since the blank one is skipped,
    // and the text """終点""" becomes 終点 within single quotation marks.
    media::BroadcastData read = media::readBroadcastFile(path("12tp.csv"));
    EXPECT_EQ(read.entries, (std::vector<media::AnnouncementEntry>{{"毎度ご乗車ありがとうございます。", 0, 2},
                                                                   {"次は、東雲《しののめ》通り", 1, 1},
                                                                   {"\"終点\"", 0, 0}}));
    testsupport::writeFile(path("plain"), "");
    EXPECT_EQ(fs::status(path("12tp.csv")).permissions(), fs::status(path("plain")).permissions());
    // A Shift_JIS source gives the same file.
    testsupport::writeFile(path("sjis.csv"), testsupport::readFile(path("12tp.csv")));
    // Here the output of the first build is the source, so converting a file that is already in
    // the final form must change nothing.
    ASSERT_EQ(hy3Run({"tp-build", path("sjis.csv"), path("again.csv")}).code, 0);
    EXPECT_EQ(testsupport::readFile(path("again.csv")), testsupport::readFile(path("12tp.csv")));
    // The listing at the end of each case below expects exactly src.csv and 12tp.csv, so the other
    // files have to go first.
    fs::remove(path("sjis.csv"));
    fs::remove(path("again.csv"));
    fs::remove(path("plain"));

    struct Case {
        std::string csv;
        std::vector<std::string> errors;  // whole lines after "hy3: src.csv: "
    } cases[] = {
        {"a,1,1\nb,0,0,\nc,1\n",
         {"line 2: 4 fields where a line holds three, so the program reads no line of the file (enclose a text "
          "holding a comma in double quotes)",
          "line 3: no sound flag; it reads as 0"}},
        {"東京〜大阪,1,1\n𠮷野家前,0,x\n",
         {"line 1: the text holds \"〜\" (U+301C), which code page 932 reads back as \"～\" (U+FF5E); write that "
          "instead",
          "line 2: the sound flag \"x\" is not a whole number; it reads as 0",
          "line 2: the text holds \"𠮷\" (U+20BB7), which code page 932 cannot hold"}},
        {"a,1,1\x1A\n", {"line 1: a Ctrl-Z, which would end the file there"}},
        {"\n  \n", {"no entries"}},
    };
    testsupport::writeFile(path("12tp.csv"), "previous content");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        testsupport::writeFile(path("src.csv"), c.csv);
        r = hy3Run({"tp-build", path("src.csv"), path("12tp.csv")});
        EXPECT_EQ(r.code, hy3::kFailed);
        std::string expected;
        // One complete error line is expected for each problem, each starting with the source
        // path, and the comparison is exact.
        for (const auto& e : c.errors) expected += "hy3: " + path("src.csv") + ": " + e + "\n";
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(testsupport::readFile(path("12tp.csv")), "previous content");
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"src.csv", "12tp.csv"}));
    }
    // No folder to write into.
    testsupport::writeFile(path("src.csv"), "a,1,1\n");
    r = hy3Run({"tp-build", path("src.csv"), path("sub/12tp.csv")});
    EXPECT_EQ(r.code, hy3::kFailed);
    // The source is valid here, so the message must name the output path.
    EXPECT_EQ(r.err.rfind("hy3: " + path("sub/12tp.csv") + ": ", 0), 0u) << r.err;
}

TEST_F(Hy3Test, DumpOfABadFilePrintsTheProgramsMessage) {
    std::string oneRecord;
    {
        // A valid file made by the tool itself supplies the bytes that the cases below damage, so
        // the test need not spell out the record layout.
        testsupport::writeFile(path("in.csv"), "1,a,1\n");
        ASSERT_EQ(hy3Run({"build", path("in.csv"), path("one.hy3")}).code, 0);
        oneRecord = testsupport::readFile(path("one.hy3"));
    }
    // The file starts with the record count in two bytes, low byte first. 2E 01 is 0x012E = 302,
    // one more than the 301 allowed, and 00 80 is 0x8000 = 32768, one more than a signed 16-bit
    // number holds. The cut file keeps its count but lacks the last byte of its record.
    struct Case {
        const char* file;
        std::string bytes;  // nothing written when empty and the file is "missing.hy3"
        std::string message;
    } cases[] = {
        {"missing.hy3", "", "指定した系統のデータがありません..."},
        {"zero.hy3", std::string("\0\0", 2), "指定した系統はデータの数が0(未登録)の可能性があります..."},
        {"cut.hy3", oneRecord.substr(0, oneRecord.size() - 1), platform::errorDescription(62)},
        {"long.hy3", std::string("\x2E\x01", 2) + oneRecord.substr(2), platform::errorDescription(9)},  // 302
        {"overflow.hy3", std::string("\x00\x80", 2) + oneRecord.substr(2), platform::errorDescription(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The first case must find no file at all; an empty one would be a different situation.
        if (std::string(c.file) != "missing.hy3") testsupport::writeFile(path(c.file), c.bytes);
        ToolRun r = hy3Run({"dump", path(c.file)});
        EXPECT_EQ(r.code, hy3::kFailed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "hy3: " + path(c.file) + ": " + c.message + "\n");
    }
    // Dumping a path that does not exist must not leave an empty file there.
    EXPECT_FALSE(fs::exists(path("missing.hy3")));

    // A single record is a valid file even though no start section can load it.
    ToolRun one = hy3Run({"dump", path("one.hy3")});
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.out.rfind("1,a,1,0,", 0), 0u);
}

// Asking for help succeeds and prints to standard output. A wrong call prints the usage to the
// error stream, leaves standard output empty and returns kUsage.
TEST_F(Hy3Test, UsageAndUnknownCommands) {
    ToolRun help = hy3Run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("hy3 dump FILE.hy3"), std::string::npos);
    EXPECT_NE(help.out.find("hy3 build IN.csv OUT.hy3"), std::string::npos);
    EXPECT_NE(help.out.find("hy3 tp-check FILEtp.csv"), std::string::npos);
    EXPECT_NE(help.out.find("hy3 tp-build IN.csv OUTtp.csv"), std::string::npos);
    // No command at all, commands with too few arguments, and a command that does not exist.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"dump"}, {"build", "a.csv"}, {"list", "x"}, {"tp-check"}, {"tp-build", "a.csv"}}) {
        ToolRun r = hy3Run(args);
        EXPECT_EQ(r.code, hy3::kUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
}

// The other tests call the tool as a function; this one also covers the process around it: its
// arguments, its two streams and its exit code.
TEST_F(Hy3Test, TheExecutableRunsTheCommands) {
    const QString exe = QString::fromStdString(platform::paths::executableDir() + "/hy3");
    // Runs the program to its end, waiting at most ten seconds, and returns the same structure as
    // hy3Run. A crash is reported as -1, which no check here expects, so it cannot pass for a
    // normal exit code.
    auto exec = [&](const QStringList& args) {
        QProcess p;
        p.start(exe, args);
        EXPECT_TRUE(p.waitForFinished(10000));
        return ToolRun{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                       p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
    };
    testsupport::writeFile(path("in.csv"), "1,駅前,1,170\n2,\"本町,一丁目\",2,180\n");
    ToolRun built = exec({"build", QString::fromStdString(path("in.csv")), QString::fromStdString(path("9.hy3"))});
    ASSERT_EQ(built.code, 0) << built.err;
    ToolRun dumped = exec({"dump", QString::fromStdString(path("9.hy3"))});
    EXPECT_EQ(dumped.code, 0);
    // The contents of a dump are checked elsewhere; here the process only has to print the same
    // bytes as the call inside the test.
    EXPECT_EQ(dumped.out, hy3Run({"dump", path("9.hy3")}).out);
    // 10.hy3 was never written, so this is the missing-file case with its message and exit code
    // seen from outside.
    ToolRun bad = exec({"dump", QString::fromStdString(path("10.hy3"))});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, "hy3: " + path("10.hy3") + ": 指定した系統のデータがありません...\n");
    EXPECT_EQ(exec({"--help"}).code, 0);

    testsupport::writeFile(path("src.csv"), "\"次は、本町です\",1,1\n");
    ToolRun tp = exec({"tp-build", QString::fromStdString(path("src.csv")), QString::fromStdString(path("9tp.csv"))});
    ASSERT_EQ(tp.code, 0) << tp.err;
    ToolRun checked = exec({"tp-check", QString::fromStdString(path("9tp.csv"))});
    EXPECT_EQ(checked.code, 0) << checked.err;
    // The check has to run on the file the executable has just built, so tp-build must have
    // succeeded first.
    EXPECT_EQ(checked.out, hy3Run({"tp-check", path("9tp.csv")}).out);
}
