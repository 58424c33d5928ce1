#pragma once
// MIDI files rendered to PCM with FluidSynth and a General MIDI SoundFont.
//
// The multimedia layer renders a whole MIDI file when it opens it, so a MIDI
// sound plays through the same mixer as the wave and MP3 sounds and can
// overlap them. The SoundFont is looked for in one place only: the setup
// script installs it there.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::midi {

// FluidR3_GM.sf2 in the system's SoundFont folder, else that folder's
// default-GM.sf2; empty when neither exists.
std::string soundFontPath();

// True when the bytes start like a Standard MIDI File.
bool isMidiData(std::string_view bytes);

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

// Renders a Standard MIDI File held in memory to 16-bit stereo at `rate`.
// The sound lasts as long as the file, plus the ring of the last notes until
// they have died away.
Rendered render(std::string_view smf, int rate);

}  // namespace platform::midi
