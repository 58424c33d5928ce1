/*
 * Writes single items of a fare table through SetTableItem, as numbers or as text, and reads them
 * back through row() and cell(). The fixture gives each test a fresh table, so nothing stored by
 * one test reaches another. Calls that may be refused run in lambdas passed to errorOf, whose
 * result is compared with 9 for an index out of range, 13 for text that is not a number, 6 for a
 * value beyond 16 bits, and 0 for a stored value.
 */
#include "fare/FareTable.h"

#include "platform/Errors.h"

#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using fare::FareTable;

using testsupport::errorOf;

namespace {

class FareTableTest : public ::testing::Test {
protected:
    // The table is large; keep it off the stack as the program does.
    std::unique_ptr<FareTable> table = std::make_unique<FareTable>();
};

}  // namespace

TEST_F(FareTableTest, ColumnsAddressNameTicketAndCells) {
    // Columns 1 and 2 are the name and the ticket number, so cell j is column j + 2.
    table->SetTableItem(1, 1, std::string("市役所前"));
    table->SetTableItem(1, 2, 7LL);
    table->SetTableItem(1, 3, 170LL);   // cell 1
    table->SetTableItem(1, 152, -1LL);  // cell 150
    table->SetTableItem(301, 30, 2LL);  // last row, cell 28
    EXPECT_EQ(table->row(1).StopName, "市役所前");
    EXPECT_EQ(table->row(1).TicketNumber, 7);
    EXPECT_EQ(table->row(1).cell(1), 170);
    EXPECT_EQ(table->row(1).cell(150), -1);
    EXPECT_EQ(table->row(1).cell(2), 0);
    EXPECT_EQ(table->row(301).cell(28), 2);
    // A number into the name column becomes its text.
    table->SetTableItem(2, 1, 42LL);
    EXPECT_EQ(table->row(2).StopName, "42");
}

TEST_F(FareTableTest, RowsAndColumnsOutsideTheTableAreIndexErrors) {
    struct Case {
        int row, column;
    } cases[] = {{0, 1}, {302, 1}, {-1, 3}, {1, 0}, {1, 153}, {301, 153}};
    // Column 153 is one past cell 150 and row 302 one past the last row. The text "1" would
    // convert, so error 9 can come only from the index.
    for (auto c : cases) {
        EXPECT_EQ(errorOf([&] { table->SetTableItem(c.row, c.column, 1LL); }), 9) << c.row << "," << c.column;
        EXPECT_EQ(errorOf([&] { table->SetTableItem(c.row, c.column, std::string("1")); }), 9)
            << c.row << "," << c.column;
    }
    EXPECT_EQ(errorOf([&] { table->row(0); }), 9);
    EXPECT_EQ(errorOf([&] { table->row(302); }), 9);
    EXPECT_EQ(errorOf([&] { table->row(1).cell(0); }), 9);
    EXPECT_EQ(errorOf([&] { table->row(1).cell(151); }), 9);
}

TEST_F(FareTableTest, TextIntoANumberColumnIsConvertedOrRefused) {
    // Rounding comes before the range check: 32767.4 becomes 32767 and is stored, while 32767.5
    // goes to the even 32768 and gives error 6.
    struct Case {
        const char* text;
        int error;  // 0: stored
        std::int16_t value;
    } cases[] = {
        {"230", 0, 230},
        {"  12 ", 0, 12},
        {"-1", 0, -1},
        {"+5", 0, 5},
        {"32767", 0, 32767},
        {"-32768", 0, -32768},
        // Fractions round half to even.
        {"2.5", 0, 2},
        {"3.5", 0, 4},
        {"2.51", 0, 3},
        {"-2.5", 0, -2},
        {"-1.5", 0, -2},
        {"32767.4", 0, 32767},
        {"", 13, 0},
        {" ", 13, 0},
        {"abc", 13, 0},
        {"1x", 13, 0},
        {"-", 13, 0},
        {"1 2", 13, 0},
        {"1..2", 13, 0},
        {"32768", 6, 0},
        {"-32769", 6, 0},
        {"32767.5", 6, 0},
        {"99999999999999999999999", 6, 0},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a value left over from the case before cannot pass for a result.
        table->SetTableItem(3, 5, 99LL);
        table->SetTableItem(3, 2, 99LL);
        EXPECT_EQ(errorOf([&] { table->SetTableItem(3, 5, std::string(c.text)); }), c.error) << c.text;
        EXPECT_EQ(errorOf([&] { table->SetTableItem(3, 2, std::string(c.text)); }), c.error) << c.text;
        // A refused value leaves the cell as it was.
        std::int16_t want = c.error ? 99 : c.value;
        EXPECT_EQ(table->row(3).cell(3), want) << c.text;
        EXPECT_EQ(table->row(3).TicketNumber, want) << c.text;
    }
}

TEST_F(FareTableTest, NumbersOutside16BitsOverflow) {
    EXPECT_EQ(errorOf([&] { table->SetTableItem(1, 3, 32768LL); }), 6);
    EXPECT_EQ(errorOf([&] { table->SetTableItem(1, 2, -32769LL); }), 6);
    // Still the zeros of a fresh table: cut to 16 bits, 32768 would have been stored as -32768.
    EXPECT_EQ(table->row(1).cell(1), 0);
    EXPECT_EQ(table->row(1).TicketNumber, 0);
}

TEST_F(FareTableTest, ClearTableEmptiesEveryRow) {
    for (int r : {1, 150, 301}) {
        table->SetTableItem(r, 1, std::string("停留所"));
        table->SetTableItem(r, 2, 3LL);
        // The column number is never 0, so a cell that clearing skips shows up below.
        for (int k = 3; k <= fare::kColumnCount; ++k) table->SetTableItem(r, k, static_cast<long long>(k));
    }
    table->ClearTable();
    for (int r = 1; r <= fare::kRowCount; ++r) {
        const auto& row = table->row(r);
        // ASSERT ends the test at the first leftover instead of reporting up to 150 cells for each
        // of 301 rows.
        ASSERT_TRUE(row.StopName.empty()) << r;
        ASSERT_EQ(row.TicketNumber, 0) << r;
        for (int j = 1; j <= fare::kCellCount; ++j) ASSERT_EQ(row.cell(j), 0) << r << "/" << j;
    }
}
