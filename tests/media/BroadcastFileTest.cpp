#include "media/BroadcastFile.h"

#include "platform/Cp932.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace media;

namespace {
BroadcastData parseUtf8(const std::string& text) {
    return parseBroadcastData(platform::cp932::encode(text));
}
}  // namespace

TEST(BroadcastFile, ReadsEntriesFromCodePage932Lines) {
    struct Case {
        const char* text;
        std::vector<AnnouncementEntry> entries;
    };
    const Case cases[] = {
        {"次は、市役所前です。,1,2\r\n終点です,0,3\r\n",
         {{"次は、市役所前です。", 1, 2}, {"終点です", 0, 3}}},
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
        {"a,x,1.5\r\nb,0x1, \r\nc,+1,-2\r\nd,40000,1e2\r\n",
         {{"a", 0, 0}, {"b", 0, 0}, {"c", 1, -2}, {"d", 0, 0}}},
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

TEST(BroadcastFile, UndecodableBytesDoNotStopTheReading) {
    // A lead byte cut off by the comma, and a byte code page 932 lacks.
    BroadcastData d = parseBroadcastData("\x82,1,1\r\n\xA0x,0,2\r\n");
    ASSERT_EQ(d.status, BroadcastStatus::Loaded);
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[0].LinkFlag, 1);
    EXPECT_EQ(d.entries[1].SoundFlag, 2);
}

TEST(BroadcastFile, FileIsFoundByFolderAndRoute) {
    std::string dir = testsupport::makeTempDir();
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

TEST(BroadcastFile, FilesThatCannotBeOpenedAreReportedSo) {
    std::string dir = testsupport::makeTempDir();
    EXPECT_EQ(readBroadcastFile(dir + "/99tp.csv").status, BroadcastStatus::CannotOpen);
    ::mkdir((dir + "/5tp.csv").c_str(), 0700);
    EXPECT_EQ(readBroadcastFile(dir + "/5tp.csv").status, BroadcastStatus::CannotOpen);
    EXPECT_EQ(readBroadcastFile("").status, BroadcastStatus::CannotOpen);
}
