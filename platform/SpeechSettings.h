#pragma once
// The speech voice's own settings: rate, pitch, volume and voice.
//
// Like a system speech service, the voice keeps its settings per user, in a
// small file of its own under the user's configuration folder
// ($XDG_CONFIG_HOME/Zuv4/speech.conf, or ~/.config/Zuv4/speech.conf), not in
// the program's settings file. The file is lines of key=value; unknown keys
// are ignored, values out of range are clamped, unusable ones take the
// default.
#include <string>

namespace platform::speech {

inline constexpr int kRateMin = 80, kRateMax = 450, kRateDefault = 175;  // words a minute
inline constexpr int kPitchMin = 0, kPitchMax = 100, kPitchDefault = 50;
inline constexpr int kVolumeMin = 0, kVolumeMax = 200, kVolumeDefault = 100;  // percent
inline constexpr const char* kDefaultVoice = "ja";

struct VoiceSettings {
    int rate = kRateDefault;
    int pitch = kPitchDefault;
    int volume = kVolumeDefault;
    // "ja", or "ja+" and a variant of the engine ("ja+f3").
    std::string voice = kDefaultVoice;

    bool operator==(const VoiceSettings&) const = default;
};

// Rates, pitches and volumes clamped into range; a voice name that is not
// "ja" or "ja+<variant>" (letters, digits, '_', '-' and blanks) becomes "ja".
VoiceSettings clamped(VoiceSettings s);

// $XDG_CONFIG_HOME (when absolute) or $HOME/.config, then Zuv4/speech.conf.
std::string settingsFilePath();

// Defaults when the file is missing or unreadable.
VoiceSettings loadSettings(const std::string& path);
// Creates the folder when needed and replaces the file whole; false when it
// could not be written.
bool saveSettings(const std::string& path, const VoiceSettings& settings);

// The file's text, and reading it back (for the two above).
std::string formatSettings(const VoiceSettings& settings);
VoiceSettings parseSettings(const std::string& text);

}  // namespace platform::speech
