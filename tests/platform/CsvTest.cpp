// The one CSV reader: the options in which the fare CSV, the feed tables
// and the broadcast lines differ, and reading across the pieces of a stream.
#include "platform/Csv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace csv = platform::csv;

namespace {

// The record is reused for each call of next, so its fields are copied into the result. A CsvError
// passes through to the caller, and the rows read before it are lost.
std::vector<std::vector<std::string>> readAll(std::string_view text, const csv::CsvOptions& options = {}) {
    csv::CsvReader reader(text, options);
    csv::CsvRecord record;
    std::vector<std::vector<std::string>> out;
    while (reader.next(record)) out.push_back(record.fields);
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

// Gives its text a byte at a time, so that every field crosses a piece.
class Trickle : public csv::CsvSource {
public:
    explicit Trickle(std::string text) : text_(std::move(text)) {}
    // Returning 0 tells the reader that the text has ended.
    std::size_t read(char* into, std::size_t size) override {
        if (pos_ >= text_.size() || size == 0) return 0;
        *into = text_[pos_++];
        return 1;
    }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

TEST(Csv, StrictReadingKeepsBlanksAndRefusesTextAfterAQuote) {
    // The byte order mark is dropped, blanks around a field stay and a doubled quote becomes one.
    // The empty line and the line of two blanks give no record. The line break inside quotes is
    // content, the lone CR ends a record, and the last comma leaves an empty field behind it.
    EXPECT_EQ(readAll("\xEF\xBB\xBF a ,\"b,\"\"c\"\"\"\r\n\n  \r\n\"x\ny\"\rz,"),
              (Rows{{" a ", "b,\"c\""}, {"x\ny"}, {"z", ""}}));
    EXPECT_EQ(readAll("# not a comment\n"), (Rows{{"# not a comment"}}));
    try {
        readAll("1,2\n\"a\"  b\n");
        FAIL();
    } catch (const csv::CsvError& e) {
        EXPECT_EQ(e.kind(), csv::CsvError::Kind::TextAfterQuote);
        EXPECT_EQ(e.line(), 2);
        EXPECT_STREQ(e.what(), "text after the closing quote of field 1");
    }
    try {
        readAll("a\n\"open\n\nstill");
        FAIL();
    } catch (const csv::CsvError& e) {
        EXPECT_EQ(e.kind(), csv::CsvError::Kind::NotClosed);
        EXPECT_EQ(e.line(), 2);  // where the quote opens
    }
}

TEST(Csv, LenientOptions) {
    csv::CsvOptions o;
    o.trimBlanks = true;
    o.skipCommentLines = true;
    o.afterQuote = csv::AfterQuote::Append;
    // The comment line is skipped although blanks stand before its "#". The text after the closing
    // quote is joined on without the blank between them, so "q" and rest give qrest.
    EXPECT_EQ(readAll("  # c\n a , \"q\" rest ,b\n", o), (Rows{{"a", "qrest", "b"}}));

    o.afterQuote = csv::AfterQuote::Ignore;
    o.unclosedQuoteIsError = false;
    // Line breaks no longer end a record, so the whole text is one record and the CR LF stays in
    // the second field.
    o.lineEnds = false;
    // Read directly and not through readAll, which keeps the fields but drops the notes.
    csv::CsvReader reader(std::string_view("\"a\" x ,\"b\r\nc"), o);
    csv::CsvRecord r;
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.fields, (std::vector<std::string>{"a", "b\r\nc"}));
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].kind, csv::CsvNote::Kind::TextIgnored);
    EXPECT_EQ(r.notes[0].text, "x");
    EXPECT_EQ(r.notes[1].kind, csv::CsvNote::Kind::NotClosed);
    // Fields are counted from 1, so this is the field that starts with b.
    EXPECT_EQ(r.notes[1].field, 2u);
    EXPECT_FALSE(reader.next(r));
}

TEST(Csv, StreamInPiecesCountsLinesAndLimitsARecord) {
    csv::CsvOptions o;
    o.maxRecordBytes = 12;
    csv::CsvReader reader(std::make_unique<Trickle>("\xEF\xBB\xBF\"a\"\"\nb\",c\r\n\n123456789012,9\n"), o);
    csv::CsvRecord r;
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.line, 1);
    EXPECT_EQ(r.fields, (std::vector<std::string>{"a\"\nb", "c"}));
    try {
        reader.next(r);
        FAIL();
    } catch (const csv::CsvError& e) {
        EXPECT_EQ(e.kind(), csv::CsvError::Kind::TooLong);
        EXPECT_EQ(e.line(), 4);
    }
}

// The lines that records and faults are reported on, after line breaks of
// every kind inside and outside quotes; over text in memory and a byte at a
// time, where a CR LF falls across two pieces.
TEST(Csv, LineBreaksInsideQuotesCountOnceEach) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> recordLines;
        int errorLine;  // 0: no fault
    } cases[] = {
        {"CR LF in quotes", "\"a\r\nb\",c\r\nd\r\n", {1, 3}, 0},
        {"two CR LF in quotes", "\"a\r\n\r\nb\"\r\nd\r\n", {1, 4}, 0},
        {"LF in quotes", "\"a\nb\",c\nd\n", {1, 3}, 0},
        {"lone CR in quotes", "\"a\rb\",c\rd\r", {1, 3}, 0},
        {"CR LF in quotes, then a blank line", "x\r\n\"a\r\nb\"\r\n\r\nd", {1, 2, 5}, 0},
        {"text after a quote that holds CR LF", "\"a\r\nb\" c\r\n", {}, 2},
        {"text after a quote, after one that holds CR LF", "\"a\r\nb\"\r\n\"x\" y\r\n", {1}, 3},
        {"quote not closed, after one that holds CR LF", "\"a\r\nb\"\r\nc,\"d\r\ne", {1}, 3},
    };
    for (const auto& c : cases) {
        // A byte at a time, the reader sees a CR before it can know whether an LF follows, and
        // must still count the pair as one break.
        for (bool pieces : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pieces ? ", in pieces" : ""));
            csv::CsvReader reader =
                pieces ? csv::CsvReader(std::make_unique<Trickle>(c.text)) : csv::CsvReader(std::string_view(c.text));
            // Kept outside the try block, so the records read before a fault are compared as well.
            std::vector<int> lines;
            int errorLine = 0;
            try {
                for (csv::CsvRecord r; reader.next(r);) lines.push_back(r.line);
            } catch (const csv::CsvError& e) {
                errorLine = e.line();
            }
            EXPECT_EQ(lines, c.recordLines);
            EXPECT_EQ(errorLine, c.errorLine);
        }
    }
}

TEST(Csv, QuoteFieldRoundTrips) {
    for (std::string s : {"plain", "a,b", "say \"hi\"", "two\nlines", ""}) {
        // The second field keeps the line from being blank when s is empty, since a blank line
        // would give no record.
        const Rows rows = readAll(csv::quoteField(s) + ",x");
        ASSERT_EQ(rows.size(), 1u) << s;
        EXPECT_EQ(rows[0][0], s);
    }
    EXPECT_EQ(csv::quoteField("plain"), "plain");
}

}  // namespace
