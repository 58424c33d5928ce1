#pragma once
// Every setting of Zuv4.conf, one line each: section, key, default (and the
// range of a number). Read with ExtraSettings::get, change with set.
#include "platform/SpeechSettings.h"
#include "settings/ExtraSettings.h"

namespace settings::keys {

namespace sp = platform::speech;

// [speech]: the announcements' voice (調整 of the tape group).
inline constexpr IntKey kSpeechRate{"speech", "rate", sp::kRateDefault, sp::kRateMin, sp::kRateMax};
inline constexpr IntKey kSpeechPitch{"speech", "pitch", sp::kPitchDefault, sp::kPitchMin, sp::kPitchMax};
inline constexpr IntKey kSpeechVolume{"speech", "volume", sp::kVolumeDefault, sp::kVolumeMin, sp::kVolumeMax};
inline constexpr TextKey kSpeechVoice{"speech", "voice", sp::kDefaultVoice};

// [english]: the next stop shown and announced in English after Japanese;
// a name that fits the strip stays switch_seconds before the other language.
inline constexpr BoolKey kEnglishEnabled{"english", "enabled", false};
inline constexpr IntKey kEnglishSwitchSeconds{"english", "switch_seconds", 4, 1, 60};

}  // namespace settings::keys
