#include "platform/MidiSynth.h"

#include "platform/AppPaths.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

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

// Synthesizers with the SoundFont loaded are kept for later renders:
// loading the SoundFont is the slow part. Samples are loaded as the presets
// are used. Each render takes a synthesizer of its own for its duration.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int rate = 0;
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

// As many as the four sound channels can play at once.
constexpr std::size_t kKeptSynths = 4;

struct SynthPool {
    std::mutex m;
    std::vector<std::unique_ptr<Synth>> idle;
};

// Never destroyed: a render still running while the program ends gives
// its synthesizer back after the statics are gone.
SynthPool& pool() {
    static auto* p = new SynthPool;
    return *p;
}

// Failures come back as results; FluidSynth's own chatter is not wanted.
void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

std::unique_ptr<Synth> makeSynth(int rate) {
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
    // Rendering runs on the caller's thread; no threads of FluidSynth's own.
    fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
    // The player advances by the samples rendered, not by the wall clock.
    fluid_settings_setstr(s->settings, "player.timing-source", "sample");
    s->synth = new_fluid_synth(s->settings);
    if (!s->synth) return nullptr;
    if (fluid_synth_sfload(s->synth, font.c_str(), 1) == FLUID_FAILED) return nullptr;
    return s;
}

std::unique_ptr<Synth> takeSynth(int rate) {
    {
        SynthPool& p = pool();
        std::lock_guard lock(p.m);
        for (auto it = p.idle.begin(); it != p.idle.end(); ++it)
            if ((*it)->rate == rate) {
                std::unique_ptr<Synth> s = std::move(*it);
                p.idle.erase(it);
                return s;
            }
    }
    return makeSynth(rate);
}

void giveBack(std::unique_ptr<Synth> s) {
    fluid_synth_system_reset(s->synth);
    SynthPool& p = pool();
    std::lock_guard lock(p.m);
    if (p.idle.size() < kKeptSynths) p.idle.push_back(std::move(s));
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

namespace {

// A variable-length quantity of a track; false past the end.
bool readVarLen(std::string_view t, std::size_t& i, std::uint32_t& value) {
    value = 0;
    for (int n = 0; n < 4; ++n) {
        if (i >= t.size()) return false;
        const auto b = static_cast<unsigned char>(t[i++]);
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

bool trackHasNote(std::string_view t) {
    std::size_t i = 0;
    unsigned status = 0;
    std::uint32_t skip = 0;
    while (i < t.size()) {
        if (!readVarLen(t, i, skip) || i >= t.size()) return false;  // the delta time
        auto b = static_cast<unsigned char>(t[i]);
        if (b & 0x80) {
            status = b;
            ++i;
        }
        if (status == 0xFF) {  // meta event: type, length, data
            if (++i > t.size() || !readVarLen(t, i, skip)) return false;
            i += skip;
        } else if (status == 0xF0 || status == 0xF7) {  // system exclusive
            if (!readVarLen(t, i, skip)) return false;
            i += skip;
        } else if (status >= 0x80 && status < 0xF0) {
            const unsigned kind = status & 0xF0;
            const std::size_t data = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (i + data > t.size()) return false;
            if (kind == 0x90 && (static_cast<unsigned char>(t[i + 1]) & 0x7F) > 0) return true;
            i += data;
        } else {
            return false;  // no running status to go on with
        }
    }
    return false;
}

}  // namespace

bool hasNotes(std::string_view smf) {
    if (!isMidiData(smf)) return false;
    const auto be32 = [&](std::size_t at) {
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(smf[at + k]));
        };
        return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    };
    // Every chunk must lie within the file: FluidSynth's reader goes back
    // and forth for ever over a chunk that claims more (or a negative size).
    bool notes = false;
    for (std::size_t at = 8 + std::size_t(be32(4)); at < smf.size();) {
        if (at + 8 > smf.size()) return false;
        const std::uint32_t length = be32(at + 4);
        const std::size_t begin = at + 8;
        if (length > smf.size() - begin) return false;
        if (smf.substr(at, 4) == "MTrk" && !notes) notes = trackHasNote(smf.substr(begin, length));
        at = begin + length;
    }
    return notes;
}

RenderStatus renderTo(std::string_view smf, int rate, const BlockSink& sink, double maxSeconds) {
    if (!hasNotes(smf) || rate <= 0) return RenderStatus::BadData;
    std::unique_ptr<Synth> s = takeSynth(rate);
    if (!s) return RenderStatus::NoSoundFont;
    struct GiveBack {
        std::unique_ptr<Synth>& s;
        ~GiveBack() { giveBack(std::move(s)); }
    } giveBackAtEnd{s};
    fluid_synth_system_reset(s->synth);
    std::unique_ptr<fluid_player_t, PlayerDeleter> player(new_fluid_player(s->synth));
    if (!player || fluid_player_add_mem(player.get(), smf.data(), smf.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK)
        return RenderStatus::BadData;

    const std::size_t maxFrames = static_cast<std::size_t>(std::max(0.0, maxSeconds) * rate);
    std::size_t frames = 0;
    bool going = true;
    std::vector<std::int16_t> block(kBlockFrames * 2);
    auto renderBlock = [&] {
        fluid_synth_write_s16(s->synth, kBlockFrames, block.data(), 0, 2, block.data(), 1, 2);
        frames += kBlockFrames;
        return peakOf(block.data(), block.size());
    };
    // The file itself, up to its last event. The player would go on until
    // every voice has died away completely, which for a bell takes seconds
    // of near silence.
    const auto inSong = [&] {
        if (fluid_player_get_status(player.get()) != FLUID_PLAYER_PLAYING) return false;
        const int total = fluid_player_get_total_ticks(player.get());
        return total <= 0 || fluid_player_get_current_tick(player.get()) < total;
    };
    int peak = 0;
    while (going && inSong() && frames < maxFrames) {
        peak = std::max(peak, renderBlock());
        going = sink(block.data(), block.size());
    }
    fluid_player_stop(player.get());
    // Notes still held are released, and everything rings out until it is
    // about 50 dB below the loudest moment; the last block fades out.
    fluid_synth_all_notes_off(s->synth, -1);
    for (int ring = 0; going && ring < kMaxRingSeconds * rate / kBlockFrames && frames < maxFrames; ++ring) {
        const int blockPeak = renderBlock();
        peak = std::max(peak, blockPeak);
        const bool quiet = blockPeak <= std::max(kSilenceLevel, peak / kRingDropFactor);
        if (quiet) {
            for (std::size_t k = 0; k < kBlockFrames; ++k)
                for (std::size_t c = 0; c < 2; ++c) {
                    auto& v = block[2 * k + c];
                    v = static_cast<std::int16_t>(v * static_cast<long>(kBlockFrames - 1 - k) / kBlockFrames);
                }
        }
        going = sink(block.data(), block.size());
        if (quiet) break;
    }
    // A file that plays nothing at all (no notes, or events FluidSynth could
    // not read) is no sound.
    return peak <= kSilenceLevel ? RenderStatus::BadData : RenderStatus::Ok;
}

Rendered render(std::string_view smf, int rate, double maxSeconds) {
    Rendered out;
    out.rate = rate;
    std::vector<std::int16_t> pcm;
    out.status = renderTo(
        smf, rate,
        [&](const std::int16_t* samples, std::size_t count) {
            pcm.insert(pcm.end(), samples, samples + count);
            return true;
        },
        maxSeconds);
    if (out.status == RenderStatus::Ok) out.samples = std::move(pcm);
    return out;
}

}  // namespace platform::midi
