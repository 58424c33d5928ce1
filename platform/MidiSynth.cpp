#include "platform/MidiSynth.h"

#include "platform/AppPaths.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform::midi {
namespace {

constexpr const char* kSoundFontFolder = "/usr/share/sounds/sf2/";
constexpr int kBlockFrames = 1024;
// After the last event the notes ring on until they are about 50 dB below
// the loudest moment of the file (or a few samples' steps above nothing),
// at most kMaxRingSeconds.
constexpr int kSilenceLevel = 8;
constexpr int kRingDropFactor = 300;
constexpr int kMaxRingSeconds = 4;
// FluidSynth's own gain (0.2) leaves General MIDI sounds far quieter than
// the wave sounds beside them.
constexpr double kGain = 1.0;

// One synthesizer with the SoundFont loaded lives for the whole run: loading
// the SoundFont is the slow part. Samples are loaded as the presets are used.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int rate = 0;
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

std::unique_ptr<Synth>& cachedSynth() {
    static std::unique_ptr<Synth> s;
    return s;
}

// Failures come back as results; FluidSynth's own chatter is not wanted.
void quietLogs() {
    static bool done = false;
    if (done) return;
    done = true;
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

Synth* synthFor(int rate) {
    std::unique_ptr<Synth>& cached = cachedSynth();
    if (cached && cached->rate == rate) return cached.get();
    cached.reset();
    const std::string font = soundFontPath();
    if (font.empty()) return nullptr;
    quietLogs();
    auto s = std::make_unique<Synth>();
    s->rate = rate;
    s->settings = new_fluid_settings();
    if (!s->settings) return nullptr;
    fluid_settings_setnum(s->settings, "synth.sample-rate", rate);
    fluid_settings_setint(s->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(s->settings, "synth.lock-memory", 0);
    fluid_settings_setnum(s->settings, "synth.gain", kGain);
    // The player advances by the samples rendered, not by the wall clock.
    fluid_settings_setstr(s->settings, "player.timing-source", "sample");
    s->synth = new_fluid_synth(s->settings);
    if (!s->synth) return nullptr;
    if (fluid_synth_sfload(s->synth, font.c_str(), 1) == FLUID_FAILED) return nullptr;
    cached = std::move(s);
    return cached.get();
}

int peakOf(const std::int16_t* samples, size_t count) {
    int peak = 0;
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

struct PlayerDeleter {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

}  // namespace

std::string soundFontPath() {
    for (const char* name : {"FluidR3_GM.sf2", "default-GM.sf2"}) {
        const std::string path = std::string(kSoundFontFolder) + name;
        if (paths::fileExists(path)) return path;
    }
    return {};
}

bool isMidiData(std::string_view bytes) {
    // "MThd", a header length of at least 6, then format, tracks, division.
    if (bytes.size() < 14 || bytes.substr(0, 4) != "MThd") return false;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned long length = (byte(4) << 24) | (byte(5) << 16) | (byte(6) << 8) | byte(7);
    const unsigned tracks = (byte(10) << 8) | byte(11);
    return length >= 6 && tracks > 0;
}

Rendered render(std::string_view smf, int rate) {
    Rendered out;
    out.rate = rate;
    if (!isMidiData(smf) || rate <= 0) return out;
    Synth* s = synthFor(rate);
    if (!s) {
        out.status = RenderStatus::NoSoundFont;
        return out;
    }
    fluid_synth_system_reset(s->synth);
    std::unique_ptr<fluid_player_t, PlayerDeleter> player(new_fluid_player(s->synth));
    if (!player || fluid_player_add_mem(player.get(), smf.data(), smf.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK)
        return out;

    const size_t maxFrames = static_cast<size_t>(kMaxRenderSeconds) * static_cast<size_t>(rate);
    std::vector<std::int16_t> pcm;
    std::vector<std::int16_t> block(kBlockFrames * 2);
    auto renderBlock = [&] {
        fluid_synth_write_s16(s->synth, kBlockFrames, block.data(), 0, 2, block.data(), 1, 2);
        pcm.insert(pcm.end(), block.begin(), block.end());
    };
    // The file itself, up to its last event. The player would go on until
    // every voice has died away completely, which for a bell takes seconds
    // of near silence.
    const auto inSong = [&] {
        if (fluid_player_get_status(player.get()) != FLUID_PLAYER_PLAYING) return false;
        const int total = fluid_player_get_total_ticks(player.get());
        return total <= 0 || fluid_player_get_current_tick(player.get()) < total;
    };
    while (inSong() && pcm.size() / 2 < maxFrames) renderBlock();
    const size_t songEnd = pcm.size();
    fluid_player_stop(player.get());
    const int songPeak = peakOf(pcm.data(), pcm.size());
    // Notes still held are released, and everything rings out.
    fluid_synth_all_notes_off(s->synth, -1);
    int ringPeak = 0;
    for (int ring = 0; ring < kMaxRingSeconds * rate / kBlockFrames && pcm.size() / 2 < maxFrames; ++ring) {
        renderBlock();
        const int blockPeak = peakOf(block.data(), block.size());
        ringPeak = std::max(ringPeak, blockPeak);
        if (blockPeak <= std::max(kSilenceLevel, std::max(songPeak, ringPeak) / kRingDropFactor)) break;
    }
    fluid_synth_system_reset(s->synth);
    // A file that plays nothing at all (no notes, or events FluidSynth could
    // not read) is no sound.
    const int peak = std::max(songPeak, ringPeak);
    if (peak <= kSilenceLevel) return out;
    // Cut the quiet end of the ring, never the file's own length.
    const int level = std::max(kSilenceLevel, peak / kRingDropFactor);
    size_t end = pcm.size();
    while (end > songEnd && std::abs(int(pcm[end - 1])) <= level) --end;
    end -= end % 2;
    pcm.resize(std::min(end, maxFrames * 2));
    // Where the ring was cut, let it fade over a few milliseconds rather
    // than stop on a step.
    if (pcm.size() > songEnd) {
        const size_t fade = std::min((pcm.size() - songEnd) / 2, static_cast<size_t>(rate / 50));
        for (size_t k = 0; k < fade; ++k)
            for (size_t c = 0; c < 2; ++c) {
                auto& v = pcm[pcm.size() - 2 * (k + 1) + c];
                v = static_cast<std::int16_t>(v * static_cast<long>(k) / static_cast<long>(fade));
            }
    }
    out.samples = std::move(pcm);
    out.status = RenderStatus::Ok;
    return out;
}

}  // namespace platform::midi
