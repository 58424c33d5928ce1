/*
 * Turns reading-dictionary text into a map from name to reading, edits one entry of such a file,
 * and holds the two dictionaries in force. Every text goes through parse, which is all or nothing:
 * the first fault empties the map and leaves a message. An edit reads and checks the file,
 * replaces or appends one line, parses the result again and only then saves. The user's and the
 * route's dictionaries are shared pointers behind one mutex; givenReading decides between two that
 * its caller passes in.
 */
#include "platform/NameReadings.h"

#include "platform/Csv.h"
#include "platform/FileIo.h"
#include "platform/JapaneseReading.h"

#include <mutex>
#include <vector>

namespace platform::reading {
namespace {

// The katakana range stops at U+30FA and the long mark U+30FC is let in by itself, so the middle
// dot between them, U+30FB, is refused.
bool isReadingChar(char32_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || c == ' ' || c == 0x3000;
}

// Why `s` cannot be a field of its kind, "" when it can.
std::string fieldFault(const std::string& s, bool reading, bool name) {
    // Tested first, so that an overlong field is never decoded and never quoted in a message.
    if (s.size() > kMaxNameBytes) return "longer than " + std::to_string(kMaxNameBytes) + " bytes";
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const char32_t c = nextChar(s, i);
        // Strict UTF-8: no broken, overlong or surrogate sequences.
        const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // U+FFFD is accepted only where its own three bytes stand in the text; over other bytes it
        // marks a broken sequence. The length test refuses overlong forms: a '/' spread over two
        // bytes takes 2 where the shortest is 1.
        if ((c == 0xFFFD && s.compare(at, 3, "\xEF\xBF\xBD") != 0) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ||
            i - at != shortest)
            return "not UTF-8";
        // An accepted field therefore holds no line break, which addNameReading relies on when it
        // replaces an entry by its line number.
        if (c < 0x20 || c == 0x7F) return "a control character or line break";
        if (reading && !isReadingChar(c)) return "not kana: " + s;
        if (name && (c == ' ' || c == 0x3000 || c == U'《' || c == U'》' || c == U'｜' || c == '|'))
            return "a blank or a ruby mark in the name";
    }
    // An empty field passes here; parse decides which columns may be empty.
    return {};
}

std::string lineOf(const std::string& name, const NameReading& e) {
    std::string line = csv::quoteField(name) + "," + csv::quoteField(e.reading);
    if (!e.english.empty()) line += "," + csv::quoteField(e.english);
    return line;
}

// lineOfName holds the reader's line numbers, counted from 1, so that an entry can be replaced
// where it stands. It is not cleared on a fault, so it means something only while readings.ok()
// holds.
struct Parsed {
    NameReadings readings;
    std::map<std::string, int> lineOfName;
};

Parsed parse(std::string_view text, const std::string& fileName) {
    Parsed p;
    NameReadings& r = p.readings;
    // Setting the error is what makes ok() false; the map is cleared with it so that no caller can
    // use half a file.
    auto fail = [&](int line, const std::string& why) {
        r.byName.clear();
        r.error = fileName + ", line " + std::to_string(line) + ": " + why;
    };
    csv::CsvOptions options;
    options.trimBlanks = true;
    options.skipCommentLines = true;
    // 4 * 200 = 800 bytes: three full fields take 600, which leaves 200 for commas, quotes and
    // blanks.
    options.maxRecordBytes = 4 * kMaxNameBytes;
    try {
        csv::CsvReader reader(text, options);
        csv::CsvRecord rec;
        while (reader.next(rec)) {
            auto& f = rec.fields;
            if (f.size() < 2 || f.size() > 3) {
                fail(rec.line, "expected name,reading or name,reading,English");
                return p;
            }
            // One row a column, as the {reading, name} flags of fieldFault: the name, its reading,
            // then the English, which has neither restriction.
            const bool kinds[3][2] = {{false, true}, {true, false}, {false, false}};
            for (std::size_t k = 0; k < f.size(); ++k) {
                std::string why = fieldFault(f[k], kinds[k][0], kinds[k][1]);
                if (why.empty() && k < 2 && f[k].empty()) why = k == 0 ? "no name" : "no reading";
                if (!why.empty()) {
                    fail(rec.line, why);
                    return p;
                }
            }
            // Has to come before the assignment below, which would silently replace the earlier
            // entry.
            if (r.byName.count(f[0])) {
                fail(rec.line, f[0] + " is given twice");
                return p;
            }
            // Tested before inserting: at 9999 entries one more is taken, at 10000 the next is
            // refused.
            if (r.byName.size() == kMaxNameReadingsEntries) {
                fail(rec.line, "more than " + std::to_string(kMaxNameReadingsEntries) + " entries");
                return p;
            }
            r.byName[f[0]] = {f[1], f.size() > 2 ? f[2] : std::string()};
            p.lineOfName[f[0]] = rec.line;
        }
    } catch (const csv::CsvError& e) {
        fail(e.line(), e.kind() == csv::CsvError::Kind::TooLong ? "line too long" : "broken quotes");
    }
    return p;
}

// Without a '/' find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string fileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The file's text; false with `error` set when it cannot be read (a
// missing file is empty text).
bool readText(const std::string& path, std::string& text, std::string& error) {
    files::Failure failure;
    files::ReadStatus status = files::readFile(path, kMaxNameReadingsBytes, text, &failure);
    if (status == files::ReadStatus::Missing) {
        text.clear();
        return true;
    }
    if (status != files::ReadStatus::Read) {
        error = path + ": " + files::describe(status, failure, kMaxNameReadingsBytes);
        return false;
    }
    return true;
}

// Guards both the user's and the route's pointer below; neither may be touched without it.
std::mutex& installedMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const NameReadings>& installed() {
    static std::shared_ptr<const NameReadings> r;
    return r;
}
std::shared_ptr<const NameReadings>& installedRoute() {
    static std::shared_ptr<const NameReadings> r;
    return r;
}

}  // namespace

// The pointer leads into the map, so it is good only while this dictionary lives; keep the shared
// pointer that owns it.
const NameReading* NameReadings::find(std::string_view name) const {
    auto it = byName.find(std::string(name));
    return it == byName.end() ? nullptr : &it->second;
}

NameReadings parseNameReadings(std::string_view text, const std::string& fileName) {
    return parse(text, fileName).readings;
}

NameReadings readNameReadings(const std::string& path) {
    std::string text, error;
    if (!readText(path, text, error)) {
        NameReadings r;
        r.error = error;
        return r;
    }
    return parseNameReadings(text, fileNameOf(path));
}

// Nothing is written until the old text, the new line and the joined result have each passed the
// parser, so a refusal leaves the file as it was.
bool addNameReading(const std::string& path, const std::string& name, const NameReading& entry, std::string& error) {
    std::string text;
    if (!readText(path, text, error)) return false;
    Parsed p = parse(text, fileNameOf(path));
    if (!p.readings.ok()) {
        error = p.readings.error;
        return false;
    }
    // The new line must read back as the entry.
    const std::string line = lineOf(name, entry);
    NameReadings alone = parseNameReadings(line, fileNameOf(path));
    // A line skipped as a comment parses without error but yields no entry, hence the lookup as
    // well as ok().
    if (!alone.ok() || !alone.find(name)) {
        error = alone.ok() ? name + ": not a name the file can hold" : alone.error;
        return false;
    }
    // Lines as the CSV reader counts them: ended by CR LF, LF or a lone CR.
    std::vector<std::string> lines;
    // The first line's ending is used for the whole output.
    bool crlf = false;
    for (std::size_t b = 0; b < text.size();) {
        std::size_t e = text.find_first_of("\r\n", b);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(b, e - b));
        if (lines.size() == 1 && text.compare(e, 2, "\r\n") == 0) crlf = true;
        // CR LF is stepped over as one ending; taken as two it would add an empty line and shift
        // every later number. At the end of the text the comparison sees an empty string, and b
        // passes the size, which ends the loop.
        b = e + (text.compare(e, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (auto it = p.lineOfName.find(name); it != p.lineOfName.end()) {
        lines.at(static_cast<std::size_t>(it->second - 1)) = line;
    } else {
        if (lines.empty()) lines.push_back("# name,reading[,English]");
        lines.push_back(line);
    }
    std::string out;
    for (const auto& l : lines) out += l + (crlf ? "\r\n" : "\n");
    // The file must still be one the reader takes.
    if (out.size() > kMaxNameReadingsBytes) {
        error = fileNameOf(path) + ": would be larger than " + std::to_string(kMaxNameReadingsBytes) + " bytes";
        return false;
    }
    // Finds what the new line alone cannot show, such as an entry too many.
    if (NameReadings whole = parseNameReadings(out, fileNameOf(path)); !whole.ok()) {
        error = whole.error;
        return false;
    }
    files::Failure failure;
    files::SaveOptions save;
    save.makeFolders = true;
    if (!files::saveFile(path, out, &failure, save)) {
        error = failure.path + ": cannot be written (error " + std::to_string(failure.error) + ")";
        return false;
    }
    return true;
}

std::shared_ptr<const NameReadings> setNameReadings(std::shared_ptr<const NameReadings> readings) {
    std::lock_guard lock(installedMutex());
    // After the swap the parameter holds the old dictionary, so if this was its last owner it is
    // freed by the caller, outside the lock.
    std::swap(installed(), readings);
    return readings;
}

std::shared_ptr<const NameReadings> nameReadings() {
    std::lock_guard lock(installedMutex());
    // Returns a copy of the pointer, so a reader keeps its dictionary alive while another thread
    // installs a new one.
    return installed();
}

}  // namespace platform::reading

namespace platform::reading {

std::shared_ptr<const NameReadings> setRouteReadings(std::shared_ptr<const NameReadings> names) {
    std::lock_guard lock(installedMutex());
    std::swap(installedRoute(), names);
    return names;
}

std::shared_ptr<const NameReadings> routeReadings() {
    std::lock_guard lock(installedMutex());
    return installedRoute();
}

// Collects the readings written in the texts, then looks each stop name up by exact match. With
// 市役所前《しやくしょまえ》 in a text, the stop 市役所前 gets that reading, but a stop 市役所 gets an empty one. When
// texts disagree, the first one counts, since try_emplace keeps what is there.
NameReadings routeNames(const std::vector<std::string>& stopNames, const std::vector<std::string>& texts) {
    std::map<std::string, std::string> written;  // word → the reading a text gives it
    for (const auto& t : texts) {
        RubyText ruby = parseRuby(t);
        for (const auto& span : ruby.spans)
            if (span.begin < span.end)
                written.try_emplace(ruby.text.substr(span.begin, span.end - span.begin), span.reading);
    }
    NameReadings r;
    for (const auto& name : stopNames) {
        // A name that carries its own reading is read by it everywhere.
        if (name.empty() || name.find("《") != std::string::npos) continue;
        auto it = written.find(name);
        // A name without a written reading is still entered; givenReading passes over it.
        r.byName[name] = {it == written.end() ? std::string() : it->second, ""};
    }
    return r;
}

// Either dictionary may be null. Only the route's entry is tested for an empty reading, because
// parse accepts none in the user's.
const NameReading* givenReading(const NameReadings* user, const NameReadings* route, std::string_view name) {
    if (user)
        if (const auto* e = user->find(name)) return e;
    if (route)
        if (const auto* e = route->find(name); e && !e->reading.empty()) return e;
    return nullptr;
}

}  // namespace platform::reading
