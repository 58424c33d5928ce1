#pragma once
// The audio mixer shared by the sound channels and the speech voice.
//
// One SDL mixer is opened on first use. Each sound channel of the multimedia
// layer and the speech voice get mixer channels of their own, so sounds on
// different channels overlap and stopping one leaves the others playing.
// Without an audio device nothing plays and nothing is reported.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::audio {

// Opens the mixer once; false when there is no audio device.
bool ensureOpen();
// The mixer's output format (valid after ensureOpen returned true).
int outputRate();
int outputChannels();

// A sound decoded into the mixer's own format.
class Clip {
public:
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    // Length in milliseconds.
    int lengthMs() const;
    // Converts 16-bit PCM (interleaved when channels is 2) into the mixer's
    // format; null when the mixer is not open or the data is unusable.
    static std::unique_ptr<Clip> fromPcm16(const std::vector<std::int16_t>& samples, int rate,
                                           int channels);
    // Takes over a chunk the mixer decoded itself (Mix_Chunk*).
    static std::unique_ptr<Clip> adoptChunk(void* mixChunk);
    void* chunk() const { return chunk_; }

private:
    Clip(void* chunk, std::vector<std::uint8_t> owned);
    void* chunk_;
    std::vector<std::uint8_t> owned_;
};

// A mixer channel of its own for a caller (a sound alias, the speech voice);
// -1 when the mixer is not open.
int allocateChannel();
// Starts the clip on the channel from its beginning, cutting what played
// there. False when it could not start.
bool play(int channel, const Clip& clip);
void halt(int channel);
bool isPlaying(int channel);

// Closes the mixer (at exit); channels and clips become invalid.
void shutdown();

}  // namespace platform::audio
