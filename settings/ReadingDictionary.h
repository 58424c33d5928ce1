#pragma once
// The user's reading dictionary on disk: Zuv4.yomi.csv, kept where Zuv4.in4
// is kept (SettingsFile.h), in the format of platform/NameReadings.h. Read
// at start-up and after every entry added; what it holds is used by every
// reader of the program (announcements, English names, the route list).
#include "platform/NameReadings.h"
#include "settings/SettingsFile.h"

#include <string>
#include <string_view>

namespace settings {

// One file for the simulator and the route editor.
inline constexpr const char* kReadingDictionaryFileName = "Zuv4.yomi.csv";

SettingsLocation readingDictionaryLocation();

// Reads the file and puts it in use. A file that breaks its rules is shown
// in a message that names the file and the line, and the dictionary in use
// stays as it was. False when the file was refused.
bool loadReadingDictionary();

// Adds (or replaces) the entry for `name` in the file and puts the file in
// use. False with a message shown when it could not; the file and the
// dictionary in use are then unchanged.
bool addToReadingDictionary(const std::string& name, const platform::reading::NameReading& entry);

}  // namespace settings
