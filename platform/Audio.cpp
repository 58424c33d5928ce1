#include "platform/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace platform::audio {
namespace {
struct Mixer {
    bool tried = false;
    bool open = false;
    int rate = 0;
    int channels = 0;
    Uint16 format = 0;
    int allocated = 0;
};
Mixer& mixer() {
    static Mixer m;
    return m;
}
}  // namespace

bool ensureOpen() {
    Mixer& m = mixer();
    if (m.tried) return m.open;
    m.tried = true;
    // SDL would turn SIGINT and SIGTERM into quit events that nobody reads,
    // and the program could then no longer be ended by the desktop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int freq = 0, chans = 0;
    Uint16 fmt = 0;
    Mix_QuerySpec(&freq, &fmt, &chans);
    m.rate = freq;
    m.channels = chans;
    m.format = fmt;
    Mix_AllocateChannels(16);
    m.open = true;
    return true;
}

int outputRate() { return mixer().rate; }
int outputChannels() { return mixer().channels; }

Clip::Clip(void* chunk, std::vector<std::uint8_t> owned) : chunk_(chunk), owned_(std::move(owned)) {}

Clip::~Clip() {
    if (chunk_) {
        // A chunk must not be freed while a channel plays it.
        for (int c = 0; c < mixer().allocated; ++c)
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

std::unique_ptr<Clip> Clip::fromPcm16(const std::vector<std::int16_t>& samples, int rate,
                                      int channels) {
    if (!ensureOpen() || samples.empty() || rate <= 0 || (channels != 1 && channels != 2))
        return nullptr;
    const Mixer& m = mixer();
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, m.format,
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
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(out.data(), static_cast<Uint32>(out.size()));
    if (!chunk) return nullptr;
    return std::unique_ptr<Clip>(new Clip(chunk, std::move(out)));
}

std::unique_ptr<Clip> Clip::adoptChunk(void* mixChunk) {
    if (!mixChunk) return nullptr;
    return std::unique_ptr<Clip>(new Clip(mixChunk, {}));
}

int allocateChannel() {
    if (!ensureOpen()) return -1;
    Mixer& m = mixer();
    if (m.allocated >= Mix_AllocateChannels(-1)) Mix_AllocateChannels(m.allocated + 8);
    return m.allocated++;
}

bool play(int channel, const Clip& clip) {
    if (!mixer().open || channel < 0 || !clip.chunk()) return false;
    Mix_HaltChannel(channel);
    return Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(clip.chunk()), 0) == channel;
}

void halt(int channel) {
    if (mixer().open && channel >= 0) Mix_HaltChannel(channel);
}

bool isPlaying(int channel) {
    return mixer().open && channel >= 0 && Mix_Playing(channel) != 0;
}

void shutdown() {
    Mixer& m = mixer();
    if (!m.open) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m = Mixer{};
}

}  // namespace platform::audio
