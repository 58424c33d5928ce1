#pragma once
// The one reader of comma-separated text in this program: the fare CSV, the
// tables of a GTFS feed, the lines of a broadcast file and the route index.
//
// Fields are separated by commas; a field may be enclosed in double quotes,
// which are not part of it ("" inside stands for one quote), so that it can
// hold commas and line breaks. A record ends at CR LF, LF or a lone CR.
// What differs between the formats is in CsvOptions; the defaults are the
// strictest reading.
//
// Input is taken in pieces from a CsvSource, so that a large file is never
// held whole; a text in memory is a CsvTextSource.
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::csv {

// Bytes read in pieces: a file, an entry of an archive, text in memory.
class CsvSource {
public:
    virtual ~CsvSource() = default;
    // Up to `size` bytes into `into`; 0 at the end. A fault is thrown.
    virtual std::size_t read(char* into, std::size_t size) = 0;
};

// Text in memory, which must outlive the source.
class CsvTextSource : public CsvSource {
public:
    explicit CsvTextSource(std::string_view text) : text_(text) {}
    std::size_t read(char* into, std::size_t size) override;

private:
    std::string_view text_;
};

// What to do with text between a closing quote and the next comma.
enum class AfterQuote {
    Refuse,  // blanks only; anything else is an error
    Append,  // kept, blanks around it dropped, after the quoted text
    Ignore,  // dropped (and noted)
};

struct CsvOptions {
    bool skipBom = true;               // a UTF-8 byte-order mark at the start is skipped
    bool trimBlanks = false;           // blanks before a field and around an unquoted field are dropped
    bool skipBlankLines = true;        // a line of blanks only is no record
    bool skipCommentLines = false;     // nor one whose first non-blank is '#'
    bool lineEnds = true;              // false: the text is one record; CR and LF are ordinary bytes
    bool unclosedQuoteIsError = true;  // false: the field runs to the end of the text (and is noted)
    AfterQuote afterQuote = AfterQuote::Refuse;
    std::size_t maxRecordBytes = 0;  // a longer record (blank lines before it counted) is an error; 0: no limit
    // Called with each field as it is read and the line it starts on; may
    // throw to refuse it.
    std::function<void(const std::string& field, int line)> onField;
};

// A fault in the text, on a line (1-based).
class CsvError : public std::runtime_error {
public:
    enum class Kind { NotClosed, TextAfterQuote, TooLong };
    CsvError(Kind kind, int line, std::size_t field);
    Kind kind() const { return kind_; }
    int line() const { return line_; }
    std::size_t field() const { return field_; }  // 1-based

private:
    Kind kind_;
    int line_;
    std::size_t field_;
};

// Something read leniently: a quote not closed, or text after a closing
// quote that was dropped.
struct CsvNote {
    enum class Kind { NotClosed, TextIgnored };
    Kind kind;
    std::size_t field;  // 1-based
    std::string text;   // the ignored text, blanks around it dropped
};

struct CsvRecord {
    int line = 0;  // where the record starts
    std::vector<std::string> fields;
    std::vector<CsvNote> notes;
};

class CsvReader {
public:
    CsvReader(std::unique_ptr<CsvSource> in, CsvOptions options = {});
    // The same over text in memory, which must outlive the reader.
    CsvReader(std::string_view text, CsvOptions options = {});

    // The next record; false at the end. A fault is a CsvError.
    bool next(CsvRecord& record);
    // The line the reader stands on: after the last record, the line count.
    int line() const { return line_; }

private:
    int peek(std::size_t ahead = 0) {
        if (pos_ + ahead < view_.size()) return static_cast<unsigned char>(view_[pos_ + ahead]);
        return refill(ahead);
    }
    int refill(std::size_t ahead);
    void advance() { consume(1); }
    void consume(std::size_t bytes);
    bool isLineEnd(int c) const { return options_.lineEnds && (c == '\r' || c == '\n'); }
    bool endsField(int c) const { return c < 0 || c == ',' || isLineEnd(c); }
    void skipLineEnd();
    bool skipToRecord();
    void readQuoted(CsvRecord& record, std::string& field, int fieldLine);
    void readUnquoted(std::string& field);

    CsvOptions options_;
    std::unique_ptr<CsvSource> in_;  // null over text in memory
    std::string buffer_;             // what was read from in_ and not yet taken
    std::string_view view_;          // the text, or buffer_
    std::size_t pos_ = 0;
    bool ended_ = false;
    int line_ = 1;
    int recordLine_ = 1;
    std::size_t recordBytes_ = 0;
};

// A field as CSV writes it: quoted, with quotes doubled, when it holds a
// comma, a double quote or a line break; as it is otherwise.
std::string quoteField(std::string_view text);

}  // namespace platform::csv
