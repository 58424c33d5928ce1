/*
 * Tests the English stop names and the English tape texts of a route, from parsing through writing
 * to the choice of a name. The parsers take the text together with a file name, which they put in
 * front of their error messages. Names are keyed by the stop number written on the line, whereas
 * tape texts belong to an entry by their line position, so blank lines mean different things in
 * the two formats. A fault anywhere leaves the result empty, with the error set. The tests that
 * touch the disk share a fixture and write a file first, then read it back through the matching
 * reader.
 */
#include "media/EnglishNames.h"

#include "platform/JapaneseReading.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace media;
namespace fs = std::filesystem;

namespace {

// Gives each test a new folder of its own. Removing it in TearDown also works after a failed
// ASSERT, which leaves the test body early.
class EnglishFiles : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::makeTempDir(); }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

}  // namespace

// The first comma alone splits number from name, so "City Hall, East Gate" needs no quotes. Blanks
// around both parts are dropped, and the last line may lack its line end.
TEST(EnglishNamesFile, ReadsNumberedNamesSkippingCommentsAndBlanks) {
    EnglishNames n = parseEnglishNames(
        "\xEF\xBB\xBF# English names of route 12\r\n"
        "1,Chuo-eki-mae\r\n"
        "\r\n"
        "  3 ,  City Hall, East Gate  \r\n"
        "301,Terminal",
        "12en.csv");
    ASSERT_TRUE(n.ok()) << n.error;
    EXPECT_EQ(n.byStop,
              (std::map<int, std::string>{{1, "Chuo-eki-mae"}, {3, "City Hall, East Gate"}, {301, "Terminal"}}));
}

TEST(EnglishNamesFile, NamesUpToEveryLimitAreRead) {
    // Characters at the ends of each UTF-8 length (up to the last character
    // there is) and the longest name.
    for (const std::string& name :
         {std::string("~"), std::string("\xC2\x80"), std::string("\xDF\xBF"), std::string("\xE0\xA0\x80"),
          std::string("\xEF\xBF\xBF"), std::string("\xF0\x90\x80\x80"), std::string("\xF4\x8F\xBF\xBF"),
          std::string(kMaxEnglishTextBytes, 'a')}) {
        // The longest name is replaced by a label, so that a failure does not print a thousand
        // letters.
        SCOPED_TRACE(name.size() > 10 ? "the longest name" : name);
        EnglishNames n = parseEnglishNames("1," + name + "\n", "12en.csv");
        ASSERT_TRUE(n.ok()) << n.error;
        EXPECT_EQ(n.byStop.at(1), name);
    }
}

TEST(EnglishNamesFile, MalformedLinesAreRefusedNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"1,Honmachi\nHonmachi 3-chome\n", "12en.csv, line 2: no comma between the stop number and the name"},
        {"x,Honmachi\n", "12en.csv, line 1: the stop number \"x\" is not a whole number"},
        {",Honmachi\n", "12en.csv, line 1: the stop number \"\" is not a whole number"},
        {"0,Honmachi\n", "12en.csv, line 1: stop number 0 is outside 1..301"},
        {"302,Honmachi\n", "12en.csv, line 1: stop number 302 is outside 1..301"},
        {"# a\n\n4,  \n", "12en.csv, line 3: no name for stop 4"},
        {"1,A\n2,B\n1,C\n", "12en.csv, line 3: stop 1 has a name already"},
        {"1,Caf\xE9\n", "12en.csv, line 1: the name has not UTF-8"},
        {"1,\xF7\xBB\xB0\xB1p\n", "12en.csv, line 1: the name has not UTF-8"},  // beyond U+10FFFF
        {"1,\xC0\xAF\n", "12en.csv, line 1: the name has not UTF-8"},           // overlong
        {"1,\xED\xA0\x80\n", "12en.csv, line 1: the name has not UTF-8"},       // a surrogate
        {"1,\xE0\x9F\xBF\n", "12en.csv, line 1: the name has not UTF-8"},       // U+07FF in three bytes
        {"1,\xF0\x8F\xBF\xBF\n", "12en.csv, line 1: the name has not UTF-8"},   // U+FFFF in four
        {"1,Bell\x07\n", "12en.csv, line 1: the name has a control character"},
        {"1,\xEF\xBB\xBFHonmachi\n", "12en.csv, line 1: the name has a byte order mark"},
    };
    for (const auto& c : cases) {
        EnglishNames n = parseEnglishNames(c.text, "12en.csv");
        EXPECT_EQ(n.error, c.error) << c.text;
        // Good lines before the faulty one are dropped too. With stop 1 named twice, neither A nor
        // B is kept.
        EXPECT_TRUE(n.byStop.empty()) << c.text;
    }
    // One byte above the limit; the longest name that is still read is covered by the test above.
    EXPECT_EQ(parseEnglishNames("1," + std::string(kMaxEnglishTextBytes + 1, 'a'), "f").error,
              "f, line 1: the name has longer than 1000 bytes");
}

TEST_F(EnglishFiles, NamesAreWrittenWholeAndReadBack) {
    const std::string path = englishNamesPath(dir, "12");
    EXPECT_EQ(path, dir + "/12en.csv");
    // The map sorts by number, so stop 10 is written after stop 2 and not between 1 and 2 as text
    // order would have it.
    const std::map<int, std::string> names = {{1, "Honmachi 3-chome"}, {2, "Shiyakusho-mae"}, {10, "City Hall, East"}};
    std::string error;
    ASSERT_TRUE(writeEnglishNames(path, names, error)) << error;
    EXPECT_EQ(testsupport::readFile(path), "1,Honmachi 3-chome\n2,Shiyakusho-mae\n10,City Hall, East\n");
    EnglishNames back = readEnglishNames(path);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.byStop, names);

    // A name the format cannot hold leaves the old file as it was.
    EXPECT_FALSE(writeEnglishNames(path, {{1, "Two\nlines"}}, error));
    // A line break inside a name would turn its second half into a line of its own when read back,
    // so the writer refuses it.
    EXPECT_EQ(error, "stop 1: a line break");
    EXPECT_FALSE(writeEnglishNames(path, {{400, "Far"}}, error));
    // Stop 400 lies outside 1..301, and a name of blanks would be trimmed to nothing. The reader
    // refuses both, so the writer must not produce them.
    EXPECT_FALSE(writeEnglishNames(path, {{5, " "}}, error));
    EXPECT_EQ(readEnglishNames(path).byStop, names);
    // A folder that is not there.
    EXPECT_FALSE(writeEnglishNames(dir + "/none/12en.csv", names, error));
    EXPECT_FALSE(error.empty());
    std::vector<std::string> left;
    // Lists the folder after one good write and several refused ones; a leftover from any of them
    // would show here beside the names file.
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"12en.csv"}) << "no temporary file left";
}

TEST_F(EnglishFiles, OnlyASmallRegularFileIsRead) {
    // No file: no names and no error.
    EnglishNames none = readEnglishNames(dir + "/7en.csv");
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.byStop.empty());

    // Something that exists under the name but is no regular file is an error, unlike a missing
    // file. The message gives the file name without its folder.
    fs::create_directory(dir + "/8en.csv");
    EXPECT_EQ(readEnglishNames(dir + "/8en.csv").error, "8en.csv: not a regular file");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A reader
    // that did not check the kind of file could hang this test.
    ASSERT_EQ(::mkfifo((dir + "/9tpen.txt").c_str(), 0600), 0);
    EXPECT_EQ(readTapeEnglish(dir + "/9tpen.txt").error, "9tpen.txt: not a regular file");

    // The first line is a valid entry and the filler is a comment line, so the size is the one
    // thing wrong: four bytes over the limit.
    testsupport::writeFile(dir + "/5en.csv", "1,A\n" + std::string(kMaxEnglishFileBytes, '#'));
    EnglishNames big = readEnglishNames(dir + "/5en.csv");
    EXPECT_EQ(big.error, "5en.csv: larger than 256 KiB");
    EXPECT_TRUE(big.byStop.empty());
}

TEST(EnglishStopName, TheFilesNameElseTheRomanisedReading) {
    auto reader = platform::reading::JapaneseReader::open();
    // Needs the dictionary installed on the machine; without it the test stops here, before the
    // reader is used.
    ASSERT_TRUE(reader) << "MeCab with the UTF-8 IPA dictionary";
    EnglishNames names = parseEnglishNames("2,City Hall\n", "12en.csv");
    // Stop 2 is in the file, so its name wins over the reading. Stops 1 and 3 are not, and their
    // names come from the Japanese text, with 三丁目 turned into 3-chome.
    EXPECT_EQ(englishStopName(names, 2, "市役所前", reader.get()), "City Hall");
    EXPECT_EQ(englishStopName(names, 1, "本町三丁目", reader.get()), "Honmachi 3-chome");
    EXPECT_EQ(englishStopName(names, 3, "中央駅前", reader.get()), "Chuo-eki-mae");
    // Without the dictionary only the file's names are known.
    EXPECT_EQ(englishStopName(names, 2, "市役所前", nullptr), "City Hall");
    // Neither source has a name, so the result is empty rather than the Japanese text.
    EXPECT_EQ(englishStopName(names, 1, "本町三丁目", nullptr), "");
}

TEST_F(EnglishFiles, TapeTextsFollowTheEntriesLineByLine) {
    const std::string path = tapeEnglishPath(dir, "12");
    EXPECT_EQ(path, dir + "/12tpen.txt");
    testsupport::writeFile(path,
                           "\xEF\xBB\xBFThank you for riding with us.\r\n"
                           "\r\n"
                           "  The next stop is Shiyakusho-mae.  \r\n");
    TapeEnglish tape = readTapeEnglish(path);
    ASSERT_TRUE(tape.ok()) << tape.error;
    EXPECT_EQ(tape.textOf(1), "Thank you for riding with us.");
    // The empty line keeps its place, so the third line still belongs to entry 3. Skipping it, as
    // the names file does, would shift each later text by one entry.
    EXPECT_EQ(tape.textOf(2), "") << "an empty line: Japanese only";
    EXPECT_EQ(tape.textOf(3), "The next stop is Shiyakusho-mae.");
    EXPECT_EQ(tape.textOf(4), "") << "beyond the file";
    // Entries count from 1, so 0 has no text either.
    EXPECT_EQ(tape.textOf(0), "");

    EXPECT_EQ(parseTapeEnglish("Fine\nBad \xFF byte\n", "12tpen.txt").error,
              "12tpen.txt, line 2: the text has not UTF-8");
    // The good first line is dropped as well, so no half-read tape is used.
    EXPECT_TRUE(parseTapeEnglish("Fine\nBad \xFF byte\n", "12tpen.txt").texts.empty());

    std::string error;
    const std::vector<std::string> texts = {"The next stop is Chuo-eki-mae.", "", "Thank you."};
    ASSERT_TRUE(writeTapeEnglish(path, texts, error)) << error;
    // The empty text in the middle is written as an empty line, which keeps "Thank you." at entry
    // 3 on reading back.
    EXPECT_EQ(testsupport::readFile(path), "The next stop is Chuo-eki-mae.\n\nThank you.\n");
    EXPECT_EQ(readTapeEnglish(path).texts, texts);
    // A lone carriage return counts as a line break too. The refused write leaves the earlier
    // texts in place.
    EXPECT_FALSE(writeTapeEnglish(path, {"one\rtwo"}, error));
    EXPECT_EQ(error, "entry 1: a line break");
    EXPECT_EQ(readTapeEnglish(path).texts, texts);
    EXPECT_TRUE(readTapeEnglish(dir + "/13tpen.txt").ok()) << "no file, no error";
}
