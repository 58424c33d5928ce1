#pragma once
// English texts of a route, kept in two small UTF-8 files of this program's
// own beside the route's files (docs/english-names.en.md):
//
// - Stop names, beside the fare file NNNNN.hy3: NNNNNen.csv, one stop a line
//
//       3,Shiyakusho-mae
//
//   the stop's record number (1..301, as in the fare CSV), a comma, and the
//   English name to the end of the line. Blank lines and lines starting
//   with '#' are skipped; blanks around the number and the name are dropped.
//   A stop without a line gets the romanisation of its reading.
// - Announcements, beside the broadcast file NNtp.csv: NNtpen.txt, line k is
//   the English text of announcement k (the k-th entry of the broadcast
//   file), the whole line as it stands; an empty line gives that entry no
//   English text.
//
// Both files are read whole, UTF-8 (a BOM is skipped), lines ended by LF or
// CR LF. A file that is not there is no error: the route has no English
// texts of that kind. A file that is not a regular file, is larger than
// kMaxEnglishFileBytes, or breaks a rule is refused with a message that
// names the file and the line, and nothing of it is used.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::reading {
class JapaneseReader;
}

namespace media {

inline constexpr std::size_t kMaxEnglishFileBytes = 256 * 1024;
inline constexpr std::size_t kMaxEnglishTextBytes = 1000;  // one name or text
inline constexpr int kMaxStopNumber = 301;

// ---- stop names ------------------------------------------------------------

struct EnglishNames {
    std::map<int, std::string> byStop;  // record number → English name
    std::string error;                  // "12en.csv, line 3: ..."; empty when read
    bool ok() const { return error.empty(); }
};

// fareFolder (a "/" is added when missing) + routeFileName + "en.csv".
std::string englishNamesPath(const std::string& fareFolder, const std::string& routeFileName);

EnglishNames readEnglishNames(const std::string& path);
// The same for the file's text; `fileName` is what messages call it.
EnglishNames parseEnglishNames(std::string_view text, const std::string& fileName);

// The file's text for these names. False with `error` set when a name cannot
// be written (empty, a line break, too long, not UTF-8) or a number is
// outside 1..301.
bool formatEnglishNames(const std::map<int, std::string>& byStop, std::string& text, std::string& error);
// Written whole or not at all (the old file stays when anything fails).
bool writeEnglishNames(const std::string& path, const std::map<int, std::string>& byStop, std::string& error);

// The English name of stop `stopNumber`: the file's when it has one, else
// the romanisation of the Japanese name as bus signs write it. Without a
// reader (no dictionary) a name the file does not give is empty.
std::string englishStopName(const EnglishNames& names, int stopNumber, std::string_view japaneseName,
                            platform::reading::JapaneseReader* reader);

// ---- announcements ---------------------------------------------------------

struct TapeEnglish {
    std::vector<std::string> texts;  // texts[k - 1] for entry k; "" = none
    std::string error;
    bool ok() const { return error.empty(); }
    // The English text of entry k (1-based), "" when it has none.
    std::string textOf(int entry) const;
};

// broadcastFolder (a "/" is added when missing) + route + "tpen.txt".
std::string tapeEnglishPath(const std::string& broadcastFolder, const std::string& route);

TapeEnglish readTapeEnglish(const std::string& path);
TapeEnglish parseTapeEnglish(std::string_view text, const std::string& fileName);

// The file's text: one line per entry, LF-ended. False with `error` set when
// a text holds a line break, is too long or is not UTF-8.
bool formatTapeEnglish(const std::vector<std::string>& texts, std::string& text, std::string& error);
bool writeTapeEnglish(const std::string& path, const std::vector<std::string>& texts, std::string& error);

}  // namespace media
