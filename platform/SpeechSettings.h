#pragma once
// The speech voice's own settings: rate, pitch, volume and voice.
//
// The program keeps them in its settings file (settings/ExtraSettings.h) and
// hands them to the voice through a VoiceSettingsStore. Earlier versions
// kept them in a file of their own, $XDG_CONFIG_HOME/Zuv4/speech.conf (or
// ~/.config/Zuv4/speech.conf), lines of key=value; that file is only read
// now, once, to take its values over.
#include <functional>
#include <optional>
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

// Where the voice's settings come from when a voice is made, and where the
// adjustment dialog's OK sends them. Without a store (either function
// empty) a voice starts with the defaults and keeps changes for its life.
struct VoiceSettingsStore {
    std::function<VoiceSettings()> load;
    std::function<void(const VoiceSettings&)> keep;
};
// Installs a store for the whole process; returns the one it replaces.
VoiceSettingsStore setVoiceSettingsStore(VoiceSettingsStore store);
const VoiceSettingsStore& voiceSettingsStore();

// The speech.conf of earlier versions: $XDG_CONFIG_HOME (when absolute) or
// $HOME/.config, then Zuv4/speech.conf.
std::string legacySettingsFilePath();
inline constexpr std::size_t kMaxLegacyFileBytes = 64 * 1024;

// Its values; nothing when there is no such regular file of at most
// kMaxLegacyFileBytes (a FIFO or a device is never read).
std::optional<VoiceSettings> loadSettings(const std::string& path);
// Reading its text: unknown keys are ignored, values out of range are
// clamped, unusable ones take the default.
VoiceSettings parseSettings(const std::string& text);

}  // namespace platform::speech
