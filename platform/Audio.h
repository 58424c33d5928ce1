#pragma once
// The audio mixer shared by the sound channels and the speech voice.
//
// One SDL mixer is opened on first use. Each sound channel of the multimedia
// layer and the speech voice get mixer channels of their own, so sounds on
// different channels overlap and stopping one leaves the others playing.
// Without an audio device nothing plays and nothing is reported.
//
// While nothing plays the output rests: the device is closed a few seconds
// after the last sound and opened again when the next one starts.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::audio {

// Opens the mixer (again, when it rests); false when there is no audio
// device.
bool ensureOpen();
// The device is closed for want of sound.
bool resting();
// How long the output stays open after the last sound (a few seconds);
// returns the time it replaces.
std::chrono::milliseconds setRestAfter(std::chrono::milliseconds after);

// Keeps the device open while it lives (the mixer's own decoders need it).
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    bool held_ = true;
};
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
    static std::unique_ptr<Clip> fromPcm16(const std::vector<std::int16_t>& samples, int rate, int channels);
    // Takes over a chunk the mixer decoded itself (Mix_Chunk*).
    static std::unique_ptr<Clip> adoptChunk(void* mixChunk);
    void* chunk() const { return chunk_; }

private:
    Clip(void* chunk, std::vector<std::uint8_t> owned);
    void* chunk_;
    std::vector<std::uint8_t> owned_;
};

// A sound made while it plays. A producer thread of the caller's hands in
// 16-bit PCM as it makes it; the mixer converts and plays it as it comes, so
// a long sound starts at once and never has to exist whole.
class Stream {
public:
    enum class Keep {
        All,     // every sample stays: the sound can be played again from its start
        Recent,  // what has been played is dropped; push() waits while the
                 // producer is more than aheadMs ahead of the playback
    };
    // Null when the mixer is not open or the format is unusable.
    static std::shared_ptr<Stream> create(int rate, int channels, Keep keep, int aheadMs = 2000);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Producer side. push() returns false once the stream is cancelled.
    bool push(const std::int16_t* samples, std::size_t count);
    // No more samples will come.
    void finish();
    bool cancelled() const;

    // Any side. Ends the producer's pushes and the playback.
    void cancel();
    // Milliseconds made so far (the whole length once finished).
    int lengthMs() const;
    bool finished() const;
    // Played to its end: finished, and every sample made has been played.
    bool drained() const;
    // Milliseconds played since the last start.
    int playedMs() const;

    // Called by the mixer's thread: fills len bytes in the mixer's format.
    void fill(std::uint8_t* out, int len);
    void rewind();

private:
    struct Impl;
    explicit Stream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A mixer channel of its own for a caller (a sound alias, the speech voice);
// -1 when the mixer is not open.
int allocateChannel();
// Starts the clip on the channel from its beginning, cutting what played
// there. False when it could not start.
bool play(int channel, const Clip& clip);
// Starts the stream on the channel from its beginning (a Keep::Recent
// stream from where it is), cutting what played there. The channel counts
// as playing until the stream has drained or is halted.
bool play(int channel, const std::shared_ptr<Stream>& stream);
void halt(int channel);
bool isPlaying(int channel);

// Closes the mixer (at exit); channels and clips become invalid.
void shutdown();

}  // namespace platform::audio
