#include "media/BroadcastFile.h"

#include "platform/AppPaths.h"
#include "platform/Cp932.h"
#include "platform/Csv.h"
#include "platform/FileIo.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace media {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only the ASCII letters A to Z; other bytes, including those of multibyte characters, must
// match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A flag field's value, or why it reads as 0.
struct FlagReading {
    std::int16_t value = 0;
    const char* fault = nullptr;  // "is empty", ...; null when the field is a 16-bit number
};

FlagReading readFlag(std::string_view field) {
    field = trimBlanks(field);
    if (field.empty()) return {0, "is empty"};
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is dropped first:
    // "+1" reads as 1, and a lone "+" is left empty and is not a whole number.
    if (field.front() == '+') field.remove_prefix(1);
    int value = 0;
    const char* b = field.data();
    const char* e = b + field.size();
    auto [p, ec] = std::from_chars(b, e, value);
    if (ec == std::errc::result_out_of_range) return {0, "does not fit in 16 bits"};
    // Parsing must reach the end of the field, so "1x" is a fault and reads as 0 rather than 1.
    if (ec != std::errc() || p != e || b == e) return {0, "is not a whole number"};
    // Catches values that fit an int but not the 16-bit result, such as 40000.
    if (value < INT16_MIN || value > INT16_MAX) return {0, "does not fit in 16 bits"};
    return {static_cast<std::int16_t>(value), nullptr};
}

// Splits a line into its fields; with `problems`, notes a quote that is not
// closed and text after a closing quote.
std::vector<std::string> splitFields(std::string_view line, std::vector<std::string>* problems) {
    platform::csv::CsvOptions options;
    options.skipBom = false;
    options.trimBlanks = true;
    options.skipBlankLines = false;
    // The reader gets one line at a time, already cut by forEachLine, so it must not look for line
    // ends itself.
    options.lineEnds = false;
    options.unclosedQuoteIsError = false;
    options.afterQuote = platform::csv::AfterQuote::Ignore;
    platform::csv::CsvReader reader(line, options);
    platform::csv::CsvRecord record;
    // When the reader yields no record the result is still one empty field, because entryOf reads
    // the first field without a check.
    if (!reader.next(record)) return {std::string()};
    if (problems) {
        for (const platform::csv::CsvNote& note : record.notes) {
            const std::string fieldNo = std::to_string(note.field);
            if (note.kind == platform::csv::CsvNote::Kind::NotClosed)
                problems->push_back("the double quote that opens field " + fieldNo +
                                    " is not closed; the field runs to the end of the line");
            else
                problems->push_back("\"" + note.text + "\" after the closing double quote of field " + fieldNo +
                                    " is ignored");
        }
    }
    // A member of a local is not moved implicitly on return; without std::move the strings would
    // be copied.
    return std::move(record.fields);
}

// The problems of a flag field that reads as something else than it says,
// or that has no meaning.
void checkFlag(const std::vector<std::string>& fields, std::size_t index, std::int16_t value,
               std::vector<std::string>& problems) {
    const bool link = index == 1;
    const std::string name = link ? "the link flag" : "the sound flag";
    // An absent field is not reported here, since checkBroadcastData words that case itself.
    if (index >= fields.size()) return;
    FlagReading r = readFlag(fields[index]);
    const std::string_view given = trimBlanks(fields[index]);
    // A faulty field has the value 0, which is in range for both flags, so the fault has to be
    // tested before the ranges.
    if (r.fault) {
        problems.push_back(name + (given.empty() ? std::string() : " \"" + std::string(given) + "\"") + " " + r.fault +
                           "; it reads as 0");
    } else if (link && value != 0 && value != 1) {
        problems.push_back(name + " " + std::to_string(value) + " is neither 0 nor 1; it links nothing");
    } else if (!link && (value < 0 || value > 3)) {
        problems.push_back(name + " " + std::to_string(value) + " is not 0 to 3; no sound plays");
    }
}

// Calls fn(lineNumber, line, rawLine) for each line of the bytes: the line
// in UTF-8 and as it stands in the file, both without their line end. A
// line feed is never part of a character in either encoding, so the bytes
// are decoded a block of whole lines at a time and no second copy of the
// whole file is made.
template <typename Fn>
void forEachLine(std::string_view bytes, platform::text::Encoding encoding, Fn fn) {
    constexpr std::size_t kBlock = 64 * 1024;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    auto withoutCr = [](std::string_view l) { return !l.empty() && l.back() == '\r' ? l.substr(0, l.size() - 1) : l; };
    int lineNo = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        // A block runs to the first line feed at or after 64 KiB from its start, so no line is
        // split between blocks. When no more than 64 KiB remain, or no further line feed is found,
        // it takes the rest of the file.
        std::size_t end = pos + kBlock >= bytes.size() ? std::string_view::npos : bytes.find('\n', pos + kBlock);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::string_view raw = bytes.substr(pos, end - pos);
        // Only the file's first bytes can be its byte-order mark.
        std::string text;
        // A later block may happen to start with the same three bytes as a byte-order mark. There
        // they are text, so they are put back by hand and only what follows them is decoded.
        if (pos > 0 && encoding == platform::text::Encoding::Utf8 && raw.substr(0, kBom.size()) == kBom)
            text = std::string(kBom) + platform::text::decode(raw.substr(kBom.size()), encoding);
        else
            text = platform::text::decode(raw, encoding);
        for (std::size_t r = 0, t = 0; r < raw.size();) {
            const std::size_t rn = std::min(raw.find('\n', r), raw.size());
            const std::size_t tn = std::min(text.find('\n', t), text.size());
            if (!fn(++lineNo, withoutCr(std::string_view(text).substr(t, tn - t)), withoutCr(raw.substr(r, rn - r))))
                return;
            r = rn + 1;
            t = tn + 1;
        }
        pos = end;
    }
}

// Needs at least one field. Flags the line doesn't have keep the defaults of AnnouncementEntry.
AnnouncementEntry entryOf(const std::vector<std::string>& f) {
    AnnouncementEntry entry;
    entry.Text = f[0];
    if (f.size() > 1) entry.LinkFlag = parseFlag(f[1]);
    if (f.size() > 2) entry.SoundFlag = parseFlag(f[2]);
    return entry;
}

}  // namespace

std::string locateBroadcastFile(const std::string& folder, const std::string& route) {
    const std::string dir = platform::paths::withTrailingSlash(folder);
    const std::string name = route + "tp.csv";
    const std::string exact = dir + name;
    if (platform::paths::fileExists(exact)) return exact;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
    if (!d) return exact;
    while (const dirent* e = readdir(d.get())) {
        if (equalsIgnoringCase(e->d_name, name) && platform::paths::fileExists(dir + e->d_name)) return dir + e->d_name;
    }
    return exact;
}

std::int16_t parseFlag(std::string_view field) { return readFlag(field).value; }

std::vector<std::string> splitBroadcastLine(std::string_view line) { return splitFields(line, nullptr); }

BroadcastData parseBroadcastData(std::string_view bytes) {
    // The cut comes before encoding detection, so bytes after the 0x1A mark influence neither the
    // encoding nor the entries.
    if (auto eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
    BroadcastData data;
    data.encoding = platform::text::detectEncoding(bytes);
    if (data.encoding == platform::text::Encoding::Utf16) {
        data.status = BroadcastStatus::Utf16;
        return data;
    }
    data.status = BroadcastStatus::Loaded;
    forEachLine(bytes, data.encoding, [&](int lineNo, std::string_view line, std::string_view) {
        // Blank lines give no entry but still count in lineNo, so an entry's index can't be taken
        // for its line number.
        if (trimBlanks(line).empty()) return true;
        std::vector<std::string> f = splitFields(line, nullptr);
        // One such line rejects the whole file, including entries already read. An unquoted comma
        // is enough: a,b,1,2 has four fields, whereas "a,b",1,2 has three.
        if (f.size() > 3) {
            data.status = BroadcastStatus::TooManyFields;
            data.line = lineNo;
            data.entries.clear();
            return false;
        }
        data.entries.push_back(entryOf(f));
        return true;
    });
    return data;
}

BroadcastCheck checkBroadcastData(std::string_view bytes) {
    BroadcastCheck check;
    if (auto eof = bytes.find('\x1A'); eof != std::string_view::npos) {
        check.endOfFileLine = static_cast<int>(std::count(bytes.begin(), bytes.begin() + eof, '\n')) + 1;
        bytes = bytes.substr(0, eof);
    }
    check.encoding = platform::text::detectEncoding(bytes);
    if (check.encoding == platform::text::Encoding::Utf16) return check;
    forEachLine(bytes, check.encoding, [&](int lineNo, std::string_view line, std::string_view raw) {
        if (trimBlanks(line).empty()) return true;

        BroadcastLine l;
        l.line = lineNo;
        std::vector<std::string> f = splitFields(line, &l.problems);
        l.fields = f.size();
        if (line.find(platform::cp932::kReplacement) != std::string_view::npos) {
            const std::size_t at = platform::text::firstInvalidByte(raw, check.encoding);
            if (at != std::string_view::npos)
                l.problems.insert(l.problems.begin(), platform::text::invalidByteProblem(raw[at], check.encoding) +
                                                          "; it reads as \"\xEF\xBF\xBD\"");
        }
        if (f.size() > 3) {
            l.problems.push_back(std::to_string(f.size()) +
                                 " fields where a line holds three, so the program reads no line of the file"
                                 " (enclose a text holding a comma in double quotes)");
            if (check.tooManyFieldsLine == 0) check.tooManyFieldsLine = lineNo;
        } else {
            l.entry = entryOf(f);
            if (f.size() == 1) l.problems.push_back("no link flag and no sound flag; both read as 0");
            if (f.size() == 2) l.problems.push_back("no sound flag; it reads as 0");
            checkFlag(f, 1, l.entry.LinkFlag, l.problems);
            checkFlag(f, 2, l.entry.SoundFlag, l.problems);
        }
        check.lines.push_back(std::move(l));
        return true;
    });
    return check;
}

BroadcastData readBroadcastFile(const std::string& path) {
    std::string bytes;
    // A failed read returns a default-constructed result without parsing anything.
    if (platform::files::readFile(path, kMaxBroadcastFileBytes, bytes) != platform::files::ReadStatus::Read) return {};
    return parseBroadcastData(bytes);
}

}  // namespace media
