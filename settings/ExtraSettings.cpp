/*
 * Turns sectioned key=value text into an ordered list of lines, reads and changes typed settings
 * in it, and writes it back as text. Loading takes the file's bytes through isUtf8 to parse;
 * saving takes format's text to saveBytes. The typed getters go through find, which yields raw
 * text, so ranges and fallbacks are applied in get; the setters go through setRaw, which changes a
 * line in place or adds one. Keeping lines rather than a map is what lets comments, unknown keys
 * and their order outlive a save.
 */
#include "settings/ExtraSettings.h"

#include "platform/FileIo.h"
#include "settings/ExtraKeys.h"

#include <algorithm>
#include <charconv>

namespace settings {
namespace {

// The carriage return counts as a blank, so a file with CRLF line ends reads the same as one with
// LF; format() then writes LF alone.
std::string_view trim(std::string_view s) {
    const std::string_view blanks = " \t\r";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

bool isName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

}  // namespace

ExtraSettings ExtraSettings::parse(std::string_view text) {
    ExtraSettings r;
    // A UTF-8 byte order mark would stick to the first line and keep a header there from being
    // recognised. It is not written back.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string section;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // The last line may lack its line feed: find then gives npos, substr takes the rest and
        // the empty view ends the loop. A text that ends in a line feed gains no extra blank line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string_view line = trim(raw);
        Line l;
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            l.text = std::string(line);
        } else if (line.front() == '[' && line.back() == ']') {
            std::string_view name = trim(line.substr(1, line.size() - 2));
            if (!isName(name)) continue;
            section = std::string(name);
            l.kind = Line::Section;
        } else {
            // Only the first '=' separates, so a=b=c gives the key a with the value b=c.
            std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            std::string_view key = trim(line.substr(0, eq));
            // A key above the first header has no section to be looked up by, so it is not taken.
            if (!isName(key) || section.empty()) continue;
            l.kind = Line::Value;
            l.key = std::string(key);
            l.value = std::string(trim(line.substr(eq + 1)));
        }
        // For a header this is already its own name, since section was changed above; hasSection
        // and setRaw rely on that.
        l.section = section;
        r.lines_.push_back(std::move(l));
    }
    return r;
}

std::string ExtraSettings::format() const {
    std::string out;
    for (const Line& l : lines_) {
        switch (l.kind) {
        case Line::Section: out += "[" + l.section + "]\n"; break;
        case Line::Value: out += l.key + "=" + l.value + "\n"; break;
        case Line::Other: out += l.text + "\n"; break;
        }
    }
    return out;
}

// The pointer leads into lines_ and holds only until the list is next changed; null means the key
// is absent. Names are compared with their case.
const std::string* ExtraSettings::find(std::string_view section, std::string_view name) const {
    // The last of repeated keys counts, as it would when read in order.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->kind == Line::Value && it->section == section && it->key == name) return &it->value;
    return nullptr;
}

bool ExtraSettings::has(std::string_view section, std::string_view name) const {
    return find(section, name) != nullptr;
}

bool ExtraSettings::hasSection(std::string_view section) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.kind == Line::Section && l.section == section; });
}

// Searches from the end as find() does, so that among repeated keys the line changed is the one
// get() reads.
void ExtraSettings::setRaw(std::string_view section, std::string_view name, std::string value) {
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->kind == Line::Value && it->section == section && it->key == name) {
            it->value = std::move(value);
            return;
        }
    }
    Line l{Line::Value, std::string(section), std::string(name), std::move(value), {}};
    // After the last line of the section, or in a new section at the end.
    auto last = std::find_if(lines_.rbegin(), lines_.rend(),
                             [&](const Line& x) { return x.section == section && x.kind != Line::Other; });
    if (last == lines_.rend()) {
        // A new file says what it is.
        if (lines_.empty())
            lines_.push_back(
                Line{Line::Other, {}, {}, {}, "# Zuv4: settings beyond Zuv4.in4 ([section], key=value; UTF-8)"});
        // Sets the new section off with a blank line, unless the list already ends in one.
        if (!lines_.empty() && !(lines_.back().kind == Line::Other && lines_.back().text.empty()))
            lines_.push_back(Line{Line::Other, lines_.back().section, {}, {}, {}});
        lines_.push_back(Line{Line::Section, std::string(section), {}, {}, {}});
        lines_.push_back(std::move(l));
        return;
    }
    // base() of a reverse iterator is the position after its element, so the key goes right behind
    // the section's last header or value. With [speech], rate=175, a blank line and [run], a new
    // voice lands at index 2, ahead of the blank line.
    lines_.insert(last.base(), std::move(l));
}

// `from` must be another object, since its lines are read after this one's are erased. The header
// is erased too, so setRaw puts the section at the end of the file, while comments inside it stay
// where they were. Keys repeated in `from` shrink to one line with the last value, and a header
// without keys is not carried over.
void ExtraSettings::takeSection(const ExtraSettings& from, std::string_view section) {
    std::erase_if(lines_, [&](const Line& l) { return l.section == section && l.kind != Line::Other; });
    for (const Line& l : from.lines_)
        if (l.section == section && l.kind == Line::Value) setRaw(section, l.key, l.value);
}

bool ExtraSettings::get(const BoolKey& key) const {
    const std::string* v = find(key.section, key.name);
    if (!v) return key.fallback;
    std::string s = *v;
    // Folds ASCII letters only, so On and TRUE count; a word in neither list below gives the
    // fallback.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "0" || s == "no" || s == "off") return false;
    return key.fallback;
}

std::int64_t ExtraSettings::get(const IntKey& key) const {
    const std::string* v = find(key.section, key.name);
    if (!v) return key.fallback;
    std::int64_t n = 0;
    const char* b = v->data();
    const char* e = b + v->size();
    // from_chars takes a minus sign but no plus, so a plus is stepped over.
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, n);
    // An empty value, a lone plus or anything left after the digits gives the fallback. For the
    // run speed (default 1, range 1 to 10), 25 becomes 10 while 25x becomes 1.
    if (b == e || p != e) return key.fallback;
    // On overflow from_chars has passed all the digits but leaves n unset, so the sign decides
    // which end of the range is meant.
    if (ec == std::errc::result_out_of_range) return (*v)[0] == '-' ? key.min : key.max;
    if (ec != std::errc()) return key.fallback;
    return std::clamp(n, key.min, key.max);
}

std::string ExtraSettings::get(const TextKey& key) const {
    const std::string* v = find(key.section, key.name);
    return v ? *v : std::string(key.fallback);
}

void ExtraSettings::set(const BoolKey& key, bool value) { setRaw(key.section, key.name, value ? "true" : "false"); }

void ExtraSettings::set(const IntKey& key, std::int64_t value) {
    setRaw(key.section, key.name, std::to_string(std::clamp(value, key.min, key.max)));
}

void ExtraSettings::set(const TextKey& key, std::string_view value) {
    std::string v(value);
    // A value has one line in the file: a line break kept here would start a line of its own at
    // the next parse.
    std::replace_if(
        v.begin(), v.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }, ' ');
    // Trimmed as parse would do it, so the value reads the same before a save and after the next
    // load.
    setRaw(key.section, key.name, std::string(trim(v)));
}

platform::speech::VoiceSettings voiceSettings(const ExtraSettings& extra) {
    platform::speech::VoiceSettings v;
    v.rate = static_cast<int>(extra.get(keys::kSpeechRate));
    v.pitch = static_cast<int>(extra.get(keys::kSpeechPitch));
    v.volume = static_cast<int>(extra.get(keys::kSpeechVolume));
    v.voice = extra.get(keys::kSpeechVoice);
    return platform::speech::clamped(v);
}

void setVoiceSettings(ExtraSettings& extra, const platform::speech::VoiceSettings& voice) {
    platform::speech::VoiceSettings v = platform::speech::clamped(voice);
    extra.set(keys::kSpeechRate, v.rate);
    extra.set(keys::kSpeechPitch, v.pitch);
    extra.set(keys::kSpeechVolume, v.volume);
    extra.set(keys::kSpeechVoice, v.voice);
}

bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xE3 masked with 0xF0 is 0xE0, so three bytes. A
        // continuation byte in the lead position gives 0 and is refused.
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // 0xC0 and 0xC1 could only start an overlong form of an ASCII character. The length test
        // also keeps the loop below from reading past the end.
        if (n == 0 || (n == 2 && b < 0xC2) || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

SettingsLocation extraLocation() { return settingsLocation(kExtraFileExtension); }

ExtraLoadResult loadExtra(const std::string& path) {
    ExtraLoadResult result;
    std::string bytes;
    // A missing file is an ordinary start and leaves readable true; only a file that is there but
    // cannot be used clears it.
    switch (platform::files::readFile(path, kMaxExtraFileBytes, bytes)) {
    case platform::files::ReadStatus::Read:
        if (isUtf8(bytes))
            result.settings = ExtraSettings::parse(bytes);
        else
            result.readable = false;
        break;
    case platform::files::ReadStatus::Missing: break;
    default: result.readable = false; break;
    }
    // Also reached after a missing or unreadable file, whose settings are empty. A bare [speech]
    // header is enough to leave the old file alone. The values taken over are only put in memory
    // here.
    if (!result.settings.hasSection(keys::kSpeechRate.section)) {
        if (auto old = platform::speech::loadSettings(platform::speech::legacySettingsFilePath()))
            setVoiceSettings(result.settings, *old);
    }
    return result;
}

ExtraLoadResult loadExtra() { return loadExtra(extraLocation().readPath); }

SaveResult saveExtra(const ExtraSettings& extra, const std::string& path, bool makeFolders) {
    return saveBytes(extra.format(), path, makeFolders);
}

// Saves go to path, whereas loadExtra() reads from readPath; the location's inConfigFolder is
// handed on as makeFolders.
SaveResult saveExtra(const ExtraSettings& extra) {
    SettingsLocation where = extraLocation();
    return saveExtra(extra, where.path, where.inConfigFolder);
}

}  // namespace settings
