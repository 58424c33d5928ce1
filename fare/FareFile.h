#pragma once
// The fare file format (.hy3), below LoadFareFile: reading the bytes of a
// file into records and writing records back as bytes.
//
//   offset 0   record count N, signed 16-bit little-endian
//   offset 2   N records back to back, each:
//              L (unsigned 16-bit), L bytes of code page 932 name,
//              ticket number (signed 16-bit), cells 1..150 (signed 16-bit)
//
// Records are StopRow values, names in UTF-8. Every read is bounds-checked:
// any byte sequence yields either records or a failure, never a read past
// the end.
#include "fare/FareTable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fare {

inline constexpr std::size_t kCountBytes = 2;
// A record without its name: length, ticket number and 150 cells.
inline constexpr std::size_t kRecordFixedBytes = 2 + 2 + 2 * kCellCount;
inline constexpr std::size_t kMaxNameBytes = 0xFFFF;
// The most bytes a file that can be loaded ever needs: the count and 301
// records with the longest names. Bytes beyond are never looked at.
inline constexpr std::size_t kMaxFareFileBytes = kCountBytes + kRowCount * (kRecordFixedBytes + kMaxNameBytes);

// The record count at the start of the bytes, checked as a load checks it
// before it reads any record: 0 (also an empty file) is ZeroRecords, -32768
// is an overflow (error 6), any other negative count is SectionBeyondData
// (no start section can lie below it), a single byte ends too early (error
// 62). On success recordCount holds N (1..32767).
LoadResult readRecordCount(std::string_view bytes);

// What a file holds beyond its records' values, for writing it back byte
// for byte: each record's name as its bytes stand (code page 932 writes
// some characters in two ways, 纊 as ED 40 or FA 5C, and a byte that is
// not code page 932 reads as U+FFFD), and the bytes after the last record.
struct RecordBytes {
    std::vector<std::string> names;
    std::string tail;
};

// The `count` records that follow the count, appended to `records`. More
// than 301 records do not fit the table (error 9); bytes that end before
// the last record is complete are error 62. Bytes after the last record are
// ignored (kept in `raw` when it is given). On failure `records` is left as
// it came.
LoadResult readRecords(std::string_view bytes, std::int16_t count, std::vector<StopRow>& records,
                       RecordBytes* raw = nullptr);

// Both of the above: every record of a fare file, without any start-section
// rule (what `hy3 dump` shows).
LoadResult readFareFile(std::string_view bytes, std::vector<StopRow>& records, RecordBytes* raw = nullptr);

// Reads the file at `path` the way a load does: a missing file is NoFile
// (and is never created), a missing folder error 76, a folder or another
// file that cannot be read an error numbered after the cause. At most
// kMaxFareFileBytes are read.
LoadResult readFareFileBytes(const std::string& path, std::string& bytes);

// The bytes of a fare file holding `records` in order. Fails, naming the
// record (1-based), for more than 301 records, for a name with a character
// that code page 932 cannot hold, or for a name longer than 65535 bytes.
// With `raw`, a record's name is written as raw->names holds it at its
// place while those bytes still read as the name, and raw->tail follows
// the last record.
struct EncodeResult {
    std::string bytes;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};
EncodeResult encodeFareFile(const std::vector<StopRow>& records, const RecordBytes* raw = nullptr);

}  // namespace fare
