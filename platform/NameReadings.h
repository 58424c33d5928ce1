#pragma once
// The user's reading dictionary (読み辞書): readings of names the MeCab
// dictionary gets wrong, written once and used for every route.
//
// One UTF-8 text file, one entry a line, CSV (platform/Csv.h):
//
//     # name,reading[,English]
//     忍路,おしょろ
//     錦町,にしきちょう,Nishikicho
//
// The name is the text as routes write it (no blanks, commas or ruby
// marks); the reading is kana (hiragana or katakana, ー, and blanks between
// words); the English name is optional. Blank lines and lines starting with
// '#' are skipped; blanks around the fields are dropped. A name given twice
// is an error, so that a file means one thing. The file is bounded
// (kMaxNameReadingsBytes, kMaxNameReadingsEntries); a file that breaks a rule
// is refused whole, with the file and the line named, and nothing of it is
// used.
//
// Where it applies: JapaneseReader reads every occurrence of a name with the
// entry's reading (the longest name first), below readings written in the
// text itself (漢字《かな》) and above the dictionary's; so announcements,
// the romanised English names and the route list's kana search all use it.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::reading {

inline constexpr std::size_t kMaxNameReadingsBytes = 512 * 1024;
inline constexpr std::size_t kMaxNameReadingsEntries = 10000;
inline constexpr std::size_t kMaxNameBytes = 200;

struct NameReading {
    std::string reading;  // kana, as written in the file
    std::string english;  // "" when the entry gives none
};

struct NameReadings {
    std::map<std::string, NameReading> byName;
    std::string error;  // "Zuv4.yomi.csv, line 3: ..."; empty when read
    bool ok() const { return error.empty(); }
    const NameReading* find(std::string_view name) const;
};

// `fileName` is what messages call the file.
NameReadings parseNameReadings(std::string_view text, const std::string& fileName);
// A file that is not there is an empty dictionary, no error.
NameReadings readNameReadings(const std::string& path);

// Adds or replaces the entry for `name` in the file at `path` (made when
// missing; the rest of the file is kept as it stands). False with `error`
// set when the entry cannot be written or the file as it is cannot be read;
// the file is then unchanged.
bool addNameReading(const std::string& path, const std::string& name, const NameReading& entry, std::string& error);

// The dictionary every JapaneseReader consults; returns the one it replaces.
// Null (the start) is an empty dictionary.
std::shared_ptr<const NameReadings> setNameReadings(std::shared_ptr<const NameReadings> readings);
std::shared_ptr<const NameReadings> nameReadings();

// The stop names of the route on the board, so that a name is read the same
// alone and inside its announcement: each name with the reading its
// announcements write for it (市役所前《しやくしょまえ》), or with an empty
// reading, and then a sentence reads it as it is read alone. Below the
// user's dictionary. Returns the names it replaces; null is none.
std::shared_ptr<const NameReadings> setRouteReadings(std::shared_ptr<const NameReadings> names);
std::shared_ptr<const NameReadings> routeReadings();

// The route's names: `stopNames` with the readings that `texts` (the
// announcements) write for exactly such a name.
NameReadings routeNames(const std::vector<std::string>& stopNames, const std::vector<std::string>& texts);

// The reading the data or the user gives a whole name: the user's
// dictionary first, then the route's announcements; null when neither does.
const NameReading* givenReading(const NameReadings* user, const NameReadings* route, std::string_view name);

}  // namespace platform::reading
