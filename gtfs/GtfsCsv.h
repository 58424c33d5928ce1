#pragma once
// The CSV tables of a GTFS feed, read leniently: a UTF-8 BOM is skipped,
// lines end in CR LF, LF or CR, fields may be enclosed in double quotes (a
// quoted field may hold commas, "" for a quote and line breaks), columns are
// found by the header line whatever their order, and columns this program
// does not know are ignored. Blanks around fields are dropped, blank lines
// skipped, and a row shorter than the header reads its missing fields as
// empty.
//
// Files are read in pieces as the rows are taken, so that no file is ever
// held whole in memory.
#include "platform/Csv.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gtfs {

// Limits of what a feed may hold, far beyond any real feed: a feed file
// larger than kMaxFileBytes, files read that are larger than kMaxFeedBytes
// together, or one line (a record, line breaks in quoted fields included)
// longer than kMaxLineBytes is refused.
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;  // 256 MiB
inline constexpr std::uint64_t kMaxFeedBytes = 512ull << 20;  // 512 MiB
inline constexpr std::size_t kMaxLineBytes = 1u << 20;        // 1 MiB

// A fault in a feed, naming the file ("stops.txt", empty when the fault is
// not in one file) and the line (1-based, 0 when it is not on one line).
class GtfsError : public std::runtime_error {
public:
    GtfsError(std::string file, int line, const std::string& message);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    std::string file_;
    int line_;
    std::string message_;
};

// Bytes read in pieces: a file, an entry of a zip archive, text in memory.
// A fault (a read error, damaged data) is a GtfsError.
using ByteStream = platform::csv::CsvSource;
using TextStream = platform::csv::CsvTextSource;

struct CsvRow {
    int line = 0;  // where the row starts in its file
    std::vector<std::string> fields;
};

// Reads a file row by row, so that a large file (stop_times.txt) is never
// held as a whole table.
class CsvReader {
public:
    // Reads the header. An empty file (no header) or a column named twice is
    // a GtfsError naming the line.
    CsvReader(std::string file, std::unique_ptr<ByteStream> in);
    // The same over text in memory, which must outlive the reader.
    CsvReader(std::string file, std::string_view text);

    const std::string& file() const { return file_; }
    const std::vector<std::string>& header() const { return header_; }
    // The column's position, or -1 when the header has no such column.
    int column(std::string_view name) const;
    // The same, but a missing column is a GtfsError naming the file.
    int requireColumn(std::string_view name) const;

    // The next row into `row`; false at the end. Text that is not UTF-8, a
    // quoted field that is not closed or a line longer than kMaxLineBytes is
    // a GtfsError naming the line.
    bool next(CsvRow& row);

private:
    void readHeader();
    bool readRecord(CsvRow& row);
    std::string file_;
    platform::csv::CsvReader reader_;
    platform::csv::CsvRecord record_;
    std::vector<std::string> header_;
};

// A whole file read into rows, with the checks of CsvReader.
class CsvTable {
public:
    static CsvTable parse(const std::string& file, std::string_view text);

    const std::string& file() const { return file_; }
    const std::vector<CsvRow>& rows() const { return rows_; }
    int column(std::string_view name) const;
    int requireColumn(std::string_view name) const;

    // A field of a row by column position; empty for -1 or past the row's end.
    static const std::string& field(const CsvRow& row, int column);

private:
    std::string file_;
    std::vector<std::string> header_;
    std::vector<CsvRow> rows_;
};

}  // namespace gtfs
