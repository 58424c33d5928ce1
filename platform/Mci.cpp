#include "platform/Mci.h"

#include "platform/AppPaths.h"
#include "platform/Audio.h"
#include "platform/Cp932.h"
#include "platform/MidiSynth.h"
#include "platform/Wait.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace platform::mci {
namespace {

enum class DeviceType { WaveAudio, MpegVideo, Sequencer };

// A MIDI file rendered in the background into a stream that plays as it
// fills; closing the device stops the rendering.
struct MidiRender {
    std::shared_ptr<audio::Stream> stream;
    std::string smf;
    std::thread worker;
    ~MidiRender() {
        if (stream) stream->cancel();
        if (worker.joinable()) worker.join();
    }
};

struct Device {
    std::unique_ptr<audio::Clip> clip;  // a decoded sound, or
    std::shared_ptr<MidiRender> midi;   // one rendered as it plays
    int channel = -1;
    std::uint64_t serial = 0;  // tells a waited play that its device was replaced
    int lengthMs() const { return clip ? clip->lengthMs() : midi->stream->lengthMs(); }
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

// The largest sound file of each kind that is read, and the longest sound
// a file may make. Sounds are short chimes: the limits leave room for
// minutes of sound, while a file beyond them could hold the program for
// seconds at every play and fill the memory.
constexpr std::size_t kMaxWaveBytes = 16u << 20;  // 95 s of CD-quality sound
constexpr std::size_t kMaxOtherBytes = 4u << 20;  // MP3 and the like: minutes at 128 kbit/s
constexpr std::size_t kMaxMidiBytes = 1u << 20;   // MIDI: far beyond any real song
constexpr int kMaxSoundSeconds = midi::kMaxRenderSeconds;

std::size_t sizeLimit(DeviceType type, std::string_view head) {
    if (type == DeviceType::WaveAudio || isWaveData(head)) return kMaxWaveBytes;
    if (type == DeviceType::Sequencer || midi::isMidiData(head)) return kMaxMidiBytes;
    return kMaxOtherBytes;
}

// Reads a sound file: a regular file (a named pipe is never waited on)
// within the limit of its kind, read into a buffer of its size. Anything
// else is a file that cannot be played.
int readSoundFile(const std::string& path, DeviceType type, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? error::kFileNotFound : error::kInvalidFile;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return error::kInvalidFile;
    char head[14] = {};
    const ssize_t headBytes = ::pread(fd, head, sizeof head, 0);
    const std::size_t limit = sizeLimit(type, std::string_view(head, headBytes > 0 ? static_cast<std::size_t>(headBytes) : 0));
    if (static_cast<std::uint64_t>(st.st_size) > limit) return error::kInvalidFile;
    // The size is a hint: the file may change while it is read.
    bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > limit) return error::kInvalidFile;
            bytes.resize(std::min(bytes.size() + 4096, limit + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error::kInvalidFile;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return error::kNone;
}

std::uint32_t le32(std::string_view b, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + k])); };
    return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}
unsigned le16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8);
}
void putLe32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Sizes in a wave file's header that say more than the file holds are cut
// to what it holds (the decoder would reserve what they say, up to 4 GiB);
// a file whose sound would last longer than kMaxSoundSeconds, by its format
// and the size of its data, is refused (decoded, it would fill the memory).
bool boundWaveData(std::string& b) {
    if (le32(b, 4) > b.size() - 8) putLe32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    unsigned channels = 0, bits = 0;
    std::uint32_t rate = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = std::min<std::uint32_t>(le32(b, at + 4), static_cast<std::uint32_t>(b.size() - at - 8));
        putLe32(b, at + 4, size);
        const std::string_view id(b.data() + at, 4);
        if (id == "fmt " && size >= 16) {
            channels = le16(b, at + 10);
            rate = le32(b, at + 12);
            bits = le16(b, at + 22);
        } else if (id == "data") {
            // The fewest bits a sample can take is 2 (the smallest ADPCM);
            // a header that names fewer is read as that.
            if (channels == 0 || rate == 0) return true;  // the decoder refuses it
            const std::uint64_t frames = std::uint64_t(size) * 8 / (std::max(bits, 2u) * channels);
            if (frames / rate > static_cast<std::uint64_t>(kMaxSoundSeconds)) return false;
        }
        at += 8 + std::uint64_t(size) + (size & 1);
    }
    return true;
}

// Wave, MP3 and the other formats SDL_mixer reads, converted to the mixer's
// format as they load.
int decodeWithMixer(std::string& bytes, std::unique_ptr<audio::Clip>& clip) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return error::kInvalidFile;
    if (isWaveData(bytes) && !boundWaveData(bytes)) return error::kInvalidFile;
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

// A MIDI file is checked for notes and then rendered in the background as
// it plays: opening returns at once whatever the file's length.
int openMidi(std::string& bytes, std::shared_ptr<MidiRender>& render) {
    if (!midi::hasNotes(bytes)) return error::kInvalidFile;
    if (midi::soundFontPath().empty()) return error::kNoMidiSynth;
    auto r = std::make_shared<MidiRender>();
    r->stream = audio::Stream::create(audio::outputRate(), 2, audio::Stream::Keep::All);
    if (!r->stream) return error::kNoOutputDevice;
    r->smf = std::move(bytes);
    const int rate = audio::outputRate();
    r->worker = std::thread([stream = r->stream, smf = std::string_view(r->smf), rate] {
        midi::renderTo(smf, rate, [&](const std::int16_t* samples, std::size_t count) {
            return stream->push(samples, count);
        });
        stream->finish();
    });
    render = std::move(r);
    return error::kNone;
}

int decode(DeviceType type, std::string& bytes, Device& device) {
    const bool midiData = midi::isMidiData(bytes);
    switch (type) {
    case DeviceType::WaveAudio:
        return isWaveData(bytes) ? decodeWithMixer(bytes, device.clip) : error::kInvalidFile;
    case DeviceType::Sequencer:
        return midiData ? openMidi(bytes, device.midi) : error::kInvalidFile;
    case DeviceType::MpegVideo:
        return midiData ? openMidi(bytes, device.midi) : decodeWithMixer(bytes, device.clip);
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
    if (int e = readSoundFile(file, *type, bytes)) return e;

    Device device;
    if (int e = decode(*type, bytes, device)) return e;

    auto ch = s.channels.find(key);
    if (ch == s.channels.end()) {
        const int channel = audio::allocateChannel();
        if (channel < 0) return error::kNoOutputDevice;
        ch = s.channels.emplace(key, channel).first;
    }
    device.channel = ch->second;
    device.serial = s.nextSerial++;
    s.devices[key] = std::move(device);
    return error::kNone;
}

// Waits for the sound to end. The device may be closed or opened anew by
// something that runs meanwhile (a timer), which ends the wait too. A
// device that stops consuming sound must not hang the program, so the wait
// gives up a while after the sound should have ended.
void waitForEnd(const std::string& key, std::uint64_t serial, int channel) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    wait::waitUntil([&] {
        const auto it = state().devices.find(key);
        if (it == state().devices.end() || it->second.serial != serial) return true;
        // A sound still being made grows meanwhile, and the limit with it.
        const auto deadline = started + std::chrono::milliseconds(it->second.lengthMs() + 1000);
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
    const bool started = d.clip ? audio::play(d.channel, *d.clip) : audio::play(d.channel, d.midi->stream);
    if (!started) return error::kHardware;
    if (waitForIt) waitForEnd(key, d.serial, d.channel);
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
