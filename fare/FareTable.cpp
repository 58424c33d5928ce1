#include "fare/FareTable.h"

#include "platform/Errors.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace fare {
namespace {

std::int16_t toInt16(long long value) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        platform::raiseError(platform::err::kOverflow);
    return static_cast<std::int16_t>(value);
}

// A text as a whole number, read as the fare files of existing routes were
// written: blanks around it, an optional sign, digits and an optional decimal
// fraction, rounded half to even. Anything else is a type mismatch; a number
// too large for 16 bits is an overflow.
std::int16_t textToInt16(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    constexpr long long kCap = 1'000'000;  // far beyond 16 bits; keeps the sum from overflowing
    long long whole = 0;
    std::size_t digits = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        if (whole < kCap) whole = whole * 10 + (text[i] - '0');

    // The fraction only matters for rounding: above, below or exactly one half.
    int half = -1;  // -1 below a half, 0 exactly a half, 1 above
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t first = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            char c = text[i];
            if (i == first) {
                half = c > '5' ? 1 : c == '5' ? 0 : -1;
            } else if (half == 0 && c != '0') {
                half = 1;
            }
        }
    }
    if (digits == 0 || i != text.size()) platform::raiseError(platform::err::kTypeMismatch);

    if (half > 0 || (half == 0 && whole % 2 == 1)) ++whole;
    return toInt16(negative ? -whole : whole);
}

}  // namespace

std::int16_t StopRow::cell(int j) const {
    if (j < 1 || j > kCellCount) platform::raiseError(platform::err::kSubscriptOutOfRange);
    return Cells[static_cast<std::size_t>(j)];
}

const StopRow& FareTable::row(int n) const {
    if (n < 1 || n > kRowCount) platform::raiseError(platform::err::kSubscriptOutOfRange);
    return rows_[static_cast<std::size_t>(n)];
}

StopRow& FareTable::mutableRow(int n) {
    if (n < 1 || n > kRowCount) platform::raiseError(platform::err::kSubscriptOutOfRange);
    return rows_[static_cast<std::size_t>(n)];
}

void FareTable::SetTableItem(int row, int column, const std::string& value) {
    StopRow& r = mutableRow(row);
    if (column < 1 || column > kColumnCount) platform::raiseError(platform::err::kSubscriptOutOfRange);
    if (column == 1) {
        r.StopName = value;
    } else if (column == 2) {
        r.TicketNumber = textToInt16(value);
    } else {
        r.Cells[static_cast<std::size_t>(column - 2)] = textToInt16(value);
    }
}

void FareTable::SetTableItem(int row, int column, long long value) {
    StopRow& r = mutableRow(row);
    if (column < 1 || column > kColumnCount) platform::raiseError(platform::err::kSubscriptOutOfRange);
    if (column == 1) {
        r.StopName = std::to_string(value);
    } else if (column == 2) {
        r.TicketNumber = toInt16(value);
    } else {
        r.Cells[static_cast<std::size_t>(column - 2)] = toInt16(value);
    }
}

void FareTable::ClearTable() {
    for (StopRow& r : rows_) {
        r.StopName.clear();
        r.TicketNumber = 0;
        r.Cells.fill(0);
    }
}

void FareTable::FillTable(const std::vector<StopRow>& records) {
    ClearTable();
    // Whole rows at once: the same as SetTableItem for each of the 152
    // columns, as the values are already 16-bit, at a fraction of the cost.
    int e = 0;
    for (const StopRow& rec : records) {
        StopRow& r = mutableRow(++e);
        r.StopName = rec.StopName;
        r.TicketNumber = rec.TicketNumber;
        r.Cells = rec.Cells;
        r.Cells[0] = 0;
    }
}

}  // namespace fare
