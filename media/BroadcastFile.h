#pragma once
// The broadcast file of a route (NNtp.csv): one announcement a line.
//
// The file is code page 932, lines end in CR LF (LF alone is read too), no
// header. Each line holds up to three fields separated by commas:
//
//   text, link flag, sound flag
//
// - The text may be enclosed in double quotes, which are not part of it; a
//   quoted text may hold commas, and "" in it stands for one quote. Without
//   quotes the text ends at the first comma, and blanks around it are
//   dropped. Anything between a closing quote and the next comma is ignored.
// - The flags are decimal whole numbers (blanks around them allowed). A flag
//   that is missing, empty, not a decimal number or beyond 16 bits reads as 0.
// - A line with only one or two fields is an entry whose missing flags are 0.
// - A blank line (nothing but blanks) is no entry: it is skipped.
// - A line with more than three fields (an unquoted text with a comma, or a
//   trailing comma) makes the whole file unreadable.
// - A Ctrl-Z ends the file, as in files from old editors.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace media {

struct AnnouncementEntry {
    std::string Text;  // UTF-8
    std::int16_t LinkFlag = 0;
    std::int16_t SoundFlag = 0;

    bool operator==(const AnnouncementEntry&) const = default;
};

enum class BroadcastStatus {
    Loaded,         // entries hold the file's lines
    CannotOpen,     // no such file, or it cannot be read
    TooManyFields,  // `line` holds more than three fields
};

struct BroadcastData {
    BroadcastStatus status = BroadcastStatus::CannotOpen;
    std::vector<AnnouncementEntry> entries;
    int line = 0;  // the line (1-based, counting every line) that failed
};

// The file of a route: folder (a "/" is added when missing; empty means the
// current folder) + route + "tp.csv". When no file of exactly that name
// exists, one whose name differs only in letter case is taken (12Tp.csv, as
// files made on Windows are often named).
std::string locateBroadcastFile(const std::string& folder, const std::string& route);

BroadcastData readBroadcastFile(const std::string& path);
// The same for the file's bytes.
BroadcastData parseBroadcastData(std::string_view cp932Bytes);

// The fields of one line (UTF-8, without its line end).
std::vector<std::string> splitBroadcastLine(std::string_view line);
// A flag field: its decimal value, or 0.
std::int16_t parseFlag(std::string_view field);

}  // namespace media
