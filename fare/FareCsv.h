#pragma once
// Fare data as CSV text, the editable form of a fare file:
//
//   record number, stop name, ticket number, cell 1, cell 2, ... cell 150
//
// one record a line, numbered 1, 2, 3, ... in order. UTF-8 (a BOM is
// skipped) or code page 932, lines ended by LF or CR LF. Fields may be enclosed in double
// quotes ("" inside stands for one quote); a quoted field may span lines.
// Blank lines and lines starting with '#' are skipped. Cells that are not
// given, and empty number fields, are 0. A field after cell 150, when a
// record has one, is the stop's English name (NNNNNen.csv); it is text,
// not a cell, and may be empty.
#include "fare/FareTable.h"

#include <map>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fare {

// The largest fare CSV read: 301 records of 150 cells are far below it.
inline constexpr std::size_t kMaxFareCsvBytes = 64u * 1024 * 1024;

struct CsvParseResult {
    std::vector<StopRow> records;
    std::map<int, std::string> englishNames;  // record number → English name, blanks dropped
    std::string error;                        // "line N: ..." naming the first fault; empty on success
    bool ok() const { return error.empty(); }
};

// Reads the records of a CSV text. A line whose record number is out of
// sequence, a number field that is not a whole number or does not fit in
// 16 bits, more fields than 150 cells and an English name, a name that
// cannot be written in code page 932 or would read back changed (the
// character is named), more than 301 records, a quoted field that is not
// closed, or no record at all is an error naming the line; no records (and
// no English names) are returned then.
CsvParseResult parseFareCsv(std::string_view text);

// The same for the bytes of a CSV file, read as UTF-8 or as code page 932
// (what a spreadsheet saves as Shift_JIS) by the rule of
// platform/TextEncoding.h. A UTF-16 file, and a byte that is not of the
// file's encoding, are errors too.
CsvParseResult parseFareCsvBytes(std::string_view bytes);

// One record as a CSV line without line end: its number, the name, the
// ticket number and all 150 cells.
std::string formatFareCsvLine(int recordNumber, const StopRow& row);

}  // namespace fare
