#pragma once
// The broadcast file of a route (NNtp.csv): one announcement a line.
//
// The file is code page 932, or UTF-8 when it starts with a UTF-8 BOM or is
// valid UTF-8 holding multibyte characters (platform/TextEncoding.h); a
// UTF-16 file is refused. Lines end in CR LF (LF alone is read too), no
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
// - Only a regular file of at most kMaxBroadcastFileBytes is read; anything
//   else (a folder, a named pipe, a device, a larger file) is refused before
//   a byte of it is read, as a file that cannot be opened.
#include "platform/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace media {

// A route's broadcast file is a few kilobytes; 8 MiB holds thousands of
// announcements of a thousand characters each.
inline constexpr std::size_t kMaxBroadcastFileBytes = 8u * 1024 * 1024;

struct AnnouncementEntry {
    std::string Text;  // UTF-8
    std::int16_t LinkFlag = 0;
    std::int16_t SoundFlag = 0;

    bool operator==(const AnnouncementEntry&) const = default;
};

enum class BroadcastStatus {
    Loaded,         // entries hold the file's lines
    CannotOpen,     // no such file, not a regular file, too large, or it cannot be read
    TooManyFields,  // `line` holds more than three fields
    Utf16,          // the file is UTF-16, which is not read
};

struct BroadcastData {
    BroadcastStatus status = BroadcastStatus::CannotOpen;
    std::vector<AnnouncementEntry> entries;
    int line = 0;  // the line (1-based, counting every line) that failed
    platform::text::Encoding encoding = platform::text::Encoding::Cp932;
};

// The file of a route: folder (a "/" is added when missing; empty means the
// current folder) + route + "tp.csv". When no file of exactly that name
// exists, one whose name differs only in letter case is taken (12Tp.csv, as
// files made on Windows are often named).
std::string locateBroadcastFile(const std::string& folder, const std::string& route);

BroadcastData readBroadcastFile(const std::string& path);
// The same for the file's bytes.
BroadcastData parseBroadcastData(std::string_view bytes);

// A line of a broadcast file as the program reads it, with what in it may
// not read as it was meant: a flag that reads as 0, a flag without meaning,
// a quote not closed, text after a closing quote, a byte that is not of
// the file's encoding. Each problem is a short English phrase.
struct BroadcastLine {
    int line = 0;  // 1-based, counting every line
    std::size_t fields = 0;
    AnnouncementEntry entry;
    std::vector<std::string> problems;
};

struct BroadcastCheck {
    platform::text::Encoding encoding = platform::text::Encoding::Cp932;
    std::vector<BroadcastLine> lines;  // every line that is not blank, in order
    int tooManyFieldsLine = 0;         // the first line with more than three fields, 0 when none
    int endOfFileLine = 0;             // the line holding a Ctrl-Z, 0 when none
    // True when the program reads the file (not UTF-16, no line with more
    // than three fields); its entries are then those of `lines`.
    bool readable() const { return encoding != platform::text::Encoding::Utf16 && tooManyFieldsLine == 0; }
};

// Every line of the bytes, with its problems; reads on past a line with
// more than three fields. UTF-16 bytes give no lines.
BroadcastCheck checkBroadcastData(std::string_view bytes);

// The fields of one line (UTF-8, without its line end).
std::vector<std::string> splitBroadcastLine(std::string_view line);
// A flag field: its decimal value, or 0.
std::int16_t parseFlag(std::string_view field);

}  // namespace media
