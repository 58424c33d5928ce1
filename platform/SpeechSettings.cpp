#include "platform/SpeechSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::speech {
namespace {

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool parseInt(const std::string& text, int& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, value);
    return ec == std::errc() && p == e && b != e;
}

bool isVariantName(const std::string& v) {
    if (v.empty() || v.size() > 64) return false;
    return std::all_of(v.begin(), v.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == ' ';
    });
}

std::string homeDir() {
    const char* h = std::getenv("HOME");
    if (h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

VoiceSettings clamped(VoiceSettings s) {
    s.rate = std::clamp(s.rate, kRateMin, kRateMax);
    s.pitch = std::clamp(s.pitch, kPitchMin, kPitchMax);
    s.volume = std::clamp(s.volume, kVolumeMin, kVolumeMax);
    const std::string prefix = std::string(kDefaultVoice) + "+";
    bool ok = s.voice == kDefaultVoice ||
              (s.voice.rfind(prefix, 0) == 0 && isVariantName(s.voice.substr(prefix.size())));
    if (!ok) s.voice = kDefaultVoice;
    return s;
}

std::string settingsFilePath() {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') base = xdg;
    else base = homeDir() + "/.config";
    return base + "/Zuv4/speech.conf";
}

std::string formatSettings(const VoiceSettings& s) {
    std::ostringstream o;
    o << "# Speech voice of Zuv4 (set with the tape group's 調整 button)\n"
      << "rate=" << s.rate << "\n"
      << "pitch=" << s.pitch << "\n"
      << "volume=" << s.volume << "\n"
      << "voice=" << s.voice << "\n";
    return o.str();
}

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
        if (key == "rate" && parseInt(value, n)) s.rate = n;
        else if (key == "pitch" && parseInt(value, n)) s.pitch = n;
        else if (key == "volume" && parseInt(value, n)) s.volume = n;
        else if (key == "voice") s.voice = value;
    }
    return clamped(s);
}

VoiceSettings loadSettings(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return VoiceSettings{};
    std::ostringstream text;
    text << in.rdbuf();
    return parseSettings(text.str());
}

bool saveSettings(const std::string& path, const VoiceSettings& settings) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path file(path);
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Written beside and renamed over, so a failed write leaves the old file.
    fs::path temp = file;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << formatSettings(clamped(settings));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace platform::speech
