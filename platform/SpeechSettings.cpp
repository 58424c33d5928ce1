/*
 * Turns the key=value text of a settings file into VoiceSettings and holds the one store slot of
 * the process. loadSettings reads the file and passes its text to parseSettings, which ends in
 * clamped, so loaded numbers are in range and the voice name has an accepted form. The slot has no
 * lock: a swap must not overlap its use on another thread.
 */
#include "platform/SpeechSettings.h"

#include "platform/FileIo.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace platform::speech {
namespace {

// The '\r' is in the set because getline leaves it on lines that end in CR LF.
std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The whole text must be a number: "175x" stops from_chars before the end and fails, and so does a
// value too large for int.
bool parseInt(const std::string& text, int& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, value);
    return ec == std::errc() && p == e && b != e;
}

bool isVariantName(const std::string& v) {
    if (v.empty() || v.size() > 64) return false;
    return std::all_of(v.begin(), v.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ' ';
    });
}

std::string homeDir() {
    const char* h = std::getenv("HOME");
    if (h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// Built on first use, so a store can be installed even during static initialisation.
VoiceSettingsStore& storeSlot() {
    static VoiceSettingsStore store;
    return store;
}

}  // namespace

// Clamping twice changes nothing, and Speech::voices relies on that: it offers a name only if it
// comes back unchanged. "ja+f3" leaves "f3" after the prefix and stays; "ja+" leaves an empty
// variant and becomes "ja".
VoiceSettings clamped(VoiceSettings s) {
    s.rate = std::clamp(s.rate, kRateMin, kRateMax);
    s.pitch = std::clamp(s.pitch, kPitchMin, kPitchMax);
    s.volume = std::clamp(s.volume, kVolumeMin, kVolumeMax);
    const std::string prefix = std::string(kDefaultVoice) + "+";
    bool ok =
        s.voice == kDefaultVoice || (s.voice.rfind(prefix, 0) == 0 && isVariantName(s.voice.substr(prefix.size())));
    if (!ok) s.voice = kDefaultVoice;
    return s;
}

std::string legacySettingsFilePath() {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value counts as unset.
    if (xdg && xdg[0] == '/')
        base = xdg;
    else
        base = homeDir() + "/.config";
    return base + "/Zuv4/speech.conf";
}

VoiceSettingsStore setVoiceSettingsStore(VoiceSettingsStore store) {
    VoiceSettingsStore old = std::move(storeSlot());
    storeSlot() = std::move(store);
    return old;
}

const VoiceSettingsStore& voiceSettingsStore() { return storeSlot(); }

VoiceSettings parseSettings(const std::string& text) {
    VoiceSettings s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        int n = 0;
        // A number that does not parse matches no later branch either, so the field keeps what it
        // had. When a key is repeated, the last usable line wins.
        if (key == "rate" && parseInt(value, n))
            s.rate = n;
        else if (key == "pitch" && parseInt(value, n))
            s.pitch = n;
        else if (key == "volume" && parseInt(value, n))
            s.volume = n;
        else if (key == "voice")
            s.voice = value;
    }
    return clamped(s);
}

std::optional<VoiceSettings> loadSettings(const std::string& path) {
    std::string text;
    if (files::readFile(path, kMaxLegacyFileBytes, text) != files::ReadStatus::Read) return std::nullopt;
    return parseSettings(text);
}

}  // namespace platform::speech
