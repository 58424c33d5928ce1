/*
 * Turns CSV text into fare records, and one record back into a CSV line. Bytes enter through
 * parseFareCsvBytes, which settles the encoding, stops at the first byte that does not belong to
 * it and hands the decoded text to parseFareCsv. That function pulls records from the CSV reader
 * one at a time and holds them to the record count, name length and 16-bit range of the binary
 * format. Rows gather in a local vector that moves into the result at the very end, so a fault
 * yields an error text and no rows.
 */
#include "fare/FareCsv.h"

#include "fare/FareFile.h"
#include "platform/Cp932.h"
#include "platform/Csv.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace fare {
namespace {

// The result is a view into the caller's text and must not outlive it. A field of blanks alone
// becomes empty.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A whole number: optional sign and digits, blanks around allowed.
std::optional<long long> parseWhole(std::string_view s) {
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // A blank field or a lone sign is not a number here; a caller that takes blank as 0 has to
    // test for that first.
    if (s.empty()) return std::nullopt;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // Digits past the cap are still checked but no longer added, so a long number cannot
        // overflow v. What remains is far outside 16 bits and fails the caller's tests:
        // 99999999999 stops at 9999999999.
        if (v < 1'000'000'000LL) v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

}  // namespace

CsvParseResult parseFareCsv(std::string_view text) {
    CsvParseResult result;
    platform::csv::CsvOptions options;
    options.skipCommentLines = true;
    platform::csv::CsvReader reader(text, options);
    platform::csv::CsvRecord record;
    const std::vector<std::string>& fields = record.fields;
    std::vector<StopRow> records;
    // Rows are still in the local vector at this point, so the English names are all that has to
    // be taken back.
    auto fail = [&](int line, const std::string& what) {
        result.englishNames.clear();
        result.error = "line " + std::to_string(line) + ": " + what;
        return result;
    };

    for (;;) {
        try {
            if (!reader.next(record)) break;
        } catch (const platform::csv::CsvError& e) {
            return fail(e.line(), e.what());
        }
        const int line = record.line;

        if (records.size() == static_cast<std::size_t>(kRowCount))
            return fail(line, "more than " + std::to_string(kRowCount) + " records; a fare file holds at most " +
                                  std::to_string(kRowCount));
        if (fields.size() < 3) return fail(line, "a record needs a record number, a stop name and a ticket number");
        // Index 0 is the record number, 1 the name, 2 the ticket number and 3 to 152 the cells,
        // which puts the English name at 153 and allows 154 fields at most.
        constexpr std::size_t kEnglishField = 3 + static_cast<std::size_t>(kCellCount);
        if (fields.size() > kEnglishField + 1)
            return fail(line, std::to_string(fields.size() - 3) +
                                  " fields after the ticket number; a record holds at most " +
                                  std::to_string(kCellCount) + " cells and an English name");

        // The rows accepted so far give the next number, so a gap, a repeat or a blank number is
        // refused.
        long long expected = static_cast<long long>(records.size()) + 1;
        std::optional<long long> number = parseWhole(fields[0]);
        if (!number || *number != expected)
            return fail(line,
                        "record number \"" + fields[0] + "\" where " + std::to_string(expected) + " was expected");

        StopRow row;
        const std::string& name = fields[1];
        if (std::string problem = platform::text::cp932Problem(name); !problem.empty())
            return fail(line, "the stop name " + problem);
        // The limit counts encoded bytes, not UTF-8 ones: a kanji of three bytes in UTF-8 takes
        // two here.
        const std::string encoded = platform::cp932::encode(name);
        if (encoded.size() > kMaxNameBytes)
            return fail(line, "the stop name is " + std::to_string(encoded.size()) +
                                  " bytes in code page 932; at most " + std::to_string(kMaxNameBytes) + " fit");
        row.StopName = name;

        // The fields of numbers: the ticket number and the cells, without the English name.
        std::size_t numbersEnd = fields.size();
        if (fields.size() > kEnglishField) {
            std::string english(trimmed(fields[kEnglishField]));
            // A blank English name gets no entry, so a lookup by record number may find nothing.
            if (!english.empty()) result.englishNames[static_cast<int>(expected)] = english;
            numbersEnd = kEnglishField;
        }
        // Field 3 goes to cell 1 and field 152 to cell 150. Cells beyond the end of a short record
        // keep the 0 of a fresh StopRow.
        for (std::size_t f = 2; f < numbersEnd; ++f) {
            std::string what = f == 2 ? std::string("ticket number") : "cell " + std::to_string(f - 2);
            std::int16_t value = 0;
            if (!trimmed(fields[f]).empty()) {
                std::optional<long long> v = parseWhole(fields[f]);
                if (!v) return fail(line, what + ": \"" + fields[f] + "\" is not a whole number");
                // This has to precede the cast, which would turn 32768 into -32768.
                if (*v < INT16_MIN || *v > INT16_MAX)
                    return fail(line, what + ": " + std::string(trimmed(fields[f])) +
                                          " does not fit in 16 bits (-32768..32767)");
                value = static_cast<std::int16_t>(*v);
            }
            if (f == 2)
                row.TicketNumber = value;
            else
                row.Cells[f - 2] = value;
        }
        records.push_back(std::move(row));
    }
    if (records.empty()) return fail(reader.line(), "no records");
    result.records = std::move(records);
    return result;
}

CsvParseResult parseFareCsvBytes(std::string_view bytes) {
    using platform::text::Encoding;
    const Encoding encoding = platform::text::detectEncoding(bytes);
    if (encoding == Encoding::Utf16) {
        CsvParseResult result;
        result.error = "the file is UTF-16; save it as UTF-8 or as Shift_JIS (code page 932)";
        return result;
    }
    if (std::size_t at = platform::text::firstInvalidByte(bytes, encoding); at != std::string_view::npos) {
        CsvParseResult result;
        const auto line = std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
        result.error = "line " + std::to_string(line) + ": " + platform::text::invalidByteProblem(bytes[at], encoding);
        return result;
    }
    return parseFareCsv(platform::text::decode(bytes, encoding));
}

// StopRow carries no English name, so the line stops after cell 150 and a caller that wants the
// name must append it as one more field.
std::string formatFareCsvLine(int recordNumber, const StopRow& row) {
    std::string line = std::to_string(recordNumber);
    line += ',';
    line += platform::csv::quoteField(row.StopName);
    line += ',';
    line += std::to_string(row.TicketNumber);
    for (int j = 1; j <= kCellCount; ++j) {
        line += ',';
        line += std::to_string(row.Cells[static_cast<std::size_t>(j)]);
    }
    return line;
}

}  // namespace fare
