#pragma once
// Every setting of Zuv4.conf, one line each: section, key, default (and the
// range of a number). Read with ExtraSettings::get, change with set.
#include "platform/SpeechSettings.h"
#include "settings/ExtraSettings.h"

namespace settings::keys {

// [recent_files]: the route editor's recent files (file1 the newest). The
// editor keeps it; the simulator writes it back as the file on disk has it.
inline constexpr std::string_view kRecentFilesSection = "recent_files";

namespace sp = platform::speech;

// [speech]: the announcements' voice (調整 of the tape group).
inline constexpr IntKey kSpeechRate{"speech", "rate", sp::kRateDefault, sp::kRateMin, sp::kRateMax};
inline constexpr IntKey kSpeechPitch{"speech", "pitch", sp::kPitchDefault, sp::kPitchMin, sp::kPitchMax};
inline constexpr IntKey kSpeechVolume{"speech", "volume", sp::kVolumeDefault, sp::kVolumeMin, sp::kVolumeMax};
inline constexpr TextKey kSpeechVoice{"speech", "voice", sp::kDefaultVoice};

// [run]: the timed run (運行) of the console.
inline constexpr IntKey kRunSpeed{"run", "speed", 1, 1, 10};
inline constexpr IntKey kRunInterval{"run", "interval", 20, 5, 600};  // seconds per stop

// [stop_request]: the passengers' stop button (降車). An empty sound is the
// sample chime that comes with the program.
inline constexpr TextKey kStopRequestSound{"stop_request", "sound", ""};
inline constexpr BoolKey kStopRequestSpeak{"stop_request", "speak", false};

// [display]: the display window's size (1..4 times) or full screen, the
// screen it is full on, and where the magnified window stands.
inline constexpr IntKey kDisplayScale{"display", "scale", 1, 1, 4};
inline constexpr BoolKey kDisplayFullScreen{"display", "fullscreen", false};
inline constexpr TextKey kDisplayScreen{"display", "screen", ""};
inline constexpr IntKey kDisplayZoomX{"display", "zoom_x", -1, -1, 100000};
inline constexpr IntKey kDisplayZoomY{"display", "zoom_y", -1, -1, 100000};

// [english]: the next stop shown and announced in English after Japanese;
// a name that fits the strip stays switch_seconds before the other language.
inline constexpr BoolKey kEnglishEnabled{"english", "enabled", false};
inline constexpr IntKey kEnglishSwitchSeconds{"english", "switch_seconds", 4, 1, 60};

// [passenger_display]: the passenger display for browsers (旅客案内表示).
// Off by default; on the loopback alone unless lan is on, and then only with
// the token in the address.
inline constexpr BoolKey kPassengerEnabled{"passenger_display", "enabled", false};
inline constexpr BoolKey kPassengerLan{"passenger_display", "lan", false};
inline constexpr IntKey kPassengerPort{"passenger_display", "port", 8704, 1024, 65535};
inline constexpr TextKey kPassengerToken{"passenger_display", "token", ""};

}  // namespace settings::keys
