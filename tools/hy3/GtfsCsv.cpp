/*
 * Turns comma-separated text into rows of UTF-8 fields, one record at a time or as a whole table
 * in memory. Bytes arrive from a stream in chunks and collect in one buffer; refill tops it up,
 * consume moves the read position, and readRecord parses on top of both. The reader's constructor
 * takes the first record as the header, so next yields data rows only. The table drains such a
 * reader and keeps its rows and header. Malformed input ends in a GtfsError that names the file
 * and, where known, the line.
 */
#include "tools/hy3/GtfsCsv.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace hy3::gtfs {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kChunkBytes = 64 * 1024;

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
        // min is the smallest code point that needs n bytes, which exposes overlong forms: C0 AF
        // decodes to 0x2F, below 0x80, and is refused after the loop.
        std::size_t n = 0;
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07, min = 0x10000;
        else return breaks;
        // A sequence cut off by the end of the text must be caught here, before at() reads past
        // it.
        if (i + n > text.size()) return breaks;
        for (std::size_t k = 1; k < n; ++k) {
            if ((at(i + k) & 0xC0) != 0x80) return breaks;
            cp = (cp << 6) | (at(i + k) & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return breaks;
        i += n;
    }
    return -1;
}

void trim(std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    // The tail goes first, because cutting the front would shift the text and leave e pointing too
    // far right.
    s.erase(e);
    s.erase(0, b);
}

bool endsField(int c) { return c < 0 || c == ',' || c == '\r' || c == '\n'; }

}  // namespace

// The base class is initialised before the members, so describe still sees file before it is moved
// into file_.
GtfsError::GtfsError(std::string file, int line, const std::string& message)
    : std::runtime_error(describe(file, line, message)), file_(std::move(file)), line_(line), message_(message) {}

// Hands out at most size bytes and drops them from the view; once the text is used up it returns
// 0, which refill takes as the end.
std::size_t TextStream::read(char* into, std::size_t size) {
    std::size_t n = std::min(size, text_.size());
    std::memcpy(into, text_.data(), n);
    text_.remove_prefix(n);
    return n;
}

// The stream only views the text, so the caller's bytes must outlive the reader.
CsvReader::CsvReader(std::string file, std::string_view text)
    : CsvReader(std::move(file), std::make_unique<TextStream>(text)) {}

CsvReader::CsvReader(std::string file, std::unique_ptr<ByteStream> in) : file_(std::move(file)), in_(std::move(in)) {
    // The byte order mark is stepped over before the header is parsed; left in, it would become
    // part of the first column's name and lookups of that column would fail.
    if (peek(0) == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) pos_ += kBom.size();
    CsvRow head;
    if (!readRecord(head)) throw GtfsError(file_, 0, "the file is empty (it has no header line)");
    // One pass over the names: a header may hold very many columns.
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(head.fields.size());
    // Empty names may repeat, so a header with several trailing commas is accepted. The set holds
    // views into head.fields, which is therefore moved away only after the loop.
    for (const std::string& name : head.fields)
        if (!name.empty() && !seen.emplace(name, 0).second)
            throw GtfsError(file_, head.line, "the column " + name + " is named twice in the header");
    header_ = std::move(head.fields);
}

// Gives -1 for an unknown name, a value CsvTable::field accepts and answers with an empty string.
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

// Makes the byte at pos_ + ahead available and returns it as 0 to 255, or -1 past the end of the
// data. It may move the buffer's contents and reset pos_, so pointers into the buffer do not
// survive a call.
int CsvReader::refill(std::size_t ahead) {
    while (!ended_ && pos_ + ahead >= buffer_.size()) {
        // What was read already goes; the rest moves to the front.
        buffer_.erase(0, pos_);
        pos_ = 0;
        std::size_t had = buffer_.size();
        buffer_.resize(had + kChunkBytes);
        std::size_t got = in_->read(buffer_.data() + had, kChunkBytes);
        buffer_.resize(had + got);
        if (got == 0) ended_ = true;
    }
    return pos_ + ahead < buffer_.size() ? static_cast<unsigned char>(buffer_[pos_ + ahead]) : -1;
}

void CsvReader::advance() { consume(1); }

void CsvReader::consume(std::size_t bytes) {
    pos_ += bytes;
    recordBytes_ += bytes;
    // The count restarts with each record and includes line breaks inside quotes, so an unclosed
    // quote cannot make the reader swallow input without limit.
    if (recordBytes_ > kMaxLineBytes)
        throw GtfsError(file_, recordLine_,
                        "the line is longer than " + std::to_string(kMaxLineBytes >> 20) +
                            " MiB, far beyond any real feed");
}

// Takes CR LF, a lone CR or a lone LF as one line end. At the end of the data it does nothing, so
// a last line without a break is still a complete record.
void CsvReader::skipLineEnd() {
    int c = peek();
    if (c == '\r') {
        advance();
        if (peek() == '\n') advance();
    } else if (c == '\n') {
        advance();
    } else {
        return;
    }
    ++line_;
}

bool CsvReader::readRecord(CsvRow& row) {
    // A line of blanks only is no row.
    for (;;) {
        recordLine_ = line_;
        recordBytes_ = 0;
        while (peek() == ' ' || peek() == '\t') advance();
        int c = peek();
        if (c < 0) return false;
        if (c != '\r' && c != '\n') break;
        skipLineEnd();
    }

    row.line = line_;
    row.fields.clear();
    for (;;) {
        std::string field;
        int fieldLine = line_;
        while (peek() == ' ' || peek() == '\t') advance();
        if (peek() == '"') {
            advance();
            for (;;) {
                int c = peek();
                if (c < 0) throw GtfsError(file_, fieldLine, "a quoted field is not closed");
                if (c == '"') {
                    if (peek(1) == '"') {
                        field += '"';
                        advance();
                        advance();
                        continue;
                    }
                    advance();
                    break;
                }
                // CR LF inside quotes is counted once, at its LF; only a CR standing alone counts
                // by itself.
                if (c == '\n' || (c == '\r' && peek(1) != '\n')) ++line_;
                field += static_cast<char>(c);
                advance();
            }
            // Anything between the closing quote and the next comma is kept
            // as it stands rather than refused.
            std::string rest;
            for (int c = peek(); !endsField(c); c = peek()) {
                rest += static_cast<char>(c);
                advance();
            }
            // Only the text after the closing quote is trimmed, so blanks inside the quotes stay
            // part of the value.
            trim(rest);
            field += rest;
        } else {
            // Whole runs of the buffer at a time: most fields are unquoted.
            for (;;) {
                // A field may run over the end of the buffer. The part found so far is appended,
                // and the next round refills and carries on until a delimiter or the end of the
                // data.
                if (pos_ >= buffer_.size() && refill(0) < 0) break;
                const char* b = buffer_.data() + pos_;
                const char* e = buffer_.data() + buffer_.size();
                const char* q = b;
                while (q < e && *q != ',' && *q != '\r' && *q != '\n') ++q;
                field.append(b, q);
                consume(static_cast<std::size_t>(q - b));
                if (q < e) break;
            }
            trim(field);
        }
        if (int breaks = firstBadUtf8(field); breaks >= 0)
            throw GtfsError(file_, fieldLine + breaks, "the text is not UTF-8 (a GTFS feed is written in UTF-8)");
        row.fields.push_back(std::move(field));
        // A comma promises another field, even an empty one: "a," at the end of the data gives two
        // fields, the second empty.
        if (peek() == ',') {
            advance();
            continue;
        }
        skipLineEnd();
        return true;
    }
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

// A column of -1 and a row shorter than the header both read as empty, so callers need not tell
// them apart. The reference points into the row, or to a shared static string, and lasts only as
// long as the row's fields do.
const std::string& CsvTable::field(const CsvRow& row, int column) {
    static const std::string empty;
    if (column < 0 || static_cast<std::size_t>(column) >= row.fields.size()) return empty;
    return row.fields[static_cast<std::size_t>(column)];
}

}  // namespace hy3::gtfs
