#include "media/BroadcastFile.h"

#include "platform/Cp932.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

using namespace media;
using platform::text::Encoding;
namespace fs = std::filesystem;

namespace {
BroadcastData parseUtf8(const std::string& text) { return parseBroadcastData(platform::cp932::encode(text)); }

std::string utf16le(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string utf16be(const std::u16string& text) {
    std::string bytes = utf16le(text);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// A folder of the test's own that is gone afterwards.
class BroadcastFolder : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir = testsupport::makeTempDir();
};
}  // namespace

TEST(BroadcastFile, ReadsEntriesFromCodePage932Lines) {
    struct Case {
        const char* text;
        std::vector<AnnouncementEntry> entries;
    };
    const Case cases[] = {
        {"次は、市役所前です。,1,2\r\n終点です,0,3\r\n", {{"次は、市役所前です。", 1, 2}, {"終点です", 0, 3}}},
        // LF alone, and a last line without its end.
        {"a,1,0\nb,0,1", {{"a", 1, 0}, {"b", 0, 1}}},
        // Quotes hold commas; "" is a quote; blanks outside quotes are dropped.
        {"\"次は、市役所前,です\",1,2\r\n", {{"次は、市役所前,です", 1, 2}}},
        {"\"彼は\"\"次\"\"と\" , 0 , 1\r\n", {{"彼は\"次\"と", 0, 1}}},
        {"  次は  ,1,1\r\n", {{"次は", 1, 1}}},
        {"\" 空白 \",0,0\r\n", {{" 空白 ", 0, 0}}},
        // After the closing quote, the rest of the field is ignored.
        {"\"abc\"def,1,1\r\n", {{"abc", 1, 1}}},
        // An unclosed quote runs to the end of the line.
        {"\"abc,1,1\r\n", {{"abc,1,1", 0, 0}}},
        // Fewer than three fields: missing flags are 0.
        {"一\r\n二,1\r\n,,\r\n", {{"一", 0, 0}, {"二", 1, 0}, {"", 0, 0}}},
        // Flags that are no 16-bit decimal numbers read as 0.
        {"a,x,1.5\r\nb,0x1, \r\nc,+1,-2\r\nd,40000,1e2\r\n", {{"a", 0, 0}, {"b", 0, 0}, {"c", 1, -2}, {"d", 0, 0}}},
        {"e,32767,-32768\r\nf,32768,-32769\r\n", {{"e", 32767, -32768}, {"f", 0, 0}}},
        // Blank lines are no entries.
        {"\r\na,1,1\r\n   \r\n\r\nb,0,0\r\n\r\n", {{"a", 1, 1}, {"b", 0, 0}}},
        // Ctrl-Z ends the file.
        {"a,1,1\r\n\x1A garbage,,,,\r\n", {{"a", 1, 1}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        BroadcastData d = parseUtf8(c.text);
        EXPECT_EQ(d.status, BroadcastStatus::Loaded) << c.text;
        EXPECT_EQ(d.entries, c.entries) << c.text;
    }
}

TEST(BroadcastFile, LineWithMoreThanThreeFieldsFailsTheWholeFile) {
    for (const char* text : {"a,0,0\r\n\r\nb,1,2,3\r\nc,0,0\r\n",
                             "a,0,0\r\n\r\n次は、市役所前,です,1,2\r\n",  // an unquoted comma
                             "a,0,0\r\n\r\nb,1,2,\r\n"}) {                // a trailing comma
        BroadcastData d = parseUtf8(text);
        EXPECT_EQ(d.status, BroadcastStatus::TooManyFields) << text;
        EXPECT_EQ(d.line, 3) << "blank lines are counted for the line number";
        EXPECT_TRUE(d.entries.empty());
    }
}

TEST(BroadcastFile, LinesOfALargeFileKeepTheirNumbers) {
    // Far more than one block of the reader: every line is an entry, and the
    // faulty line after them is named by its own number.
    std::string text;
    const int lines = 12000;
    for (int i = 1; i <= lines; ++i) text += "次は" + std::to_string(i) + ",0," + std::to_string(i % 4) + "\r\n";
    BroadcastData d = parseUtf8(text);
    ASSERT_EQ(d.status, BroadcastStatus::Loaded);
    ASSERT_EQ(d.entries.size(), static_cast<std::size_t>(lines));
    for (int i : {1, 3000, 3001, lines}) {
        EXPECT_EQ(d.entries[static_cast<std::size_t>(i - 1)],
                  (AnnouncementEntry{"次は" + std::to_string(i), 0, static_cast<std::int16_t>(i % 4)}));
    }

    BroadcastData bad = parseUtf8(text + "x,1,2,3\r\n");
    EXPECT_EQ(bad.status, BroadcastStatus::TooManyFields);
    EXPECT_EQ(bad.line, lines + 1);
    EXPECT_EQ(checkBroadcastData(platform::cp932::encode(text + "x,1,2,3\r\n")).tooManyFieldsLine, lines + 1);
}

TEST(BroadcastFile, UndecodableBytesDoNotStopTheReading) {
    // A lead byte cut off by the comma, and a byte code page 932 lacks.
    BroadcastData d = parseBroadcastData("\x82,1,1\r\n\xA0x,0,2\r\n");
    ASSERT_EQ(d.status, BroadcastStatus::Loaded);
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[0].LinkFlag, 1);
    EXPECT_EQ(d.entries[1].SoundFlag, 2);
}

TEST_F(BroadcastFolder, FileIsFoundByFolderAndRoute) {
    testsupport::writeFile(dir + "/12tp.csv", "a,1,1\r\n");
    EXPECT_EQ(locateBroadcastFile(dir, "12"), dir + "/12tp.csv");
    EXPECT_EQ(locateBroadcastFile(dir + "/", "12"), dir + "/12tp.csv");
    // An empty folder is the current one.
    EXPECT_EQ(locateBroadcastFile("", "12"), "12tp.csv");
    // Named on Windows in another letter case.
    testsupport::writeFile(dir + "/7Tp.CSV", "b\r\n");
    EXPECT_EQ(locateBroadcastFile(dir, "7"), dir + "/7Tp.CSV");
    EXPECT_EQ(readBroadcastFile(locateBroadcastFile(dir, "7")).entries.size(), 1u);
}

TEST_F(BroadcastFolder, FilesThatCannotBeOpenedAreReportedSo) {
    EXPECT_EQ(readBroadcastFile(dir + "/99tp.csv").status, BroadcastStatus::CannotOpen);
    ::mkdir((dir + "/5tp.csv").c_str(), 0700);
    EXPECT_EQ(readBroadcastFile(dir + "/5tp.csv").status, BroadcastStatus::CannotOpen);
    EXPECT_EQ(readBroadcastFile("").status, BroadcastStatus::CannotOpen);
}

TEST_F(BroadcastFolder, Utf8AndCodePage932FilesReadAlike) {
    const std::string text = "\"次は、市役所前です。\",1,2\r\n終点ｼｭｳﾃﾝです,0,3\r\n";
    const std::vector<AnnouncementEntry> entries = {{"次は、市役所前です。", 1, 2}, {"終点ｼｭｳﾃﾝです", 0, 3}};
    struct Case {
        const char* what;
        std::string bytes;
        Encoding encoding;
    } cases[] = {
        {"code page 932", platform::cp932::encode(text), Encoding::Cp932},
        {"UTF-8", text, Encoding::Utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text, Encoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(path("12tp.csv"), c.bytes);
        BroadcastData d = readBroadcastFile(path("12tp.csv"));
        EXPECT_EQ(d.status, BroadcastStatus::Loaded);
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(d.entries, entries);
    }

    // Plain ASCII is code page 932 as before; a UTF-8 file may hold what code
    // page 932 cannot; a byte-order mark makes the file UTF-8 even with a
    // bad byte, which becomes a replacement mark.
    EXPECT_EQ(parseBroadcastData("abc,1,1\r\n").encoding, Encoding::Cp932);
    EXPECT_EQ(parseBroadcastData("𠮷野家前,1,1\r\n").entries.at(0).Text, "𠮷野家前");
    BroadcastData bad = parseBroadcastData("\xEF\xBB\xBF次\xFF,1,1\r\n");
    EXPECT_EQ(bad.encoding, Encoding::Utf8);
    EXPECT_EQ(bad.entries.at(0).Text, "次\xEF\xBF\xBD");
    // One bad byte anywhere makes it code page 932: UTF-8 is decided on the
    // whole file, never line by line.
    BroadcastData mixed = parseBroadcastData("次は,1,1\r\n" + platform::cp932::encode("本町") + ",0,0\r\n");
    EXPECT_EQ(mixed.encoding, Encoding::Cp932);
    EXPECT_EQ(mixed.entries.at(1).Text, "本町");
}

TEST(BroadcastFile, Utf16FilesAreRefused) {
    const std::u16string text = u"次は、本町です,1,1\r\nabc,0,0\r\n";
    for (const std::string& bytes :
         {utf16le(u"\uFEFF" + text), utf16be(u"\uFEFF" + text), utf16le(text), utf16be(text)}) {
        BroadcastData d = parseBroadcastData(bytes);
        EXPECT_EQ(d.status, BroadcastStatus::Utf16);
        EXPECT_EQ(d.encoding, Encoding::Utf16);
        EXPECT_TRUE(d.entries.empty());
    }
    // A NUL that is no half of a UTF-16 line feed is only a strange byte.
    EXPECT_EQ(parseBroadcastData(std::string("a\0b,1,1\r\nc,0,0\r\n", 14)).status, BroadcastStatus::Loaded);
}

TEST_F(BroadcastFolder, OnlyRegularFilesWithinTheLimitAreRead) {
    // Sparse files: their size is what counts, not the room they take.
    auto sparse = [&](const std::string& name, std::uintmax_t size) {
        testsupport::writeFile(path(name), "a,1,1\r\n");
        fs::resize_file(path(name), size);
        return path(name);
    };
    const std::string atLimit = sparse("1tp.csv", kMaxBroadcastFileBytes);
    BroadcastData full = readBroadcastFile(atLimit);
    EXPECT_EQ(full.status, BroadcastStatus::Loaded);
    ASSERT_EQ(full.entries.size(), 2u);  // the line, then the NULs up to the size
    EXPECT_EQ(full.entries[1].Text.size(), kMaxBroadcastFileBytes - 7);

    ASSERT_EQ(::mkfifo(path("3tp.csv").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", path("4tp.csv"));
    for (const std::string& refused : {sparse("2tp.csv", kMaxBroadcastFileBytes + 1),
                                       sparse("5tp.csv", std::uintmax_t(3) << 30), path("3tp.csv"), path("4tp.csv")}) {
        SCOPED_TRACE(refused);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(readBroadcastFile(refused).status, BroadcastStatus::CannotOpen);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST(BroadcastFile, CheckNamesWhatEachLineReadsAs) {
    struct Case {
        std::string line;
        AnnouncementEntry entry;
        std::vector<std::string> problems;  // a part of each problem, in order
    } cases[] = {
        {"\"次は、本町です\",1,3", {"次は、本町です", 1, 3}, {}},
        {"  次は ,0,0", {"次は", 0, 0}, {}},
        {",,", {"", 0, 0}, {"link flag is empty", "sound flag is empty"}},
        {"次は", {"次は", 0, 0}, {"no link flag and no sound flag"}},
        {"次は,1", {"次は", 1, 0}, {"no sound flag"}},
        {"a,x,1.5", {"a", 0, 0}, {"link flag \"x\" is not a whole number", "sound flag \"1.5\" is not a whole number"}},
        {"a,40000,99999999999",
         {"a", 0, 0},
         {"link flag \"40000\" does not fit in 16 bits", "\"99999999999\" does not fit"}},
        {"a,2,-1", {"a", 2, -1}, {"link flag 2 is neither 0 nor 1", "sound flag -1 is not 0 to 3"}},
        {"a,+1,4", {"a", 1, 4}, {"sound flag 4 is not 0 to 3"}},
        {"\"abc,1,1", {"abc,1,1", 0, 0}, {"quote that opens field 1 is not closed", "no link flag"}},
        {"\"abc\"def,1,1", {"abc", 1, 1}, {"\"def\" after the closing double quote of field 1 is ignored"}},
        {"次は、市役所前,です,1,2", {}, {"4 fields where a line holds three, so the program reads no line"}},
    };
    std::string file;
    for (const auto& c : cases) file += platform::cp932::encode(c.line) + "\r\n\r\n";
    BroadcastCheck check = checkBroadcastData(file);
    EXPECT_EQ(check.encoding, Encoding::Cp932);
    ASSERT_EQ(check.lines.size(), std::size(cases));
    EXPECT_EQ(check.tooManyFieldsLine, 2 * static_cast<int>(std::size(cases)) - 1);
    EXPECT_FALSE(check.readable());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const BroadcastLine& l = check.lines[i];
        SCOPED_TRACE(c.line);
        EXPECT_EQ(l.line, 2 * static_cast<int>(i) + 1) << "blank lines count";
        EXPECT_EQ(l.entry, c.entry);
        ASSERT_EQ(l.problems.size(), c.problems.size()) << testing::PrintToString(l.problems);
        for (std::size_t k = 0; k < c.problems.size(); ++k)
            EXPECT_NE(l.problems[k].find(c.problems[k]), std::string::npos) << l.problems[k];
    }

    // What the check reads is what the program reads.
    file.resize(file.rfind(platform::cp932::encode(cases[std::size(cases) - 1].line)));
    check = checkBroadcastData(file);
    BroadcastData data = parseBroadcastData(file);
    ASSERT_TRUE(check.readable());
    ASSERT_EQ(data.entries.size(), check.lines.size());
    for (std::size_t i = 0; i < data.entries.size(); ++i) EXPECT_EQ(data.entries[i], check.lines[i].entry);

    // Bytes the encoding lacks are named; a Ctrl-Z is noted with its line.
    check = checkBroadcastData("a,0,0\r\n\x82\xA0\xFF,1,1\r\nb,0,0\x1A,,,,\r\n");
    ASSERT_EQ(check.lines.size(), 3u);
    EXPECT_EQ(check.lines[1].problems,
              std::vector<std::string>{"byte 0xFF is neither UTF-8 nor code page 932; it reads as \"\xEF\xBF\xBD\""});
    EXPECT_EQ(check.endOfFileLine, 3);
    EXPECT_TRUE(checkBroadcastData(utf16le(u"\uFEFFa,1,1\r\n")).lines.empty());
}
