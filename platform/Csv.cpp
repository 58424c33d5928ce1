/*
 * Splits comma-separated text into records in one forward pass. next() finds the start of a
 * record, then reads field after field, quoted or unquoted, until no comma follows. peek() looks
 * ahead without taking anything and calls refill() when the buffer is too short; consume() moves
 * the position. Over text in memory the view is the caller's text and nothing is refilled. The
 * line count moves in skipLineEnd() and, for breaks inside quotes, in readQuoted().
 */
#include "platform/Csv.h"

#include <algorithm>
#include <cstring>

namespace platform::csv {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

bool isBlank(int c) { return c == ' ' || c == '\t'; }

void trim(std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    // The tail goes first: erasing the front would shift the text and make e point to the wrong
    // place.
    s.erase(e);
    s.erase(0, b);
}

std::string describe(CsvError::Kind kind, std::size_t field) {
    switch (kind) {
    case CsvError::Kind::NotClosed: return "a quoted field is not closed";
    case CsvError::Kind::TextAfterQuote: return "text after the closing quote of field " + std::to_string(field);
    case CsvError::Kind::TooLong: break;
    }
    return "the record is too long";
}

}  // namespace

CsvError::CsvError(Kind kind, int line, std::size_t field)
    : std::runtime_error(describe(kind, field)), kind_(kind), line_(line), field_(field) {}

std::size_t CsvTextSource::read(char* into, std::size_t size) {
    std::size_t n = std::min(size, text_.size());
    std::memcpy(into, text_.data(), n);
    text_.remove_prefix(n);
    return n;
}

// ended_ starts true, which keeps refill() away from in_, null here.
CsvReader::CsvReader(std::string_view text, CsvOptions options)
    : options_(std::move(options)), view_(text), ended_(true) {
    if (options_.skipBom && text.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

CsvReader::CsvReader(std::unique_ptr<CsvSource> in, CsvOptions options)
    : options_(std::move(options)), in_(std::move(in)) {
    // This look ahead already reads from the source, so a fault of the source can come out of the
    // constructor.
    if (options_.skipBom && peek(0) == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) pos_ = 3;
}

// Returns the byte `ahead` places past pos_, or -1 when the input ends before it. A source may
// hand over less than was asked for, so reading repeats until that byte is there or a read gives
// 0.
int CsvReader::refill(std::size_t ahead) {
    while (!ended_ && pos_ + ahead >= buffer_.size()) {
        // What was taken already goes; the rest moves to the front.
        buffer_.erase(0, pos_);
        pos_ = 0;
        std::size_t had = buffer_.size();
        buffer_.resize(had + kChunkBytes);
        std::size_t got = in_->read(buffer_.data() + had, kChunkBytes);
        buffer_.resize(had + got);
        if (got == 0) ended_ = true;
        // The buffer may have moved, so the view is taken anew; pointers into the old view are
        // invalid after a refill.
        view_ = buffer_;
    }
    return pos_ + ahead < view_.size() ? static_cast<unsigned char>(view_[pos_ + ahead]) : -1;
}

void CsvReader::consume(std::size_t bytes) {
    pos_ += bytes;
    recordBytes_ += bytes;
    if (options_.maxRecordBytes != 0 && recordBytes_ > options_.maxRecordBytes)
        throw CsvError(CsvError::Kind::TooLong, recordLine_, 0);
}

void CsvReader::skipLineEnd() {
    int c = peek();
    if (!isLineEnd(c)) return;
    advance();
    // CR LF is taken as a pair and counts as one line.
    if (c == '\r' && peek() == '\n') advance();
    ++line_;
}

// Moves past blank and comment lines; true when a record follows. Blanks
// that begin a record stay unless blanks are trimmed.
bool CsvReader::skipToRecord() {
    if (!options_.skipBlankLines) return peek() >= 0;
    for (;;) {
        recordLine_ = line_;
        recordBytes_ = 0;
        std::size_t blanks = 0;
        if (options_.trimBlanks)
            while (isBlank(peek())) advance();
        else
            while (isBlank(peek(blanks))) ++blanks;
        int c = peek(blanks);
        const bool comment = options_.skipCommentLines && c == '#';
        if (c >= 0 && !isLineEnd(c) && !comment) return true;
        // Blanks only looked at so far are taken now, since the line turned out to be no record.
        consume(blanks);
        while (peek() >= 0 && !isLineEnd(peek())) advance();
        if (peek() < 0) return false;
        skipLineEnd();
    }
}

void CsvReader::readQuoted(CsvRecord& record, std::string& field, int fieldLine) {
    // The field is not in the record yet, so its 1-based number is one more than the fields
    // stored.
    const std::size_t number = record.fields.size() + 1;
    advance();
    for (;;) {
        int c = peek();
        if (c < 0) {
            if (options_.unclosedQuoteIsError) throw CsvError(CsvError::Kind::NotClosed, fieldLine, number);
            record.notes.push_back({CsvNote::Kind::NotClosed, number, {}});
            return;
        }
        if (c == '"') {
            // Inside quotes, a""b reads as a"b; a single quote ends the field.
            if (peek(1) == '"') {
                field += '"';
                advance();
                advance();
                continue;
            }
            advance();
            break;
        }
        // CR LF is counted at its LF, so a CR counts only when no LF follows. The bytes themselves
        // stay in the field.
        if (options_.lineEnds && (c == '\n' || (c == '\r' && peek(1) != '\n'))) ++line_;
        field += static_cast<char>(c);
        advance();
    }
    if (options_.afterQuote == AfterQuote::Refuse) {
        while (isBlank(peek())) advance();
        if (!endsField(peek())) throw CsvError(CsvError::Kind::TextAfterQuote, line_, number);
        return;
    }
    // For "ab" cd followed by a comma, rest becomes cd: Append makes the field abcd, Ignore keeps
    // ab and notes cd.
    std::string rest;
    for (int c = peek(); !endsField(c); c = peek()) {
        rest += static_cast<char>(c);
        advance();
    }
    trim(rest);
    if (options_.afterQuote == AfterQuote::Append)
        field += rest;
    else if (!rest.empty())
        record.notes.push_back({CsvNote::Kind::TextIgnored, number, std::move(rest)});
}

void CsvReader::readUnquoted(std::string& field) {
    // Whole runs of the buffer at a time: most fields are unquoted.
    for (;;) {
        // Refilling comes before the pointers are taken, as it would invalidate them.
        if (pos_ >= view_.size() && refill(0) < 0) break;
        const char* b = view_.data() + pos_;
        const char* e = view_.data() + view_.size();
        const char* q = b;
        if (options_.lineEnds)
            while (q < e && *q != ',' && *q != '\r' && *q != '\n') ++q;
        else
            while (q < e && *q != ',') ++q;
        field.append(b, q);
        consume(static_cast<std::size_t>(q - b));
        // Stopping before e means a comma or line end was found; otherwise the field goes on in
        // the next piece.
        if (q < e) break;
    }
    if (options_.trimBlanks) trim(field);
}

bool CsvReader::next(CsvRecord& record) {
    if (!skipToRecord()) return false;
    record.line = line_;
    record.fields.clear();
    record.notes.clear();
    for (;;) {
        std::string field;
        // Kept because a quoted field with line breaks moves line_ on.
        const int fieldLine = line_;
        if (options_.trimBlanks)
            while (isBlank(peek())) advance();
        if (peek() == '"')
            readQuoted(record, field, fieldLine);
        else
            readUnquoted(field);
        if (options_.onField) options_.onField(field, fieldLine);
        record.fields.push_back(std::move(field));
        // A comma promises another field even at the end of the text: "a,b," gives three, the last
        // one empty.
        if (peek() == ',') {
            advance();
            continue;
        }
        skipLineEnd();
        return true;
    }
}

std::string quoteField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace platform::csv
