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
#include <cstdlib>
#include <cstring>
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

// A sound made in the background into a stream that plays as it fills
// (a MIDI file rendered, a long wave or MP3 file decoded); closing the
// device stops the work.
//
// A closed sound's worker is not waited for (it may be loading the
// SoundFont): it is told to stop, owns what it works on, and is joined at a
// later open once it has finished. When the program ends, every worker is
// stopped and joined.
struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

std::vector<Worker>& retiredWorkers() {
    static auto* workers = new std::vector<Worker>;
    return *workers;
}

// A finished worker has given back all it held and only has its thread to
// end, so joining it does not wait. Joined rather than left to end on its
// own: a thread still ending when the program ends would take the last
// reference to what it worked on with it.
void joinFinishedWorkers() {
    auto& workers = retiredWorkers();
    std::erase_if(workers, [](Worker& w) {
        if (!*w.done) return false;
        w.thread.join();
        return true;
    });
}

void finishAllWork();

struct BackgroundSound {
    std::shared_ptr<audio::Stream> stream;
    std::shared_ptr<const std::string> bytes;  // the file, shared with the worker
    Worker worker;

    // Runs work() on the worker's thread.
    template <class Work>
    void start(Work work) {
        static const bool joinedAtExit = std::atexit(finishAllWork) == 0;
        (void)joinedAtExit;
        worker.done = std::make_shared<std::atomic<bool>>(false);
        worker.thread = std::thread([work = std::move(work), done = worker.done, keep = bytes]() mutable {
            {
                // What the work holds (the stream) goes before it counts as done.
                Work w = std::move(work);
                w();
            }
            *done = true;
        });
    }
    ~BackgroundSound() {
        if (stream) stream->cancel();
        if (worker.thread.joinable()) retiredWorkers().push_back(std::move(worker));
    }
};

struct Device {
    std::unique_ptr<audio::Clip> clip;            // a sound decoded whole, or
    std::shared_ptr<BackgroundSound> background;  // one made as it plays
    int channel = -1;
    std::uint64_t serial = 0;  // tells a waited play that its device was replaced
    int lengthMs() const { return clip ? clip->lengthMs() : background->stream->lengthMs(); }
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

// Registered after the state is made, so run before it goes.
void finishAllWork() {
    state().devices.clear();
    for (Worker& w : retiredWorkers()) w.thread.join();
    retiredWorkers().clear();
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
constexpr std::size_t kMaxMp3Bytes = 4u << 20;    // MP3: minutes at 128 kbit/s
constexpr std::size_t kMaxMidiBytes = 1u << 20;   // MIDI: far beyond any real song
constexpr std::size_t kMaxOtherBytes = 1u << 20;  // Ogg, FLAC and the like
constexpr int kMaxSoundSeconds = midi::kMaxRenderSeconds;

// An MPEG audio frame header at p: its length in bytes and the samples it
// holds; false when p holds none.
bool mpegFrame(const unsigned char* p, std::size_t& length, unsigned& samples, unsigned& rate) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const unsigned version = (p[1] >> 3) & 3;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    const unsigned layer = (p[1] >> 1) & 3;    // 1 III, 2 II, 3 I
    const unsigned bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    static constexpr unsigned kRates[3] = {44100, 48000, 32000};
    static constexpr unsigned kBitrates[2][3][15] = {
        // MPEG 1: layers I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG 2 and 2.5
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    const bool mpeg1 = version == 3;
    const unsigned l = 3 - layer;  // 0 I, 1 II, 2 III
    rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const unsigned bitrate = kBitrates[mpeg1 ? 0 : 1][l][bitrateIndex] * 1000;
    samples = l == 0 ? 384 : (l == 2 && !mpeg1) ? 576 : 1152;
    length = l == 0 ? (12 * bitrate / rate + padding) * 4 : samples / 8 * bitrate / rate + padding;
    return length >= 4;
}

// An MP3 file's audio frames, put together without anything between or
// around them (tags, junk), and the seconds they play. The mixer's own tag
// reader fails on damaged ID3 tags (it reads far beyond its buffer, found
// by the sound-file fuzzer), so it is only ever given the frames. -1 seconds
// when the bytes are no MP3 (neither an ID3 tag nor a frame at their start).
double mp3Frames(std::string_view b, std::string* frames) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t at = 0;
    // ID3v2 tags, one after another, each a 10-byte header and its size.
    while (at + 10 <= b.size() && b.substr(at, 3) == "ID3")
        at += 10 + ((std::size_t(p[at + 6] & 0x7F) << 21) | (std::size_t(p[at + 7] & 0x7F) << 14) |
                    (std::size_t(p[at + 8] & 0x7F) << 7) | std::size_t(p[at + 9] & 0x7F));
    std::size_t length = 0;
    unsigned samples = 0, rate = 0;
    if (at == 0 && (b.size() < 4 || !mpegFrame(p, length, samples, rate))) return -1;
    double seconds = 0;
    while (at + 4 <= b.size()) {
        if (mpegFrame(p + at, length, samples, rate) && length <= b.size() - at) {
            seconds += double(samples) / rate;
            if (frames) frames->append(b.substr(at, length));
            at += length;
        } else {
            ++at;  // what is no frame is skipped, as the decoder does
        }
    }
    return seconds;
}

std::size_t sizeLimit(DeviceType type, std::string_view head) {
    if (type == DeviceType::WaveAudio || isWaveData(head)) return kMaxWaveBytes;
    if (type == DeviceType::Sequencer || midi::isMidiData(head)) return kMaxMidiBytes;
    std::size_t length = 0;
    unsigned samples = 0, rate = 0;
    const bool mp3 =
        head.substr(0, 3) == "ID3" ||
        (head.size() >= 4 && mpegFrame(reinterpret_cast<const unsigned char*>(head.data()), length, samples, rate));
    return mp3 ? kMaxMp3Bytes : kMaxOtherBytes;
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
    const std::size_t limit =
        sizeLimit(type, std::string_view(head, headBytes > 0 ? static_cast<std::size_t>(headBytes) : 0));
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

// What a wave file's header says about its sound.
struct WaveFormat {
    unsigned tag = 0;  // 1 integer PCM, 3 floating point, others compressed
    unsigned channels = 0;
    std::uint32_t rate = 0;
    unsigned bits = 0;
    unsigned blockAlign = 0;
    std::size_t dataAt = 0;  // where the samples start
    std::size_t dataBytes = 0;
    bool hasData = false;
};

// Reads the header of a wave file. Sizes that say more than the file holds
// are cut to what it holds (the decoder would reserve what they say, up to
// 4 GiB). False when the sound would last longer than kMaxSoundSeconds by
// its format and the size of its data (decoded, it would fill the memory).
bool readWaveHeader(std::string& b, WaveFormat& f) {
    if (le32(b, 4) > b.size() - 8) putLe32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size =
            std::min<std::uint32_t>(le32(b, at + 4), static_cast<std::uint32_t>(b.size() - at - 8));
        putLe32(b, at + 4, size);
        const std::string_view id(b.data() + at, 4);
        if (id == "fmt " && size >= 16) {
            f.tag = le16(b, at + 8);
            f.channels = le16(b, at + 10);
            f.rate = le32(b, at + 12);
            f.blockAlign = le16(b, at + 20);
            f.bits = le16(b, at + 22);
            // WAVE_FORMAT_EXTENSIBLE names the format in its sub-format.
            if (f.tag == 0xFFFE && size >= 26) f.tag = le16(b, at + 32);
        } else if (id == "data" && !f.hasData) {
            f.hasData = true;
            f.dataAt = at + 8;
            f.dataBytes = size;
            // The fewest bits a sample can take is 2 (the smallest ADPCM);
            // a header that names fewer is read as that.
            if (f.channels > 0 && f.rate > 0) {
                const std::uint64_t frames = std::uint64_t(size) * 8 / (std::max(f.bits, 2u) * f.channels);
                if (frames / f.rate > static_cast<std::uint64_t>(kMaxSoundSeconds)) return false;
            }
        }
        at += 8 + std::uint64_t(size) + (size & 1);
    }
    return true;
}

// Integer and floating-point samples, which are converted here as they
// play; compressed formats go to the mixer's decoder.
bool isPlainPcm(const WaveFormat& f) {
    const bool integer = f.tag == 1 && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool floating = f.tag == 3 && f.bits == 32;
    return (integer || floating) && f.channels > 0 && f.blockAlign == f.channels * f.bits / 8 && f.rate >= 1000 &&
           f.rate <= 384000;
}

std::int16_t sampleAt(const unsigned char* p, const WaveFormat& f) {
    if (f.tag == 3) {
        float v;
        std::memcpy(&v, p, sizeof v);
        if (!(v > -1.0f)) v = -1.0f;  // NaN too
        if (v > 1.0f) v = 1.0f;
        return static_cast<std::int16_t>(v * 32767.0f);
    }
    switch (f.bits) {
    case 8: return static_cast<std::int16_t>((int(p[0]) - 128) * 256);
    case 16: return static_cast<std::int16_t>(p[0] | (p[1] << 8));
    case 24: return static_cast<std::int16_t>(p[1] | (p[2] << 8));
    default: return static_cast<std::int16_t>(p[2] | (p[3] << 8));
    }
}

// Wave, MP3 and the other formats SDL_mixer reads, decoded whole into the
// mixer's format; null when the decoder cannot read them.
Mix_Chunk* decodeChunk(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    const audio::Hold open;
    // The source stays ours to close: the mixer, told to close it, leaves
    // it open for some content it cannot read.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
    if (chunk && chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    return chunk;
}

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

int openWhole(std::string_view bytes, Device& device) {
    ChunkPtr chunk(decodeChunk(bytes));
    if (!chunk) return error::kInvalidFile;
    device.clip = audio::Clip::adoptChunk(chunk.release());
    return device.clip ? error::kNone : error::kInvalidFile;
}

// Pushes a chunk's bytes from `from` on (a chunk holds the mixer's format,
// 16-bit samples).
void pushChunk(audio::Stream& stream, const Mix_Chunk& chunk, std::size_t from) {
    const std::size_t samples = chunk.alen / sizeof(std::int16_t);
    from /= sizeof(std::int16_t);
    if (from < samples) stream.push(reinterpret_cast<const std::int16_t*>(chunk.abuf) + from, samples - from);
}

// Files up to this size are decoded when they are opened: that is done
// well within a frame.
constexpr std::size_t kDecodeAtOnceBytes = 64u << 10;

std::shared_ptr<BackgroundSound> makeBackground(int rate, int channels, std::string& bytes) {
    auto b = std::make_shared<BackgroundSound>();
    b->stream = audio::Stream::create(rate, channels, audio::Stream::Keep::All);
    if (!b->stream) return nullptr;
    b->bytes = std::make_shared<const std::string>(std::move(bytes));
    return b;
}

// Converts a wave file's plain samples into the stream, block by block.
void convertWave(audio::Stream& stream, std::string_view data, const WaveFormat& f, unsigned channels) {
    constexpr std::size_t kFrames = 4096;
    std::vector<std::int16_t> block;
    const std::size_t frames = data.size() / f.blockAlign;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kFrames, frames - done);
        block.clear();
        for (std::size_t k = 0; k < n; ++k, ++done)
            for (unsigned c = 0; c < channels; ++c)
                block.push_back(sampleAt(p + done * f.blockAlign + c * (f.bits / 8), f));
        if (!stream.push(block.data(), block.size())) return;
    }
    stream.finish();
}

// A wave file of plain samples plays as it is converted, from its start; a
// small one is converted at once.
int openPlainWave(std::string& bytes, const WaveFormat& f, Device& device) {
    const unsigned channels = std::min(f.channels, 2u);
    const bool small = bytes.size() <= kDecodeAtOnceBytes;
    auto b = makeBackground(static_cast<int>(f.rate), static_cast<int>(channels), bytes);
    if (!b) return error::kInvalidFile;
    const std::string_view data = std::string_view(*b->bytes).substr(f.dataAt, f.dataBytes);
    if (small)
        convertWave(*b->stream, data, f, channels);
    else
        b->start([stream = b->stream, data, f, channels] { convertWave(*stream, data, f, channels); });
    device.background = std::move(b);
    return error::kNone;
}

// A larger file for the mixer's decoder: its beginning is decoded at once
// (which tells whether the decoder can read it at all) and starts playing;
// the whole is decoded in the background and plays on from where the
// beginning left off. The last fifth of a second of the beginning is left
// out: a decoder may end a cut file differently.
int openDecoded(std::string& bytes, Device& device) {
    // The mixer's loaders for wave data without its RIFF header, AIFF and
    // VOC reserve what their headers say (up to 4 GiB) before reading.
    const std::string_view magic = std::string_view(bytes).substr(0, 4);
    if (!isWaveData(bytes) && (magic == "WAVE" || magic == "RIFF" || magic == "FORM" || magic == "Crea"))
        return error::kInvalidFile;
    std::string frames;
    const double mp3 = mp3Frames(bytes, &frames);
    if (mp3 >= 0) {
        // Decoded, an MP3 of hours would fill the memory.
        if (mp3 > kMaxSoundSeconds || frames.empty()) return error::kInvalidFile;
        bytes = std::move(frames);
    }
    if (bytes.size() <= kDecodeAtOnceBytes || audio::outputChannels() > 2) return openWhole(bytes, device);
    std::string head = bytes.substr(0, kDecodeAtOnceBytes);
    WaveFormat ignored;
    if (isWaveData(head)) readWaveHeader(head, ignored);
    ChunkPtr start(decodeChunk(head));
    // A beginning the decoder cannot read (a long tag first): the whole.
    if (!start) return openWhole(bytes, device);
    auto b = makeBackground(audio::outputRate(), audio::outputChannels(), bytes);
    if (!b) return error::kInvalidFile;
    const std::size_t leftOut =
        static_cast<std::size_t>(audio::outputRate() / 5 * audio::outputChannels()) * sizeof(std::int16_t);
    std::size_t pushed = 0;
    if (start->alen > leftOut) {
        Mix_Chunk firstPart = *start;
        firstPart.alen = static_cast<Uint32>(start->alen - leftOut);
        firstPart.alen -= firstPart.alen % static_cast<Uint32>(audio::outputChannels() * sizeof(std::int16_t));
        pushChunk(*b->stream, firstPart, 0);
        pushed = firstPart.alen;
    }
    b->start([stream = b->stream, data = std::string_view(*b->bytes), pushed] {
        ChunkPtr whole(decodeChunk(data));
        if (whole && !stream->cancelled()) pushChunk(*stream, *whole, pushed);
        stream->finish();
    });
    device.background = std::move(b);
    return error::kNone;
}

int openWave(std::string& bytes, Device& device) {
    WaveFormat f;
    if (!readWaveHeader(bytes, f)) return error::kInvalidFile;
    if (!isPlainPcm(f)) return openDecoded(bytes, device);
    if (!f.hasData || f.dataBytes < f.blockAlign) return error::kInvalidFile;
    return openPlainWave(bytes, f, device);
}

// A MIDI file is checked for notes and then rendered in the background as
// it plays.
int openMidi(std::string& bytes, Device& device) {
    if (!midi::hasNotes(bytes)) return error::kInvalidFile;
    if (midi::soundFontPath().empty()) return error::kNoMidiSynth;
    const int rate = audio::outputRate();
    auto b = makeBackground(rate, 2, bytes);
    if (!b) return error::kNoOutputDevice;
    b->start([stream = b->stream, smf = std::string_view(*b->bytes), rate] {
        // Closed before it began: no synthesizer is taken (or made) for it.
        if (stream->cancelled()) return;
        midi::renderTo(smf, rate,
                       [&](const std::int16_t* samples, std::size_t count) { return stream->push(samples, count); });
        stream->finish();
    });
    device.background = std::move(b);
    return error::kNone;
}

// Opens the sound of the type: decoded whole when that is quick, else made
// in the background while it plays, so that opening returns at once
// whatever the sound's length.
int decode(DeviceType type, std::string& bytes, Device& device) {
    const bool midiData = midi::isMidiData(bytes);
    switch (type) {
    case DeviceType::WaveAudio: return isWaveData(bytes) ? openWave(bytes, device) : error::kInvalidFile;
    case DeviceType::Sequencer: return midiData ? openMidi(bytes, device) : error::kInvalidFile;
    case DeviceType::MpegVideo:
        if (midiData) return openMidi(bytes, device);
        return isWaveData(bytes) ? openWave(bytes, device) : openDecoded(bytes, device);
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
    joinFinishedWorkers();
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
            if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return error::kBadInteger;
            if (n.find_first_not_of('0') != std::string::npos) return error::kUnsupportedFunction;
        } else if (w != "notify") {
            return error::kUnrecognizedKeyword;
        }
    }
    const auto it = state().devices.find(key);
    if (it == state().devices.end()) return error::kInvalidDeviceName;
    const Device& d = it->second;
    const bool started = d.clip ? audio::play(d.channel, *d.clip) : audio::play(d.channel, d.background->stream);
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
    if (verb != "open" && verb != "play" && verb != "stop" && verb != "close") return error::kUnrecognizedCommand;
    if (t.size() < 2 || t[1].text.empty()) return error::kMissingDeviceName;
    if (verb == "open") return doOpen(t);
    const std::string key = lower(t[1].text);
    if (verb == "play") return doPlay(key, t);
    if (verb == "stop") return doStop(key, t);
    return doClose(key, t);
}

}  // namespace platform::mci
