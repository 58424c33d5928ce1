/*
 * Turns the CSV text of a feed file into rows through the platform's CSV reader, and that reader's
 * faults into a GtfsError with file and line. CsvReader takes the header in its constructor, so
 * columns can be looked up before the first row is asked for; the header and the later rows come
 * through the same readRecord. CsvTable runs such a reader to its end and keeps the rows. The
 * UTF-8 check hangs on the reader as a callback, so it covers header names as well as row fields.
 */
#include "gtfs/GtfsCsv.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <unordered_map>

namespace gtfs {
namespace {

std::string describe(const std::string& file, int line, const std::string& message) {
    std::string s = file;
    if (line > 0) s += ": line " + std::to_string(line);
    return s.empty() ? message : s + ": " + message;
}

// The number of line breaks before the first byte that does not belong to
// well-formed UTF-8, or -1 when the whole text is UTF-8.
int firstBadUtf8(std::string_view text) {
    int breaks = 0;
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        unsigned char c = at(i);
        if (c == '\n') ++breaks;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        // min is the smallest code point that needs n bytes, so a longer spelling than needed is
        // caught below: C0 80 decodes to 0, which is less than 0x80.
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0)
            n = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            n = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            n = 4, cp = c & 0x07, min = 0x10000;
        else
            return breaks;
        // A sequence cut off by the end of the text is bad, and testing it here keeps at(i + k)
        // within the text.
        if (i + n > text.size()) return breaks;
        for (std::size_t k = 1; k < n; ++k) {
            if ((at(i + k) & 0xC0) != 0x80) return breaks;
            cp = (cp << 6) | (at(i + k) & 0x3F);
        }
        // The bytes E3 81 82 build up as 0x3, 0xC1, 0x3042 and pass. ED A0 80 gives 0xD800, a
        // surrogate, and F4 90 80 80 gives 0x110000, past the last code point; both are refused.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return breaks;
        i += n;
    }
    return -1;
}

// Fields lenient as a feed is written: blanks dropped, text after a
// closing quote kept, every field UTF-8, a record at most kMaxLineBytes.
platform::csv::CsvOptions feedOptions(const std::string& file) {
    platform::csv::CsvOptions o;
    o.trimBlanks = true;
    o.afterQuote = platform::csv::AfterQuote::Append;
    o.maxRecordBytes = kMaxLineBytes;
    // The callback holds its own copy of the file name, as it is called long after the argument of
    // feedOptions is gone.
    o.onField = [file](const std::string& field, int line) {
        if (int breaks = firstBadUtf8(field); breaks >= 0) {
            // Spreadsheets save CSV in Shift_JIS; say so, as such a feed reads fine once converted.
            if (platform::text::firstInvalidByte(field, platform::text::Encoding::Cp932) == std::string::npos)
                throw GtfsError(file, line + breaks,
                                "the text is not UTF-8 but reads as Shift_JIS (code page 932), as spreadsheets save "
                                "CSV; a GTFS feed is written in UTF-8: convert its files, for instance with iconv -f "
                                "CP932 -t UTF-8");
            throw GtfsError(file, line + breaks, "the text is not UTF-8 (a GTFS feed is written in UTF-8)");
        }
    };
    return o;
}

}  // namespace

// The base class is initialised first, so describe still reads the name before it is moved into
// file_.
GtfsError::GtfsError(std::string file, int line, const std::string& message)
    : std::runtime_error(describe(file, line, message)), file_(std::move(file)), line_(line), message_(message) {}

CsvReader::CsvReader(std::string file, std::string_view text) : file_(file), reader_(text, feedOptions(file)) {
    readHeader();
}

CsvReader::CsvReader(std::string file, std::unique_ptr<ByteStream> in)
    : file_(file), reader_(std::move(in), feedOptions(file)) {
    readHeader();
}

void CsvReader::readHeader() {
    CsvRow head;
    if (!readRecord(head)) throw GtfsError(file_, 0, "the file is empty (it has no header line)");
    // One pass over the names: a header may hold very many columns.
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(head.fields.size());
    // Unnamed columns may repeat. The views in seen point into head.fields, which therefore must
    // stay untouched until this loop is done.
    for (const std::string& name : head.fields)
        if (!name.empty() && !seen.emplace(name, 0).second)
            throw GtfsError(file_, head.line, "the column " + name + " is named twice in the header");
    header_ = std::move(head.fields);
}

int CsvReader::column(std::string_view name) const {
    auto it = std::find(header_.begin(), header_.end(), name);
    return it == header_.end() ? -1 : static_cast<int>(it - header_.begin());
}

int CsvReader::requireColumn(std::string_view name) const {
    int c = column(name);
    if (c < 0) throw GtfsError(file_, 1, "the column " + std::string(name) + " is missing");
    return c;
}

bool CsvReader::next(CsvRow& row) { return readRecord(row); }

bool CsvReader::readRecord(CsvRow& row) {
    try {
        if (!reader_.next(record_)) return false;
    } catch (const platform::csv::CsvError& e) {
        if (e.kind() == platform::csv::CsvError::Kind::TooLong)
            throw GtfsError(
                file_, e.line(),
                "the line is longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB, far beyond any real feed");
        throw GtfsError(file_, e.line(), e.what());
    }
    row.line = record_.line;
    // Swapping spares a copy of each string; the caller's old fields go to record_.
    row.fields.swap(record_.fields);
    return true;
}

CsvTable CsvTable::parse(const std::string& file, std::string_view text) {
    CsvReader reader(file, text);
    CsvTable t;
    t.file_ = file;
    CsvRow row;
    while (reader.next(row)) t.rows_.push_back(row);
    t.header_ = reader.header();
    return t;
}

int CsvTable::column(std::string_view name) const {
    auto it = std::find(header_.begin(), header_.end(), name);
    return it == header_.end() ? -1 : static_cast<int>(it - header_.begin());
}

int CsvTable::requireColumn(std::string_view name) const {
    int c = column(name);
    if (c < 0) throw GtfsError(file_, 1, "the column " + std::string(name) + " is missing");
    return c;
}

const std::string& CsvTable::field(const CsvRow& row, int column) {
    // The result is a reference, so the empty case needs a string that outlives the call. A
    // reference into the row lasts until the row is filled again.
    static const std::string empty;
    if (column < 0 || static_cast<std::size_t>(column) >= row.fields.size()) return empty;
    return row.fields[static_cast<std::size_t>(column)];
}

}  // namespace gtfs
