#include "platform/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::audio {
namespace {
// The output rests (the device is closed, and SDL's thread with it) once
// nothing has played nor been held for this long: an open device wakes its
// thread every buffer even while every channel is silent or paused.
constexpr auto kRestAfter = std::chrono::seconds(3);

struct Mixer {
    bool tried = false;
    bool open = false;        // a device was found: sounds can be made
    bool deviceOpen = false;  // and it is open now (not resting)
    int rate = 0;
    int channels = 0;
    Uint16 format = 0;
    int allocated = 0;
    int mixChannels = 0;  // the mixer's channels, allocated again on reopening
    int holds = 0;
    std::chrono::steady_clock::time_point lastUse;
    std::chrono::milliseconds restAfter = kRestAfter;
    // The silence a stream's channel loops; the stream's effect writes the
    // stream's sound over it on its way to the output.
    Mix_Chunk* carrier = nullptr;
    std::vector<std::uint8_t> carrierBytes;
    // The stream each channel plays, kept alive while it plays.
    std::vector<std::shared_ptr<Stream>> streams;
};
// Never destroyed: the mixer's thread may still play a stream while the
// program ends.
Mixer& mixer() {
    static auto* m = new Mixer;
    return *m;
}
// Guards the mixer's state and every call into the mixer made from the
// program's threads (never taken by the mixer's own thread, which calls
// Stream::fill). The resting thread waits on `wake`. Never destroyed, like
// the mixer: the resting thread may still wait while the program ends.
struct Rest {
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    bool quitting = false;
};
Rest& rest() {
    static auto* r = new Rest;
    return *r;
}
std::mutex& lock() { return rest().lock; }

bool openDeviceLocked() {
    Mixer& m = mixer();
    if (m.deviceOpen) return true;
    // Once the format is known, the device opens with exactly it, so that
    // clips made before a rest still fit.
    const int changes = m.rate ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
    if (Mix_OpenAudioDevice(m.rate ? m.rate : 44100, m.rate ? m.format : AUDIO_S16SYS, m.rate ? m.channels : 2, 1024,
                            nullptr, changes) != 0)
        return false;
    int freq = 0, chans = 0;
    Uint16 fmt = 0;
    Mix_QuerySpec(&freq, &fmt, &chans);
    if (m.rate && (freq != m.rate || fmt != m.format || chans != m.channels)) {
        Mix_CloseAudio();
        return false;
    }
    m.rate = freq;
    m.channels = chans;
    m.format = fmt;
    m.mixChannels = std::max(m.mixChannels, 16);
    Mix_AllocateChannels(m.mixChannels);
    m.deviceOpen = true;
    m.lastUse = std::chrono::steady_clock::now();
    rest().wake.notify_all();
    return true;
}

void haltLocked(int channel);

// Whether the channel still plays; a stream's channel that has played its
// stream to the end is halted here.
bool isPlayingLocked(int channel) {
    Mixer& m = mixer();
    if (!m.deviceOpen || channel < 0) return false;
    if (static_cast<std::size_t>(channel) < m.streams.size() && m.streams[static_cast<std::size_t>(channel)] &&
        m.streams[static_cast<std::size_t>(channel)]->drained())
        haltLocked(channel);
    return Mix_Playing(channel) != 0;
}

// Closes the device once it has been unused for the rest time and opens
// nothing: play() and Hold open it again.
void rester() {
    std::unique_lock l(lock());
    Mixer& m = mixer();
    while (!rest().quitting) {
        if (!m.deviceOpen) {
            rest().wake.wait(l);
            continue;
        }
        const auto due = m.lastUse + m.restAfter;
        if (std::chrono::steady_clock::now() < due) {
            rest().wake.wait_until(l, due);
            continue;
        }
        bool busy = m.holds > 0;
        for (int c = 0; c < m.allocated && !busy; ++c) busy = isPlayingLocked(c);
        if (busy) {
            m.lastUse = std::chrono::steady_clock::now();
            continue;
        }
        m.mixChannels = Mix_AllocateChannels(-1);
        m.streams.clear();
        Mix_CloseAudio();
        m.deviceOpen = false;
    }
}
}  // namespace

bool ensureOpen() {
    std::lock_guard l(lock());
    Mixer& m = mixer();
    if (m.tried) {
        if (!m.open) return false;
        m.lastUse = std::chrono::steady_clock::now();
        return openDeviceLocked();
    }
    m.tried = true;
    // SDL would turn SIGINT and SIGTERM into quit events that nobody reads,
    // and the program could then no longer be ended by the desktop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (!openDeviceLocked()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m.carrierBytes.assign(4096, m.format == AUDIO_U8 || m.format == AUDIO_U16SYS ? 0x80 : 0);
    m.carrier = Mix_QuickLoad_RAW(m.carrierBytes.data(), static_cast<Uint32>(m.carrierBytes.size()));
    m.open = true;
    rest().quitting = false;
    rest().thread = std::thread(rester);
    return true;
}

bool resting() {
    std::lock_guard l(lock());
    return mixer().open && !mixer().deviceOpen;
}

std::chrono::milliseconds setRestAfter(std::chrono::milliseconds after) {
    std::chrono::milliseconds before;
    {
        std::lock_guard l(lock());
        before = std::exchange(mixer().restAfter, after);
    }
    rest().wake.notify_all();
    return before;
}

Hold::Hold() {
    std::lock_guard l(lock());
    Mixer& m = mixer();
    if (m.open && openDeviceLocked())
        ++m.holds;
    else
        held_ = false;
}

Hold::~Hold() {
    if (!held_) return;
    std::lock_guard l(lock());
    --mixer().holds;
    mixer().lastUse = std::chrono::steady_clock::now();
}

int outputRate() { return mixer().rate; }
int outputChannels() { return mixer().channels; }

Clip::Clip(void* chunk, std::vector<std::uint8_t> owned) : chunk_(chunk), owned_(std::move(owned)) {}

Clip::~Clip() {
    if (chunk_) {
        std::lock_guard l(lock());
        // A chunk must not be freed while a channel plays it.
        for (int c = 0; mixer().deviceOpen && c < mixer().allocated; ++c)
            if (Mix_GetChunk(c) == chunk_ && Mix_Playing(c)) Mix_HaltChannel(c);
        Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
    }
}

int Clip::lengthMs() const {
    const Mixer& m = mixer();
    if (!chunk_ || m.rate == 0) return 0;
    int bytesPerFrame = (SDL_AUDIO_BITSIZE(m.format) / 8) * m.channels;
    auto* c = static_cast<Mix_Chunk*>(chunk_);
    return static_cast<int>(static_cast<long long>(c->alen) * 1000 / bytesPerFrame / m.rate);
}

std::unique_ptr<Clip> Clip::fromPcm16(const std::vector<std::int16_t>& samples, int rate, int channels) {
    // The converter counts bytes in an int; a longer sound goes as a Stream.
    constexpr size_t kMaxSamples = static_cast<size_t>(std::numeric_limits<int>::max() / 2) / sizeof(std::int16_t);
    if (!ensureOpen() || samples.empty() || samples.size() > kMaxSamples || rate <= 0 ||
        (channels != 1 && channels != 2))
        return nullptr;
    const Mixer& m = mixer();
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, m.format,
                                                 static_cast<Uint8>(m.channels), m.rate);
    if (!stream) return nullptr;
    // The resampler keeps a short tail back even after a flush; feed some
    // silence after the sound and cut the output to the sound's own length.
    std::vector<std::int16_t> padded(samples);
    padded.resize(samples.size() + static_cast<size_t>(rate / 10 * channels), 0);
    SDL_AudioStreamPut(stream, padded.data(), static_cast<int>(padded.size() * sizeof(std::int16_t)));
    SDL_AudioStreamFlush(stream);
    const long long frames = static_cast<long long>(samples.size() / static_cast<size_t>(channels));
    const size_t wanted = static_cast<size_t>(frames * m.rate / rate) *
                          static_cast<size_t>(m.channels * (SDL_AUDIO_BITSIZE(m.format) / 8));
    std::vector<std::uint8_t> out(static_cast<size_t>(SDL_AudioStreamAvailable(stream)));
    int got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size()));
    SDL_FreeAudioStream(stream);
    if (got <= 0) return nullptr;
    out.resize(std::min(static_cast<size_t>(got), wanted));
    std::lock_guard l(lock());
    if (!openDeviceLocked()) return nullptr;
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(out.data(), static_cast<Uint32>(out.size()));
    if (!chunk) return nullptr;
    return std::unique_ptr<Clip>(new Clip(chunk, std::move(out)));
}

std::unique_ptr<Clip> Clip::adoptChunk(void* mixChunk) {
    if (!mixChunk) return nullptr;
    return std::unique_ptr<Clip>(new Clip(mixChunk, {}));
}

struct Stream::Impl {
    Keep keep = Keep::All;
    int rate = 0;
    int channels = 0;
    int bytesPerFrame = 0;   // in the mixer's format
    int bytesPerSecond = 0;  // in the mixer's format
    std::uint64_t aheadBytes = 0;
    SDL_AudioStream* converter = nullptr;  // the producer's alone
    std::uint64_t framesIn = 0;            // frames pushed, in the producer's format
    std::vector<std::uint8_t> converted;   // the producer's scratch

    mutable std::mutex m;
    std::condition_variable room;
    std::deque<std::vector<std::uint8_t>> blocks;
    std::size_t block = 0;       // the block the playback is in
    std::size_t offset = 0;      // and the byte in it
    std::uint64_t total = 0;     // bytes made
    std::uint64_t readPos = 0;   // bytes played
    std::uint64_t startPos = 0;  // readPos at the last start
    bool finished = false;
    bool cancelled = false;

    // Appends converted bytes (the lock held).
    void append(std::vector<std::uint8_t> bytes) {
        total += bytes.size();
        blocks.push_back(std::move(bytes));
    }
    // What the converter holds, as one block.
    std::vector<std::uint8_t> drainConverter() {
        std::vector<std::uint8_t> out;
        const int available = SDL_AudioStreamAvailable(converter);
        if (available <= 0) return out;
        out.resize(static_cast<std::size_t>(available));
        const int got = SDL_AudioStreamGet(converter, out.data(), available);
        out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return out;
    }
};

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Stream::~Stream() {
    if (impl_->converter) SDL_FreeAudioStream(impl_->converter);
}

std::shared_ptr<Stream> Stream::create(int rate, int channels, Keep keep, int aheadMs) {
    if (!ensureOpen() || rate <= 0 || (channels != 1 && channels != 2)) return nullptr;
    const Mixer& m = mixer();
    auto impl = std::make_unique<Impl>();
    impl->keep = keep;
    impl->rate = rate;
    impl->channels = channels;
    impl->bytesPerFrame = (SDL_AUDIO_BITSIZE(m.format) / 8) * m.channels;
    impl->bytesPerSecond = impl->bytesPerFrame * m.rate;
    impl->aheadBytes = static_cast<std::uint64_t>(std::max(aheadMs, 100)) * impl->bytesPerSecond / 1000;
    impl->converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, m.format,
                                         static_cast<Uint8>(m.channels), m.rate);
    if (!impl->converter) return nullptr;
    return std::shared_ptr<Stream>(new Stream(std::move(impl)));
}

bool Stream::push(const std::int16_t* samples, std::size_t count) {
    Impl& d = *impl_;
    if (cancelled()) return false;
    // In pieces the converter's int sizes can hold.
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kPiece, count - done);
        if (SDL_AudioStreamPut(d.converter, samples + done, static_cast<int>(n * sizeof(std::int16_t))) != 0)
            return false;
        done += n;
        std::vector<std::uint8_t> out = d.drainConverter();
        std::unique_lock lock(d.m);
        if (d.cancelled) return false;
        if (!out.empty()) d.append(std::move(out));
        if (d.keep == Keep::Recent)
            d.room.wait(lock, [&] { return d.cancelled || d.total - d.readPos <= d.aheadBytes; });
        if (d.cancelled) return false;
    }
    d.framesIn += count / static_cast<std::size_t>(d.channels);
    return true;
}

void Stream::finish() {
    Impl& d = *impl_;
    // The resampler keeps a short tail back even after a flush: feed some
    // silence and cut the output to the sound's own length.
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(d.rate / 10 * d.channels), 0);
    SDL_AudioStreamPut(d.converter, silence.data(), static_cast<int>(silence.size() * sizeof(std::int16_t)));
    SDL_AudioStreamFlush(d.converter);
    std::vector<std::uint8_t> out = d.drainConverter();
    const std::uint64_t wanted = d.framesIn * static_cast<std::uint64_t>(mixer().rate) /
                                 static_cast<std::uint64_t>(d.rate) * static_cast<std::uint64_t>(d.bytesPerFrame);
    std::lock_guard lock(d.m);
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), wanted > d.total ? wanted - d.total : 0)));
    if (!out.empty()) d.append(std::move(out));
    d.finished = true;
}

bool Stream::cancelled() const {
    std::lock_guard lock(impl_->m);
    return impl_->cancelled;
}

void Stream::cancel() {
    {
        std::lock_guard lock(impl_->m);
        impl_->cancelled = true;
    }
    impl_->room.notify_all();
}

int Stream::lengthMs() const {
    std::lock_guard lock(impl_->m);
    return static_cast<int>(impl_->total * 1000 / static_cast<std::uint64_t>(impl_->bytesPerSecond));
}

bool Stream::finished() const {
    std::lock_guard lock(impl_->m);
    return impl_->finished;
}

bool Stream::drained() const {
    std::lock_guard lock(impl_->m);
    return impl_->cancelled || (impl_->finished && impl_->readPos >= impl_->total);
}

int Stream::playedMs() const {
    std::lock_guard lock(impl_->m);
    return static_cast<int>((impl_->readPos - impl_->startPos) * 1000 /
                            static_cast<std::uint64_t>(impl_->bytesPerSecond));
}

void Stream::fill(std::uint8_t* out, int len) {
    Impl& d = *impl_;
    std::size_t want = len > 0 ? static_cast<std::size_t>(len) : 0;
    std::size_t put = 0;
    {
        std::lock_guard lock(d.m);
        while (!d.cancelled && put < want && d.block < d.blocks.size()) {
            const std::vector<std::uint8_t>& b = d.blocks[d.block];
            const std::size_t n = std::min(want - put, b.size() - d.offset);
            std::copy_n(b.data() + d.offset, n, out + put);
            put += n;
            d.offset += n;
            d.readPos += n;
            if (d.offset == b.size()) {
                ++d.block;
                d.offset = 0;
            }
        }
        if (d.keep == Keep::Recent)
            while (d.block > 0) {
                d.blocks.pop_front();
                --d.block;
            }
    }
    d.room.notify_all();
    // Not made yet (or at the end): silence, which the carrier already is.
    if (put < want) std::fill(out + put, out + want, mixer().carrierBytes.empty() ? 0 : mixer().carrierBytes[0]);
}

void Stream::rewind() {
    std::lock_guard lock(impl_->m);
    if (impl_->keep == Keep::All) {
        impl_->block = 0;
        impl_->offset = 0;
        impl_->readPos = 0;
    }
    impl_->startPos = impl_->readPos;
}

namespace {
void fillFromStream(int, void* stream, int len, void* udata) {
    static_cast<Stream*>(udata)->fill(static_cast<std::uint8_t*>(stream), len);
}

std::shared_ptr<Stream>* streamSlot(int channel) {
    Mixer& m = mixer();
    if (channel < 0) return nullptr;
    if (static_cast<std::size_t>(channel) >= m.streams.size()) m.streams.resize(static_cast<std::size_t>(channel) + 1);
    return &m.streams[static_cast<std::size_t>(channel)];
}

void haltLocked(int channel) {
    if (!mixer().deviceOpen || channel < 0) return;
    Mix_HaltChannel(channel);
    // Halted, the channel's effect no longer runs: the stream may go.
    if (auto* slot = streamSlot(channel)) slot->reset();
}

// Opens the device for a sound that starts now (a resting device is opened
// again before the sound is handed to it, so nothing of its start is lost).
bool readyToPlayLocked(int channel) {
    Mixer& m = mixer();
    if (!m.open || channel < 0 || channel >= m.allocated || !openDeviceLocked()) return false;
    m.lastUse = std::chrono::steady_clock::now();
    haltLocked(channel);
    return true;
}
}  // namespace

int allocateChannel() {
    if (!ensureOpen()) return -1;
    std::lock_guard l(lock());
    Mixer& m = mixer();
    if (!openDeviceLocked()) return -1;
    if (m.allocated >= Mix_AllocateChannels(-1)) m.mixChannels = Mix_AllocateChannels(m.allocated + 8);
    return m.allocated++;
}

bool play(int channel, const Clip& clip) {
    std::lock_guard l(lock());
    if (!clip.chunk() || !readyToPlayLocked(channel)) return false;
    return Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(clip.chunk()), 0) == channel;
}

bool play(int channel, const std::shared_ptr<Stream>& stream) {
    std::lock_guard l(lock());
    Mixer& m = mixer();
    if (!stream || !m.carrier || !readyToPlayLocked(channel)) return false;
    stream->rewind();
    // The effect goes when the channel is halted (the mixer removes it).
    if (!Mix_RegisterEffect(channel, fillFromStream, nullptr, stream.get())) return false;
    *streamSlot(channel) = stream;
    if (Mix_PlayChannel(channel, m.carrier, -1) != channel) {
        haltLocked(channel);
        return false;
    }
    return true;
}

void halt(int channel) {
    std::lock_guard l(lock());
    haltLocked(channel);
}

bool isPlaying(int channel) {
    std::lock_guard l(lock());
    return isPlayingLocked(channel);
}

void shutdown() {
    {
        std::lock_guard l(lock());
        rest().quitting = true;
    }
    rest().wake.notify_all();
    if (rest().thread.joinable()) rest().thread.join();
    std::lock_guard l(lock());
    Mixer& m = mixer();
    if (!m.open) return;
    if (m.deviceOpen) {
        Mix_HaltChannel(-1);
        m.streams.clear();
    }
    if (m.carrier) Mix_FreeChunk(m.carrier);
    if (m.deviceOpen) Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m = Mixer{};
}

}  // namespace platform::audio
