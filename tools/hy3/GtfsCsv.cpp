#include "tools/hy3/GtfsCsv.h"

#include <algorithm>

namespace hy3::gtfs {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string describe(const std::string& file, int line, const std::string& message) {
    std::string s = file;
    if (line > 0) s += ": line " + std::to_string(line);
    return s.empty() ? message : s + ": " + message;
}

// The line of the first byte that does not belong to well-formed UTF-8, or
// 0 when the whole text is UTF-8.
int firstBadUtf8Line(std::string_view text) {
    int line = 1;
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        unsigned char c = at(i);
        if (c == '\n') ++line;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07, min = 0x10000;
        else return line;
        if (i + n > text.size()) return line;
        for (std::size_t k = 1; k < n; ++k) {
            if ((at(i + k) & 0xC0) != 0x80) return line;
            cp = (cp << 6) | (at(i + k) & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return line;
        i += n;
    }
    return 0;
}

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

GtfsError::GtfsError(std::string file, int line, const std::string& message)
    : std::runtime_error(describe(file, line, message)), file_(std::move(file)), line_(line), message_(message) {}

CsvReader::CsvReader(std::string file, std::string_view text) : file_(std::move(file)), text_(text) {
    if (text_.substr(0, kBom.size()) == kBom) text_.remove_prefix(kBom.size());
    if (int bad = firstBadUtf8Line(text_))
        throw GtfsError(file_, bad, "the text is not UTF-8 (a GTFS feed is written in UTF-8)");
    CsvRow head;
    if (!readRecord(head)) throw GtfsError(file_, 0, "the file is empty (it has no header line)");
    for (const std::string& name : head.fields)
        if (!name.empty() && std::count(head.fields.begin(), head.fields.end(), name) > 1)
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
    const std::string_view text = text_;
    std::size_t& pos = pos_;
    int& line = line_;
    auto atEnd = [&] { return pos >= text.size(); };
    // Moves past a line end at pos; false when there is none.
    auto skipLineEnd = [&] {
        if (atEnd()) return false;
        if (text[pos] == '\r') {
            ++pos;
            if (!atEnd() && text[pos] == '\n') ++pos;
        } else if (text[pos] == '\n') {
            ++pos;
        } else {
            return false;
        }
        ++line;
        return true;
    };

    // A line of blanks only is no row.
    for (;;) {
        if (atEnd()) return false;
        std::size_t p = pos;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p < text.size() && text[p] != '\r' && text[p] != '\n') break;
        pos = p;
        if (!skipLineEnd()) pos = text.size();
    }

    row.line = line;
    row.fields.clear();
    for (;;) {
        std::string field;
        std::size_t q = pos;
        while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
        if (q < text.size() && text[q] == '"') {
            int startLine = line;
            pos = q + 1;
            for (;;) {
                if (atEnd()) throw GtfsError(file_, startLine, "a quoted field is not closed");
                char c = text[pos];
                if (c == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                if (c == '\n' || (c == '\r' && !(pos + 1 < text.size() && text[pos + 1] == '\n'))) ++line;
                field += c;
                ++pos;
            }
            // Anything between the closing quote and the next comma is kept
            // as it stands rather than refused.
            std::size_t b = pos;
            while (!atEnd() && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n') ++pos;
            field += trimmed(text.substr(b, pos - b));
        } else {
            std::size_t b = pos;
            while (!atEnd() && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n') ++pos;
            field = trimmed(text.substr(b, pos - b));
        }
        row.fields.push_back(std::move(field));
        if (!atEnd() && text[pos] == ',') {
            ++pos;
            continue;
        }
        if (!skipLineEnd()) pos = text.size();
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

const std::string& CsvTable::field(const CsvRow& row, int column) {
    static const std::string empty;
    if (column < 0 || static_cast<std::size_t>(column) >= row.fields.size()) return empty;
    return row.fields[static_cast<std::size_t>(column)];
}

}  // namespace hy3::gtfs
