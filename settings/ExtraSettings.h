#pragma once
// Zuv4.conf: the program's settings beyond those of Zuv4.in4.
//
// Zuv4.in4 keeps its fixed binary layout; every newer setting lives in this
// second file, kept beside it by the same rules (SettingsFile.h), read at
// start-up and written at the confirmed exit together with it.
//
// The file is UTF-8 text, one setting a line, in sections:
//
//     # a comment
//     [speech]
//     rate=175
//     voice=ja+f3
//
// Blanks around section names, keys and values are ignored; lines starting
// with '#' or ';' are comments. Names are ASCII letters, digits, '_', '-'
// and '.'. Booleans read true/false (also 1/0, yes/no, on/off); numbers
// are decimal and clamped into the key's range; texts are taken as they
// stand and hold no line break. A value that cannot be read gives the key's
// default. Saving keeps everything else of the file: keys this version does
// not know, comments and their order. A file larger than kMaxExtraFileBytes,
// one that is not UTF-8, or anything but a regular file is not read: the
// program then starts with the defaults, and Zuv4.in4 is not affected.
//
// Adding a setting is one line in ExtraKeys.h; then get() and set() it.
#include "platform/SpeechSettings.h"
#include "settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::size_t kMaxExtraFileBytes = 256 * 1024;
inline constexpr std::string_view kExtraFileExtension = ".conf";

struct BoolKey {
    std::string_view section, name;
    bool fallback;
};
struct IntKey {
    std::string_view section, name;
    std::int64_t fallback, min, max;
};
struct TextKey {
    std::string_view section, name;
    std::string_view fallback;
};

class ExtraSettings {
public:
    // The settings of a file's text; what cannot be read is dropped.
    static ExtraSettings parse(std::string_view text);
    // The file's text: the lines read, with changed values in place and new
    // keys at the end of their section.
    std::string format() const;

    bool get(const BoolKey& key) const;
    std::int64_t get(const IntKey& key) const;
    std::string get(const TextKey& key) const;

    void set(const BoolKey& key, bool value);
    void set(const IntKey& key, std::int64_t value);       // clamped into the range
    void set(const TextKey& key, std::string_view value);  // line breaks become blanks

    // Whether the file holds the key or any key of a section.
    bool has(std::string_view section, std::string_view name) const;
    bool hasSection(std::string_view section) const;

    // Replaces the lines of `section` with those `from` holds of it (none
    // when it has none): a section another program keeps up to date is
    // written as the file on disk has it.
    void takeSection(const ExtraSettings& from, std::string_view section);

    bool operator==(const ExtraSettings&) const = default;

private:
    struct Line {
        enum Kind { Other, Section, Value } kind = Other;
        std::string section;  // the section it belongs to (its own for a header)
        std::string key;
        std::string value;
        std::string text;  // comments and blank lines as read
        bool operator==(const Line&) const = default;
    };
    const std::string* find(std::string_view section, std::string_view name) const;
    void setRaw(std::string_view section, std::string_view name, std::string value);
    std::vector<Line> lines_;
};

// The speech voice's settings in the file, and back.
platform::speech::VoiceSettings voiceSettings(const ExtraSettings& extra);
void setVoiceSettings(ExtraSettings& extra, const platform::speech::VoiceSettings& voice);

struct ExtraLoadResult {
    ExtraSettings settings;
    // False when a file was there but could not be read (too large, not a
    // regular file, not UTF-8, unreadable): the settings are the defaults.
    bool readable = true;
};

// Reads the file at the path. When it holds no [speech] section, the voice
// settings of the speech.conf of earlier versions are taken over, so they
// are kept from the next save on.
ExtraLoadResult loadExtra(const std::string& path);
ExtraLoadResult loadExtra();  // at extraLocation()

// Writes the file atomically; on failure the old file is kept.
SaveResult saveExtra(const ExtraSettings& extra, const std::string& path, bool makeFolders = false);
SaveResult saveExtra(const ExtraSettings& extra);  // at extraLocation()

// Whether the bytes are well-formed UTF-8 (the file must be, to be read).
bool isUtf8(std::string_view s);

// Where Zuv4.conf is read and written: Zuv4.in4's rules with its name.
SettingsLocation extraLocation();

}  // namespace settings
