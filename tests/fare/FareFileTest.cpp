/*
 * Checks how fare files are read into the fare table and how rows are encoded into fare files,
 * using bytes put together by hand in farebytes so that the reader and the encoder do not merely
 * confirm each other. The loading tests start with a table that already holds another route: a
 * failed load must leave that route untouched, and a successful one must replace it completely.
 * The remaining tests work on byte strings and row vectors alone, without a folder or a section.
 * One cell formula, used both for writing and for checking, ties most of the made-up routes to
 * their expected values.
 */
#include "fare/FareFile.h"
#include "fare/FareTable.h"

#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "tests/fare/FareFileBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>

using fare::LoadFareFile;
using fare::LoadResult;
using fare::LoadStatus;
using fare::StopRow;

using namespace farebytes;

namespace {

// Record k of a made-up route: a name, ticket number k and cells that tell
// row and cell apart.
std::string routeRecord(int k, int salt = 0) {
    // Rows start 151 apart and have 150 cells, so neighbouring rows share no value: with salt 0,
    // row 1 holds 152 to 301 and row 2 starts at 303. The remainder keeps the values of long
    // routes within a signed 16-bit cell: row 302, cell 150 gives 45752, stored as 15752.
    return record(platform::cp932::encode("停留所" + std::to_string(k)), k,
                  [&](int j) { return (k * 151 + j + salt) % 30000; });
}

std::string routeFile(int count, int records, int salt = 0) {
    return file(count, records, [&](int k) { return routeRecord(k, salt); });
}

// Repeats the formula of routeRecord, so the salt must be the one the file was written with.
void expectRouteRow(const StopRow& row, int k, int salt = 0) {
    EXPECT_EQ(row.StopName, "停留所" + std::to_string(k));
    EXPECT_EQ(row.TicketNumber, k);
    for (int j = 1; j <= 150; ++j) ASSERT_EQ(row.cell(j), (k * 151 + j + salt) % 30000) << "row " << k << " cell " << j;
}

// An ASSERT in a helper leaves only the helper: the first differing row ends the comparison, but
// the calling test goes on.
void expectSameTable(const fare::FareTable& a, const fare::FareTable& b) {
    for (int r = 1; r <= fare::kRowCount; ++r) {
        ASSERT_EQ(a.row(r).StopName, b.row(r).StopName) << "row " << r;
        ASSERT_EQ(a.row(r).TicketNumber, b.row(r).TicketNumber) << "row " << r;
        ASSERT_EQ(a.row(r).Cells, b.row(r).Cells) << "row " << r;
    }
}

// Pass the record count plus one as `first` to check that nothing is left after the last record
// loaded.
void expectEmptyFrom(const fare::FareTable& t, int first) {
    for (int r = first; r <= fare::kRowCount; ++r) {
        ASSERT_TRUE(t.row(r).StopName.empty()) << r;
        ASSERT_EQ(t.row(r).TicketNumber, 0) << r;
        for (int j = 1; j <= 150; ++j) ASSERT_EQ(t.row(r).cell(j), 0) << r;
    }
}

// A fare folder and a table that holds another route of 20 stops.
class LoadFareFileTest : public ::testing::Test {
protected:
    // Salt 7 makes the old route differ from a salt 0 route in its cells, although names and
    // ticket numbers agree: row 1, cell 1 is 159 here and 152 there. Without it, rows overwritten
    // by a load that then failed could pass unnoticed. The copy must be taken after the load, as
    // it is what failures are compared with.
    void SetUp() override {
        dir = testsupport::makeTempDir() + "/";
        write("prev", routeFile(20, 20, 7));
        ASSERT_TRUE(LoadFareFile(*table, dir, "prev", 1).ok());
        *before = *table;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The path is joined as plain text, so `dir` has to end in the slash that SetUp adds.
    void write(const std::string& route, const std::string& bytes) {
        testsupport::writeFile(dir + route + ".hy3", bytes);
    }

    // The load has already run when this is entered, as its result is an argument, so the table
    // can be compared here. The error number is looked at for OtherError only; for other statuses
    // `number` is ignored.
    void expectFailure(const LoadResult& r, LoadStatus status, const std::string& message, int number = 0) {
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.message(), message);
        if (status == LoadStatus::OtherError) {
            EXPECT_EQ(r.errorNumber, number);
        }
        expectSameTable(*table, *before);
    }

    std::string dir;
    std::unique_ptr<fare::FareTable> table = std::make_unique<fare::FareTable>();
    std::unique_ptr<fare::FareTable> before = std::make_unique<fare::FareTable>();
};

}  // namespace

TEST_F(LoadFareFileTest, FailuresShowTheirTextAndLeaveTheTableAsItWas) {
    std::string two = routeRecord(1) + routeRecord(2);
    // `start` is the section asked for, which must be lower than the record count: 10 records
    // cannot be loaded from section 10. A count of 32767 with two records present expects error 9,
    // not the 62 of a short file, so the limit on the count is reported ahead of the missing
    // records.
    struct Case {
        const char* what;
        std::string bytes;
        std::int16_t start;
        LoadStatus status;
        std::string message;
        int number;
    } cases[] = {
        {"count 0", le16(0) + routeRecord(1), 1, LoadStatus::ZeroRecords, kZero, 0},
        {"empty file", "", 1, LoadStatus::ZeroRecords, kZero, 0},
        {"one byte", "\x01", 1, LoadStatus::OtherError, platform::errorDescription(62), 62},
        {"N=1, start 1", routeFile(1, 1), 1, LoadStatus::SectionBeyondData, kBeyond, 0},
        {"N=10, start 10", routeFile(10, 10), 10, LoadStatus::SectionBeyondData, kBeyond, 0},
        {"N=301, start 301", routeFile(301, 301), 301, LoadStatus::SectionBeyondData, kBeyond, 0},
        {"count -1", le16(-1) + two, 1, LoadStatus::SectionBeyondData, kBeyond, 0},
        {"count -300", le16(-300) + two, 1, LoadStatus::SectionBeyondData, kBeyond, 0},
        {"count -32768", le16(-32768) + two, 1, LoadStatus::OtherError, platform::errorDescription(6), 6},
        {"302 complete records", routeFile(302, 302), 1, LoadStatus::OtherError, platform::errorDescription(9), 9},
        {"count 32767", le16(32767) + two, 1, LoadStatus::OtherError, platform::errorDescription(9), 9},
        {"3 records promised, 2 there", le16(3) + two, 1, LoadStatus::OtherError, platform::errorDescription(62), 62},
        {"name length past the end", le16(2) + routeRecord(1) + le16(0xFFFF) + "abc", 1, LoadStatus::OtherError,
         platform::errorDescription(62), 62},
    };
    // The table is not loaded afresh between cases, so damage done by one case also shows in those
    // after it. The trace names the case that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("12", c.bytes);
        expectFailure(LoadFareFile(*table, dir, "12", c.start), c.status, c.message, c.number);
    }
}

TEST_F(LoadFareFileTest, AFileCutAnywhereIsRejectedAsEndingEarly) {
    std::string whole = routeFile(3, 3);
    std::vector<StopRow> records;
    // The uncut file has to be readable, or the failures below would prove nothing about the cut.
    ASSERT_TRUE(fare::readFareFile(whole, records).ok());
    // Starts at 2, where the count is complete; no bytes at all would be reported as zero records
    // instead. Each record takes 2 + 7 + 2 + 300 = 311 bytes, so the file has 935 and the cuts run
    // from 2 to 934, through every field.
    for (std::size_t len = 2; len < whole.size(); ++len) {
        write("12", whole.substr(0, len));
        LoadResult r = LoadFareFile(*table, dir, "12", 1);
        ASSERT_EQ(r.status, LoadStatus::OtherError) << len;
        ASSERT_EQ(r.errorNumber, 62) << len;
    }
    expectSameTable(*table, *before);
}

TEST_F(LoadFareFileTest, MissingFileIsReportedAndNeverCreated) {
    expectFailure(LoadFareFile(*table, dir, "99", 1), LoadStatus::NoFile, kNoFile);
    // After the name itself, the number of entries in the folder would also reveal a file created
    // under another name.
    EXPECT_FALSE(std::filesystem::exists(dir + "99.hy3"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // only prev.hy3
}

// A missing folder is told apart from a missing file, which has a status of its own. The name with
// the NUL is built with its length, 6, because a string made from the bare literal would stop at
// the NUL and become "prev", a route that does exist here.
TEST_F(LoadFareFileTest, PathsThatCannotBeReadAreOtherErrors) {
    // A folder where the file should be.
    std::filesystem::create_directory(dir + "7.hy3");
    expectFailure(LoadFareFile(*table, dir, "7", 1), LoadStatus::OtherError, platform::errorDescription(75), 75);
    // A fare folder that does not exist.
    expectFailure(LoadFareFile(*table, dir + "nowhere/", "12", 1), LoadStatus::OtherError,
                  platform::errorDescription(76), 76);
    EXPECT_FALSE(std::filesystem::exists(dir + "nowhere"));
    // A FIFO must neither hang the load nor be read.
    ASSERT_EQ(::mkfifo((dir + "8.hy3").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
    expectFailure(LoadFareFile(*table, dir, "8", 1), LoadStatus::OtherError, platform::errorDescription(75), 75);
    // A name with a NUL would otherwise open another file.
    expectFailure(LoadFareFile(*table, dir, std::string("prev\0x", 6), 1), LoadStatus::OtherError,
                  platform::errorDescription(52), 52);
}

TEST_F(LoadFareFileTest, UnreadableFileIsAPermissionError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    // Mode 0 takes the read permission from the owner as well. TearDown can still delete the file,
    // since that depends on the folder's permissions.
    write("5", routeFile(5, 5));
    ::chmod((dir + "5.hy3").c_str(), 0);
    expectFailure(LoadFareFile(*table, dir, "5", 1), LoadStatus::OtherError, platform::errorDescription(70), 70);
}

TEST_F(LoadFareFileTest, TenRecordsLoadFromSectionNineAndClearTheRowsBeyond) {
    write("12", routeFile(10, 10));
    // Section 9 is the highest that 10 records allow.
    LoadResult r = LoadFareFile(*table, dir, "12", 9);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.recordCount, 10);
    EXPECT_EQ(r.message(), "");
    for (int k = 1; k <= 10; ++k) expectRouteRow(table->row(k), k);
    expectEmptyFrom(*table, 11);  // rows 11..20 of the previous route are gone
}

// Both limits at once: 301 records is the most a file may hold, and 300 the last section they can
// be loaded from.
TEST_F(LoadFareFileTest, AFullFileLoadsEveryRowFromSection300) {
    write("12", routeFile(301, 301));
    LoadResult r = LoadFareFile(*table, dir, "12", 300);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.recordCount, 301);
    for (int k = 1; k <= 301; ++k) expectRouteRow(table->row(k), k);
}

TEST_F(LoadFareFileTest, FieldsAreReadExactly) {
    std::string name = platform::cp932::encode("市立総合医療センター前");
    std::string file = le16(3) +
                       // An empty name: the record still takes 304 bytes.
                       record("", -2, [](int j) { return j == 1     ? -1
                                                         : j == 2   ? -32768
                                                         : j == 150 ? 32767
                                                                    : 0; }) +
                       record(name, 2, [](int j) { return j * 10; }) +
                       // A byte that is no code page 932 character reads as U+FFFD.
                       record(
                           "A\xA0"
                           "B",
                           3, [](int) { return 0; }) +
                       "trailing bytes are not looked at";
    write("12", file);
    ASSERT_TRUE(LoadFareFile(*table, dir, "12", 1).ok());
    const StopRow& r1 = table->row(1);
    EXPECT_EQ(r1.StopName, "");
    EXPECT_EQ(r1.TicketNumber, -2);
    EXPECT_EQ(r1.cell(1), -1);  // FF FF
    EXPECT_EQ(r1.cell(2), -32768);
    EXPECT_EQ(r1.cell(150), 32767);
    EXPECT_EQ(table->row(2).StopName, "市立総合医療センター前");
    EXPECT_EQ(table->row(2).TicketNumber, 2);
    EXPECT_EQ(table->row(2).cell(150), 1500);
    // The literal is split because a hex escape takes in every hex digit that follows, and B is
    // one.
    EXPECT_EQ(table->row(3).StopName,
              "A\xEF\xBF\xBD"
              "B");
    expectEmptyFrom(*table, 4);
}

TEST(ReadFareFile, AnyBytesGiveRecordsOrAFailure) {
    // Mutated and cut copies of a valid file: the reader must stay inside
    // the bytes and report every short file as ending early.
    std::string valid = routeFile(4, 4);
    // The fixed seed gives the same 3000 inputs on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes = valid;
        int flips = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < flips; ++f) {
            std::size_t at = rng() % 16 < 8 ? rng() % 8 : rng() % bytes.size();  // often the count or first length
            bytes[at] = static_cast<char>(rng());
        }
        // The new length runs from 0 to the full size inclusive, so some copies stay uncut and
        // reach the branch for a successful read.
        bytes.resize(rng() % (bytes.size() + 1));
        std::vector<StopRow> records;
        LoadResult r = fare::readFareFile(bytes, records);
        if (r.ok()) {
            ASSERT_EQ(records.size(), static_cast<std::size_t>(r.recordCount));
        } else {
            ASSERT_TRUE(records.empty());
            ASSERT_FALSE(r.message().empty());
        }
    }
}

TEST(ReadFareFile, CountsThatCannotBeLoadedAreRejectedWithoutASection) {
    std::vector<StopRow> records;
    EXPECT_EQ(fare::readFareFile(le16(-5) + routeRecord(1), records).status, LoadStatus::SectionBeyondData);
    LoadResult one = fare::readFareFile(routeFile(1, 1), records);
    ASSERT_TRUE(one.ok());  // a single record is a valid file, just not loadable from any section
    // Stops the test before records[0] is used on an empty vector. The vector counts from 0, so
    // record 1 is at index 0.
    ASSERT_EQ(records.size(), 1u);
    expectRouteRow(records[0], 1);
}

TEST(EncodeFareFile, WritesTheLayoutTheReaderReads) {
    std::vector<StopRow> rows(2);
    rows[0].StopName = "停留所1";
    rows[0].TicketNumber = 1;
    // Cells are numbered from 1 here too. Names, tickets and cells must follow routeRecord, as the
    // expected bytes come from routeFile.
    for (int j = 1; j <= 150; ++j) rows[0].Cells[j] = static_cast<std::int16_t>((151 + j) % 30000);
    rows[1].StopName = "停留所2";
    rows[1].TicketNumber = 2;
    for (int j = 1; j <= 150; ++j) rows[1].Cells[j] = static_cast<std::int16_t>((2 * 151 + j) % 30000);
    fare::EncodeResult e = fare::encodeFareFile(rows);
    ASSERT_TRUE(e.ok()) << e.error;
    EXPECT_EQ(e.bytes, routeFile(2, 2));
}

TEST(EncodeFareFile, NameLengthsTakeBothBytesUnsigned) {
    // Lengths on either side of a byte and of the sign bit: written as the
    // layout says and read back, with the fields after the name in place.
    for (std::size_t length : {0u, 255u, 256u, 32767u, 32768u, 65535u}) {
        SCOPED_TRACE(length);
        std::vector<StopRow> rows(2);
        rows[0].StopName.assign(length, 'x');
        rows[0].TicketNumber = 7;
        // The last field of the record: a name length misread by even one byte would shift it.
        rows[0].Cells[150] = -150;
        rows[1].StopName = "次";
        const std::string bytes = le16(2) +
                                  record(std::string(length, 'x'), 7, [](int j) { return j == 150 ? -150 : 0; }) +
                                  record(platform::cp932::encode("次"), 0, [](int) { return 0; });
        fare::EncodeResult e = fare::encodeFareFile(rows);
        ASSERT_TRUE(e.ok()) << e.error;
        // A failing EXPECT_EQ would print both strings, which can exceed 65,000 bytes.
        EXPECT_TRUE(e.bytes == bytes);

        std::vector<StopRow> back;
        // Reads the bytes made by hand, not the encoder's, so a mistake shared by reader and
        // encoder cannot cancel out.
        ASSERT_TRUE(fare::readFareFile(bytes, back).ok());
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].StopName.size(), length);
        EXPECT_EQ(back[0].TicketNumber, 7);
        EXPECT_EQ(back[0].cell(150), -150);
        EXPECT_EQ(back[1].StopName, "次");
    }
}

TEST(EncodeFareFile, RefusesWhatAFareFileCannotHold) {
    std::vector<StopRow> rows(3);
    // Errors count records from 1, so index 2 is reported as record 3. The message must also
    // contain the character that cannot be encoded.
    rows[2].StopName = "a\xF0\x9F\x9A\x8C";  // a bus emoji
    fare::EncodeResult bad = fare::encodeFareFile(rows);
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error.find("record 3"), std::string::npos) << bad.error;
    EXPECT_NE(bad.error.find("\xF0\x9F\x9A\x8C"), std::string::npos) << bad.error;
    EXPECT_TRUE(bad.bytes.empty());

    // Fresh rows, so that the emoji cannot be the cause of the next refusal.
    rows.assign(3, StopRow{});
    rows[1].StopName.assign(0x10000, 'x');
    EXPECT_NE(fare::encodeFareFile(rows).error.find("record 2"), std::string::npos);
    rows[1].StopName.assign(0xFFFF, 'x');  // the longest name that fits
    EXPECT_TRUE(fare::encodeFareFile(rows).ok());

    // The encoder has the same limit of 301 records as the loader.
    EXPECT_FALSE(fare::encodeFareFile(std::vector<StopRow>(302)).ok());
    EXPECT_TRUE(fare::encodeFareFile(std::vector<StopRow>(301)).ok());
}
