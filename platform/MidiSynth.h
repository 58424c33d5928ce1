#pragma once
// MIDI files rendered to PCM with FluidSynth and a General MIDI SoundFont.
//
// The multimedia layer renders a MIDI file block by block into a stream
// while it plays, so a MIDI sound starts at once whatever its length, plays
// through the same mixer as the wave and MP3 sounds and can overlap them.
// The SoundFont is looked for in one place only: the setup script installs
// it there.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::midi {

// FluidR3_GM.sf2 in the system's SoundFont folder, else that folder's
// default-GM.sf2; empty when neither exists.
std::string soundFontPath();

// True when the bytes start like a Standard MIDI File.
bool isMidiData(std::string_view bytes);
// True when every chunk of the file lies within it and a track holds a
// note to play (a note-on with a velocity above 0). Anything else is no
// sound, and is never given to FluidSynth.
bool hasNotes(std::string_view smf);

enum class RenderStatus {
    Ok,
    NoSoundFont,  // no SoundFont, or FluidSynth could not start with it
    BadData,      // not a MIDI file, or nothing to play in it
};

struct Rendered {
    RenderStatus status = RenderStatus::BadData;
    std::vector<std::int16_t> samples;  // interleaved stereo
    int rate = 0;
};

// The longest sound a MIDI file renders to; a longer file is cut there so
// that a stray song cannot fill the memory.
inline constexpr int kMaxRenderSeconds = 300;

// Receives each rendered block (interleaved stereo samples, count values);
// false stops the rendering.
using BlockSink = std::function<bool(const std::int16_t* samples, std::size_t count)>;

// Renders a Standard MIDI File held in memory to 16-bit stereo at `rate`,
// block by block into `sink`, at most maxSeconds. The sound lasts as long
// as the file, plus the ring of the last notes until they have died away.
// Several renders may run at once, each on a thread of its own.
RenderStatus renderTo(std::string_view smf, int rate, const BlockSink& sink, double maxSeconds = kMaxRenderSeconds);

// The same into memory; BadData also for a file that plays nothing at all.
Rendered render(std::string_view smf, int rate, double maxSeconds = kMaxRenderSeconds);

}  // namespace platform::midi
