/*
 * Checks how a CSV list of names and their kana readings is parsed from text, read from disk and
 * edited in place. A failure comes back as an error text, which the tests compare in whole or in
 * part because it names the file and line at fault. The editing test takes one file through many
 * steps, each starting from what the last one left on disk, so their order matters.
 */
#include "platform/NameReadings.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::reading;

namespace {

TEST(NameReadings, FileIsReadWithCommentsBlanksAndOptionalEnglish) {
    // The text opens with a UTF-8 byte order mark, which must not hide the # after it. Blanks
    // around 忍路 and its reading are trimmed.
    const auto r = parseNameReadings(
        "\xEF\xBB\xBF# name,reading[,English]\r\n\r\n 忍路 , おしょろ "
        "\r\n錦町,ニシキチョウ,Nishikicho\r\n",
        "y.csv");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.byName.size(), 2u);
    EXPECT_EQ(r.find("忍路")->reading, "おしょろ");
    EXPECT_EQ(r.find("忍路")->english, "");
    EXPECT_EQ(r.find("錦町")->english, "Nishikicho");
    EXPECT_EQ(r.find("錦"), nullptr);
}

TEST(NameReadings, ABadLineRefusesTheWholeFileNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"忍路,おしょろ\n錦町\n", "y.csv, line 2: expected name,reading or name,reading,English"},
        {"忍路,おしょろ\n錦町,にしき,Nishiki,cho\n", "y.csv, line 2: expected"},
        {"忍路,oshoro\n", "y.csv, line 1: not kana: oshoro"},
        {"忍路,御所路\n", "y.csv, line 1: not kana"},
        {",おしょろ\n", "y.csv, line 1: no name"},
        {"忍路,\n", "y.csv, line 1: no reading"},
        {"忍路《おしょろ》,おしょろ\n", "y.csv, line 1: a blank or a ruby mark"},
        {"忍路,おしょろ\n#\n忍路,おしょろ\n", "y.csv, line 3: 忍路 is given twice"},
        {"忍路,\"おしょろ\n", "y.csv, line 1: broken quotes"},
        {"忍\xFF路,おしょろ\n", "y.csv, line 1: not UTF-8"},
    };
    for (const auto& c : cases) {
        const auto r = parseNameReadings(c.text, "y.csv");
        // rfind from position 0 can match only at the start, so a case may give just the beginning
        // of its message.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.text << " gave " << r.error;
        EXPECT_TRUE(r.byName.empty()) << c.text;
    }
}

TEST(NameReadings, FilesAreBoundedAndAMissingOneIsEmpty) {
    const std::string dir = testsupport::makeTempDir();
    EXPECT_TRUE(readNameReadings(dir + "/none.csv").ok());
    // Comment lines only, so that size alone can be the reason for refusal.
    std::string big;
    while (big.size() <= kMaxNameReadingsBytes) big += "# filler line of a file that is too large\n";
    testsupport::writeFile(dir + "/big.csv", big);
    const auto r = readNameReadings(dir + "/big.csv");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("big.csv"), std::string::npos) << r.error;
    EXPECT_FALSE(readNameReadings(dir).ok());  // a folder
}

TEST(NameReadings, AddingAnEntryKeepsTheRestAndReplacesItsName) {
    const std::string dir = testsupport::makeTempDir();
    const std::string path = dir + "/sub/Zuv4.yomi.csv";
    std::string error;
    // The folder sub does not exist yet, so the first entry has to create it as well as the file
    // and its heading.
    ASSERT_TRUE(addNameReading(path, "忍路", {"おしょろ", ""}, error)) << error;
    testsupport::writeFile(path, testsupport::readFile(path) + "# mine\n錦町,にしきちょう\n");
    ASSERT_TRUE(addNameReading(path, "忍路", {"オショロ", "Oshoro"}, error)) << error;
    ASSERT_TRUE(addNameReading(path, "旭町", {"あさひちょう", ""}, error)) << error;
    // 忍路 is replaced where it stood, above the added comment, while the new 旭町 goes to the end.
    EXPECT_EQ(testsupport::readFile(path),
              "# name,reading[,English]\n忍路,オショロ,Oshoro\n# "
              "mine\n錦町,にしきちょう\n旭町,あさひちょう\n");
    // An entry the file could not hold, or a damaged file, changes nothing.
    const std::string before = testsupport::readFile(path);
    EXPECT_FALSE(addNameReading(path, "旭町", {"asahi", ""}, error));
    EXPECT_NE(error.find("not kana"), std::string::npos) << error;
    testsupport::writeFile(path, before + "壊れた行\n");
    EXPECT_FALSE(addNameReading(path, "月寒", {"つきさむ", ""}, error));
    EXPECT_EQ(error, "Zuv4.yomi.csv, line 6: expected name,reading or name,reading,English");
    EXPECT_EQ(testsupport::readFile(path), before + "壊れた行\n");

    // Lines ended by lone CRs, as the reader counts them, and CR LF kept.
    testsupport::writeFile(path, "\r\r錦町,う\r月寒,つきさむ");
    ASSERT_TRUE(addNameReading(path, "錦町", {"にしきちょう", ""}, error)) << error;
    EXPECT_EQ(testsupport::readFile(path), "\n\n錦町,にしきちょう\n月寒,つきさむ\n");
    testsupport::writeFile(path, "錦町,う\r\n");
    ASSERT_TRUE(addNameReading(path, "月寒", {"つきさむ", ""}, error)) << error;
    EXPECT_EQ(testsupport::readFile(path), "錦町,う\r\n月寒,つきさむ\r\n");

    // A full file takes no more entries: it would no longer be read.
    std::string full;
    // The number makes each name different, so the file is filled exactly to the limit with no
    // duplicate to refuse.
    for (std::size_t k = 0; k < kMaxNameReadingsEntries; ++k) full += "名" + std::to_string(k) + ",な\n";
    testsupport::writeFile(path, full);
    ASSERT_TRUE(readNameReadings(path).ok());
    EXPECT_FALSE(addNameReading(path, "月寒", {"つきさむ", ""}, error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
    EXPECT_TRUE(addNameReading(path, "名7", {"なな", ""}, error)) << error;  // replacing one still can
}

}  // namespace
