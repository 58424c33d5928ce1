#include "platform/Mci.h"

#include "platform/AppPaths.h"
#include "platform/Audio.h"
#include "platform/Cp932.h"
#include "platform/MidiSynth.h"
#include "platform/Wait.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::mci {
namespace {

enum class DeviceType { WaveAudio, MpegVideo, Sequencer };

struct Device {
    std::unique_ptr<audio::Clip> clip;
    int channel = -1;
    std::uint64_t serial = 0;  // tells a waited play that its device was replaced
};

struct State {
    std::map<std::string, Device> devices;  // by lower-case alias
    // A mixer channel per alias, kept when the alias is closed: the mixer
    // never gives channels back, and an alias is opened again and again.
    std::map<std::string, int> channels;
    std::uint64_t nextSerial = 1;
};

State& state() {
    static State s;
    return s;
}

struct Token {
    std::string text;
    bool quoted = false;
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits at blanks; a double-quoted word may hold blanks.
int tokenize(std::string_view text, std::vector<Token>& out) {
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        Token t;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) return error::kNoClosingQuote;
            t.text = std::string(text.substr(i + 1, close - i - 1));
            t.quoted = true;
            i = close + 1;
        } else {
            const size_t start = i;
            while (i < text.size() && !isBlank(text[i])) ++i;
            t.text = std::string(text.substr(start, i - start));
        }
        out.push_back(std::move(t));
    }
    return error::kNone;
}

std::optional<DeviceType> typeNamed(const std::string& word) {
    const std::string w = lower(word);
    if (w == "waveaudio") return DeviceType::WaveAudio;
    if (w == "mpegvideo") return DeviceType::MpegVideo;
    if (w == "sequencer") return DeviceType::Sequencer;
    return std::nullopt;
}

std::optional<DeviceType> typeByExtension(const std::string& file) {
    const size_t dot = file.rfind('.');
    const size_t slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    const std::string ext = lower(file.substr(dot + 1));
    if (ext == "wav") return DeviceType::WaveAudio;
    if (ext == "mid" || ext == "midi" || ext == "rmi") return DeviceType::Sequencer;
    if (ext == "mp3") return DeviceType::MpegVideo;
    return std::nullopt;
}

bool isWaveData(std::string_view bytes) {
    return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// Wave, MP3 and the other formats SDL_mixer reads, converted to the mixer's
// format as they load.
int decodeWithMixer(const std::string& bytes, std::unique_ptr<audio::Clip>& clip) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return error::kInvalidFile;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return error::kInvalidFile;
    // The source stays ours to close: the mixer, told to close it, leaves
    // it open for some content it cannot read.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
    if (!chunk) return error::kInvalidFile;
    if (chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        return error::kInvalidFile;
    }
    clip = audio::Clip::adoptChunk(chunk);
    return clip ? error::kNone : error::kInvalidFile;
}

int decodeMidi(const std::string& bytes, std::unique_ptr<audio::Clip>& clip) {
    const midi::Rendered r = midi::render(bytes, audio::outputRate());
    if (r.status == midi::RenderStatus::NoSoundFont) return error::kNoMidiSynth;
    if (r.status != midi::RenderStatus::Ok) return error::kInvalidFile;
    clip = audio::Clip::fromPcm16(r.samples, r.rate, 2);
    return clip ? error::kNone : error::kInvalidFile;
}

int decode(DeviceType type, const std::string& bytes, std::unique_ptr<audio::Clip>& clip) {
    switch (type) {
    case DeviceType::WaveAudio:
        return isWaveData(bytes) ? decodeWithMixer(bytes, clip) : error::kInvalidFile;
    case DeviceType::Sequencer:
        return midi::isMidiData(bytes) ? decodeMidi(bytes, clip) : error::kInvalidFile;
    case DeviceType::MpegVideo:
        return midi::isMidiData(bytes) ? decodeMidi(bytes, clip) : decodeWithMixer(bytes, clip);
    }
    return error::kInvalidFile;
}

// Flags every command takes; they change nothing here.
bool isQuietFlag(const std::string& word) { return word == "wait" || word == "notify"; }

int doOpen(const std::vector<Token>& t) {
    // The name came through code page 932: spelt back as the file system has it.
    const std::string file = paths::fileSystemPath(t[1].text);
    std::optional<std::string> typeWord, alias;
    for (size_t i = 2; i < t.size(); ++i) {
        const std::string w = lower(t[i].text);
        if (w == "type" || w == "alias") {
            if (i + 1 >= t.size()) return error::kMissingStringArgument;
            (w == "type" ? typeWord : alias) = t[++i].text;
        } else if (!isQuietFlag(w) && w != "shareable") {
            return error::kUnrecognizedKeyword;
        }
    }
    const std::string key = lower(alias ? *alias : file);
    State& s = state();
    if (key.empty() || key == "all") return error::kInvalidDeviceName;
    if (s.devices.count(key)) return error::kDuplicateAlias;

    std::optional<DeviceType> type;
    if (typeWord) {
        type = typeNamed(*typeWord);
        if (!type) return error::kInvalidDeviceName;
    } else {
        type = typeByExtension(file);
        if (!type) return error::kExtensionNotFound;
    }
    if (!paths::fileExists(file)) return error::kFileNotFound;
    if (!audio::ensureOpen()) return error::kNoOutputDevice;
    std::string bytes;
    if (!readWholeFile(file, bytes)) return error::kFileNotFound;

    std::unique_ptr<audio::Clip> clip;
    if (int e = decode(*type, bytes, clip)) return e;

    auto ch = s.channels.find(key);
    if (ch == s.channels.end()) {
        const int channel = audio::allocateChannel();
        if (channel < 0) return error::kNoOutputDevice;
        ch = s.channels.emplace(key, channel).first;
    }
    s.devices[key] = Device{std::move(clip), ch->second, s.nextSerial++};
    return error::kNone;
}

// Waits for the sound to end. The device may be closed or opened anew by
// something that runs meanwhile (a timer), which ends the wait too. A
// device that stops consuming sound must not hang the program, so the wait
// gives up a while after the sound should have ended.
void waitForEnd(const std::string& key, std::uint64_t serial, int channel, int lengthMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(lengthMs + 1000);
    wait::waitUntil([&] {
        const auto it = state().devices.find(key);
        if (it == state().devices.end() || it->second.serial != serial) return true;
        return !audio::isPlaying(channel) || Clock::now() >= deadline;
    });
}

int doPlay(const std::string& key, const std::vector<Token>& t) {
    bool waitForIt = false;
    for (size_t i = 2; i < t.size(); ++i) {
        const std::string w = lower(t[i].text);
        if (w == "wait") {
            waitForIt = true;
        } else if (w == "from") {
            if (i + 1 >= t.size()) return error::kMissingParameter;
            const std::string& n = t[++i].text;
            if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
                return error::kBadInteger;
            if (n.find_first_not_of('0') != std::string::npos) return error::kUnsupportedFunction;
        } else if (w != "notify") {
            return error::kUnrecognizedKeyword;
        }
    }
    const auto it = state().devices.find(key);
    if (it == state().devices.end()) return error::kInvalidDeviceName;
    const Device& d = it->second;
    if (!audio::play(d.channel, *d.clip)) return error::kHardware;
    if (waitForIt) waitForEnd(key, d.serial, d.channel, d.clip->lengthMs());
    return error::kNone;
}

int checkOnlyQuietFlags(const std::vector<Token>& t) {
    for (size_t i = 2; i < t.size(); ++i)
        if (!isQuietFlag(lower(t[i].text))) return error::kUnrecognizedKeyword;
    return error::kNone;
}

int doStop(const std::string& key, const std::vector<Token>& t) {
    if (int e = checkOnlyQuietFlags(t)) return e;
    const auto it = state().devices.find(key);
    if (it == state().devices.end()) return error::kInvalidDeviceName;
    audio::halt(it->second.channel);
    return error::kNone;
}

int doClose(const std::string& key, const std::vector<Token>& t) {
    if (int e = checkOnlyQuietFlags(t)) return e;
    State& s = state();
    if (key == "all") {
        for (auto& [name, d] : s.devices) audio::halt(d.channel);
        s.devices.clear();
        return error::kNone;
    }
    const auto it = s.devices.find(key);
    if (it == s.devices.end()) return error::kInvalidDeviceName;
    audio::halt(it->second.channel);
    s.devices.erase(it);
    return error::kNone;
}

}  // namespace

int sendString(const std::string& command) {
    std::vector<Token> t;
    if (int e = tokenize(cp932::decode(command), t)) return e;
    if (t.empty()) return error::kMissingCommandString;
    const std::string verb = lower(t[0].text);
    if (verb != "open" && verb != "play" && verb != "stop" && verb != "close")
        return error::kUnrecognizedCommand;
    if (t.size() < 2 || t[1].text.empty()) return error::kMissingDeviceName;
    if (verb == "open") return doOpen(t);
    const std::string key = lower(t[1].text);
    if (verb == "play") return doPlay(key, t);
    if (verb == "stop") return doStop(key, t);
    return doClose(key, t);
}

}  // namespace platform::mci
