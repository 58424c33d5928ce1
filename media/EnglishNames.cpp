/*
 * Turns two small per-route text files into lookup tables and back: stop numbers to English names,
 * and announcement positions to English texts. Reading goes through readWhole and readSmallFile to
 * a parse function, which splits the text with linesOf and checks each piece with textFault;
 * writing goes through writeWhole to a format function and then saveFile. Parsers and formatters
 * share the trimming, the text check and the number range, so a rule changed on one side has to
 * hold on the other. A failed parse returns an empty table with a message.
 */
#include "media/EnglishNames.h"

#include "platform/AppPaths.h"
#include "platform/FileIo.h"
#include "platform/JapaneseReading.h"
#include "platform/Romaji.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace media {
namespace {

// Cuts spaces and tabs only. The result points into the caller's text and must not outlive it.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string baseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What is wrong with a text as one name or line of these files, or "".
std::string textFault(std::string_view s) {
    // The limit counts bytes, not characters: 1000 bytes hold 333 kana of three bytes each.
    if (s.size() > kMaxEnglishTextBytes) return "longer than " + std::to_string(kMaxEnglishTextBytes) + " bytes";
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        char32_t c = platform::reading::nextChar(s, i);
        // Strict UTF-8: no broken, overlong or surrogate sequences, nothing
        // beyond U+10FFFF.
        const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // nextChar has moved i past the character, so i - start is the bytes it took. A slash
        // written as C0 AF takes two bytes where one is enough, and is refused. U+FFFD is refused
        // even when the text holds it properly encoded.
        if (c == 0xFFFD || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || i - start != shortest) return "not UTF-8";
        if (c == '\n' || c == '\r') return "a line break";
        if ((c < 0x20 && c != '\t') || c == 0x7F) return "a control character";
        // linesOf has already dropped a mark at the start of the file, so this one stands further
        // in, as when two files were joined.
        if (c == 0xFEFF) return "a byte order mark";
    }
    return {};
}

// The lines of a file's text: BOM skipped, LF or CR LF.
std::vector<std::string_view> linesOf(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    // A final line end adds no extra line, while an empty line in between is kept: "a\n\nb\n"
    // gives "a", "" and "b".
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Without a last line end nl is npos, and nl + 1 would wrap to 0: nothing would be removed
        // and the loop would never end.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return lines;
}

// Reads a small file whole. A missing file gives true with `missing` set; a
// file that is not regular, too large or unreadable gives false with `error`.
bool readSmallFile(const std::string& path, std::string& text, bool& missing, std::string& error) {
    namespace files = platform::files;
    missing = false;
    files::Failure failure;
    switch (files::readFile(path, kMaxEnglishFileBytes, text, &failure)) {
    case files::ReadStatus::Read: return true;
    // True here does not mean that text was read; the caller has to look at `missing` as well.
    case files::ReadStatus::Missing: missing = true; return true;
    case files::ReadStatus::NotAFile: error = baseName(path) + ": not a regular file"; return false;
    case files::ReadStatus::TooLarge:
        error = baseName(path) + ": larger than " + std::to_string(kMaxEnglishFileBytes / 1024) + " KiB";
        return false;
    case files::ReadStatus::Failed: break;
    }
    error = baseName(path) + ": " + std::strerror(failure.error);
    return false;
}

// A file read whole and parsed; a missing one is an empty result.
template <class Result>
Result readWhole(const std::string& path, Result (*parse)(std::string_view, const std::string&)) {
    Result result;
    std::string text;
    bool missing = false;
    // For a missing file the error is still empty, so the result is ok() and simply holds nothing.
    if (!readSmallFile(path, text, missing, result.error) || missing) return result;
    return parse(text, baseName(path));
}

// A file formatted and written whole, or not at all.
template <class Data>
bool writeWhole(const std::string& path, const Data& data, bool (*format)(const Data&, std::string&, std::string&),
                std::string& error) {
    std::string text;
    // Formatting is finished before the file is touched, so a refused entry leaves the old file as
    // it was.
    if (!format(data, text, error)) return false;
    platform::files::Failure failure;
    if (platform::files::saveFile(path, text, &failure)) return true;
    error = failure.path + ": " + std::strerror(failure.error);
    return false;
}

std::string lineError(const std::string& fileName, int line, const std::string& what) {
    return fileName + ", line " + std::to_string(line) + ": " + what;
}

}  // namespace

// ---- stop names ------------------------------------------------------------

std::string englishNamesPath(const std::string& fareFolder, const std::string& routeFileName) {
    return platform::paths::withTrailingSlash(fareFolder) + routeFileName + "en.csv";
}

EnglishNames parseEnglishNames(std::string_view text, const std::string& fileName) {
    EnglishNames names;
    int lineNo = 0;
    for (std::string_view raw : linesOf(text)) {
        // Counted before any line is skipped, so the number in a message matches what an editor
        // shows.
        ++lineNo;
        std::string_view line = trimBlanks(raw);
        if (line.empty() || line.front() == '#') continue;
        auto fail = [&](const std::string& what) {
            // Names taken from earlier lines are dropped too, so a file with one bad line gives
            // none.
            names.byStop.clear();
            names.error = lineError(fileName, lineNo, what);
            return names;
        };
        // Only the first comma separates: "3,A,B" gives stop 3 the name "A,B".
        std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) return fail("no comma between the stop number and the name");
        std::string_view number = trimBlanks(line.substr(0, comma));
        int stop = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), stop);
        // from_chars stops at the first character that does not fit, so "3x" is caught by the end
        // check and a number too big for int by ec. "+3" is refused as well; "-3" parses and fails
        // the range check below.
        if (number.empty() || ec != std::errc() || end != number.data() + number.size())
            return fail("the stop number \"" + std::string(number) + "\" is not a whole number");
        if (stop < 1 || stop > kMaxStopNumber)
            return fail("stop number " + std::to_string(stop) + " is outside 1.." + std::to_string(kMaxStopNumber));
        std::string_view name = trimBlanks(line.substr(comma + 1));
        if (name.empty()) return fail("no name for stop " + std::to_string(stop));
        if (std::string fault = textFault(name); !fault.empty()) return fail("the name has " + fault);
        // emplace keeps the first name and reports the clash, so a repeated stop number is refused
        // instead of one name silently winning.
        if (!names.byStop.emplace(stop, std::string(name)).second)
            return fail("stop " + std::to_string(stop) + " has a name already");
    }
    return names;
}

EnglishNames readEnglishNames(const std::string& path) { return readWhole(path, &parseEnglishNames); }

// Lines come out in ascending stop number, the map's order. Comment and blank lines are not in the
// map, so a file that is read and written again loses them. On failure `text` may hold the lines
// before the bad one and is not to be used.
bool formatEnglishNames(const std::map<int, std::string>& byStop, std::string& text, std::string& error) {
    text.clear();
    for (const auto& [stop, name] : byStop) {
        std::string_view trimmed = trimBlanks(name);
        // The number is tested first, then emptiness, because textFault finds nothing wrong with
        // an empty text.
        std::string fault = stop < 1 || stop > kMaxStopNumber ? "its number is outside 1..301"
                            : trimmed.empty()                 ? "an empty name"
                                                              : textFault(trimmed);
        if (!fault.empty()) {
            error = "stop " + std::to_string(stop) + ": " + fault;
            return false;
        }
        text += std::to_string(stop) + "," + std::string(trimmed) + "\n";
    }
    return true;
}

bool writeEnglishNames(const std::string& path, const std::map<int, std::string>& byStop, std::string& error) {
    return writeWhole(path, byStop, &formatEnglishNames, error);
}

std::string englishStopName(const EnglishNames& names, int stopNumber, std::string_view japaneseName,
                            platform::reading::JapaneseReader* reader) {
    // A names file that was refused has an empty map, so its stops fall through to the
    // romanisation like stops without a line.
    if (auto it = names.byStop.find(stopNumber); it != names.byStop.end()) return it->second;
    if (!reader) return {};
    return platform::romaji::stopName(japaneseName, *reader);
}

// ---- announcements ---------------------------------------------------------

std::string TapeEnglish::textOf(int entry) const {
    // The lower bound is tested first, since a negative entry cast to size_t would become huge. An
    // entry past the last line has no text, so the file may be shorter than the broadcast file.
    if (entry < 1 || static_cast<std::size_t>(entry) > texts.size()) return {};
    return texts[static_cast<std::size_t>(entry) - 1];
}

std::string tapeEnglishPath(const std::string& broadcastFolder, const std::string& route) {
    return platform::paths::withTrailingSlash(broadcastFolder) + route + "tpen.txt";
}

TapeEnglish parseTapeEnglish(std::string_view text, const std::string& fileName) {
    TapeEnglish tape;
    int lineNo = 0;
    for (std::string_view raw : linesOf(text)) {
        ++lineNo;
        std::string_view line = trimBlanks(raw);
        if (std::string fault = textFault(line); !fault.empty()) {
            tape.texts.clear();
            tape.error = lineError(fileName, lineNo, "the text has " + fault);
            return tape;
        }
        // Empty lines are stored, not skipped: the position is the entry number, and dropping one
        // would shift every later text to the wrong announcement. A line starting with '#' is text
        // here, not a comment.
        tape.texts.emplace_back(line);
    }
    return tape;
}

TapeEnglish readTapeEnglish(const std::string& path) { return readWhole(path, &parseTapeEnglish); }

bool formatTapeEnglish(const std::vector<std::string>& texts, std::string& text, std::string& error) {
    text.clear();
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string_view trimmed = trimBlanks(texts[k]);
        if (std::string fault = textFault(trimmed); !fault.empty()) {
            error = "entry " + std::to_string(k + 1) + ": " + fault;
            return false;
        }
        // An empty text still writes its line end, which keeps the entries after it on their own
        // line numbers.
        text += std::string(trimmed) + "\n";
    }
    return true;
}

bool writeTapeEnglish(const std::string& path, const std::vector<std::string>& texts, std::string& error) {
    return writeWhole(path, texts, &formatTapeEnglish, error);
}

}  // namespace media
