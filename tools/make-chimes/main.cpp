// make-chimes OUTDIR: synthesises the sample sounds of the console into
// OUTDIR. Wave files are written directly, MP3 files by piping the samples
// through `lame`, and MIDI files byte by byte.
//
//   route-set.wav    two short beeps (ピピッ) for setting a route
//   key.wav          a soft click for the keypad and the digit lists
//   step.wav         two-tone chime (ピンポーン), high then low
//   step-major.mp3   three-tone chime rising through a major chord
//   terminal.mid     a short departure melody on glockenspiel and vibraphone
//   chime1.wav       two-tone chime before an announcement
//   chime2.mp3       three-tone chime falling through a major chord
//   chime3.mid       four-note vibraphone chime
//   stop-request.wav one high bell (ポーン) for a passenger's stop request
#include "platform/FileIo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Samples = std::vector<double>;

Samples silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

double noteHz(int midiKey) { return 440.0 * std::pow(2.0, (midiKey - 69) / 12.0); }

// A struck chime bar: a few partials, the higher ones dying away sooner, over
// a short attack. The 2.76 partial gives the metallic colour of a bar.
void addChime(Samples& out, double at, double hz, double decay, double gain) {
    struct Partial {
        double ratio, amp, decayScale;
    };
    static constexpr Partial kPartials[] = {
        {1.0, 1.0, 1.0}, {2.0, 0.30, 0.45}, {2.76, 0.10, 0.30}, {3.0, 0.08, 0.25}, {4.0, 0.04, 0.18}};
    const size_t start = static_cast<size_t>(at * kRate);
    const double attack = 0.006;  // a soft mallet: a smooth rise, no click
    for (size_t i = start; i < out.size(); ++i) {
        const double t = double(i - start) / kRate;
        const double rise = std::sin(0.5 * std::numbers::pi * std::min(1.0, t / attack));
        const double env = rise * rise;
        double v = 0;
        for (const Partial& p : kPartials)
            v += p.amp * std::exp(-t / (decay * p.decayScale)) * std::sin(kTwoPi * hz * p.ratio * t);
        out[i] += gain * env * v;
    }
}

// A plain electronic beep with soft edges.
void addBeep(Samples& out, double at, double length, double hz, double gain) {
    const size_t start = static_cast<size_t>(at * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    const double ramp = 0.005 * kRate;
    for (size_t k = 0; k < n && start + k < out.size(); ++k) {
        const double t = double(k) / kRate;
        const double edge = std::min({1.0, double(k) / ramp, double(n - k) / ramp});
        const double v = std::sin(kTwoPi * hz * t) + 0.2 * std::sin(kTwoPi * 3 * hz * t);
        out[start + k] += gain * edge * v;
    }
}

// A key click: a quickly dying high tick over a very short breath of noise.
void addClick(Samples& out) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double low = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        low += 0.3 * (noise(rng) - low);  // gentle low-pass takes the hiss off
        out[i] += std::exp(-t / 0.006) * std::sin(kTwoPi * 1800 * t) + 0.5 * std::exp(-t / 0.0015) * low;
    }
}

// Scales to the wanted peak and fades the end out over `fade` seconds, so a
// chime still ringing dies away instead of stopping short.
std::vector<std::int16_t> finish(Samples s, double peak, double fade) {
    double max = 0;
    for (double v : s) max = std::max(max, std::abs(v));
    const double scale = max > 0 ? peak / max : 0;
    const size_t n = std::min(s.size(), static_cast<size_t>(fade * kRate));
    for (size_t k = 0; k < n; ++k)
        s[s.size() - 1 - k] *= 0.5 - 0.5 * std::cos(std::numbers::pi * double(k) / double(n));
    std::vector<std::int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(s[i] * scale, -1.0, 1.0) * 32767));
    return pcm;
}

void put16(std::string& b, unsigned v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void put32(std::string& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

bool writeFile(const std::string& path, const std::string& bytes) { return platform::files::saveFile(path, bytes); }

std::string pcmBytes(const std::vector<std::int16_t>& pcm) {
    std::string b;
    b.reserve(pcm.size() * 2);
    for (std::int16_t v : pcm) put16(b, static_cast<std::uint16_t>(v));
    return b;
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& pcm) {
    const std::string data = pcmBytes(pcm);
    std::string b = "RIFF";
    put32(b, static_cast<std::uint32_t>(36 + data.size()));
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, kRate);
    put32(b, kRate * 2);
    put16(b, 2);
    put16(b, 16);
    b += "data";
    put32(b, static_cast<std::uint32_t>(data.size()));
    return writeFile(path, b + data);
}

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// lame reads a wave file more reliably than raw samples on a pipe, so the
// samples go through a temporary wave file beside the output.
bool writeMp3(const std::string& path, const std::vector<std::int16_t>& pcm) {
    const std::string temp = path + ".tmp.wav";
    if (!writeWav(temp, pcm)) return false;
    const std::string cmd = "lame --quiet -m m -b 64 " + shellQuoted(temp) + " " + shellQuoted(path);
    const bool ok = std::system(cmd.c_str()) == 0;
    std::remove(temp.c_str());
    return ok;
}

// A Standard MIDI File of one track (format 0), 480 ticks to the quarter.
class MidiTrack {
public:
    explicit MidiTrack(int bpm) : tempo_(60000000 / bpm) {}
    void program(int channel, int number) { add(0, {char(0xC0 | channel), char(number)}, 0); }
    void note(int channel, int key, int velocity, int onTick, int lengthTicks) {
        add(onTick, {char(0x90 | channel), char(key), char(velocity)}, 1);
        add(onTick + lengthTicks, {char(0x80 | channel), char(key), 0}, 0);  // offs sort first
    }
    std::string bytes() const {
        std::vector<Event> ev = events_;
        std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::string track;
        track += '\0';
        track += "\xFF\x51\x03";
        track += char((tempo_ >> 16) & 0xFF);
        track += char((tempo_ >> 8) & 0xFF);
        track += char(tempo_ & 0xFF);
        int last = 0;
        for (const Event& e : ev) {
            track += vlq(e.tick - last);
            track += e.data;
            last = e.tick;
        }
        track += vlq(0);
        track += "\xFF\x2F";
        track += '\0';
        std::string b = "MThd";
        b += std::string("\0\0\0\x06\0\0\0\x01\x01\xE0", 10);  // length 6, format 0, 1 track, 480
        b += "MTrk";
        b += char((track.size() >> 24) & 0xFF);
        b += char((track.size() >> 16) & 0xFF);
        b += char((track.size() >> 8) & 0xFF);
        b += char(track.size() & 0xFF);
        return b + track;
    }

private:
    struct Event {
        int tick;
        int order;
        std::string data;
    };
    void add(int tick, std::initializer_list<char> data, int order) {
        events_.push_back({tick, order, std::string(data)});
    }
    static std::string vlq(int v) {
        std::string out(1, char(v & 0x7F));
        while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7F)));
        return out;
    }
    int tempo_;
    std::vector<Event> events_;
};

constexpr int kGlockenspiel = 9, kVibraphone = 11;

std::string departureMelody() {
    MidiTrack t(132);
    const int e = 240;  // an eighth
    t.program(0, kGlockenspiel);
    t.program(1, kVibraphone);
    struct N {
        int key, at, len;
    };
    // Up the C major chord, a turn through F and G, and home.
    const N melody[] = {{72, 0, 1}, {76, 1, 1}, {79, 2, 1}, {84, 3, 1},  {81, 4, 1},  {77, 5, 1},
                        {79, 6, 2}, {76, 8, 1}, {79, 9, 1}, {77, 10, 1}, {74, 11, 1}, {72, 12, 4}};
    for (const N& n : melody) t.note(0, n.key, 100, n.at * e, n.len * e);
    const N chords[] = {{60, 0, 4},  {64, 0, 4},  {67, 0, 4},  {60, 4, 2},  {65, 4, 2}, {69, 4, 2},  {59, 6, 2},
                        {62, 6, 2},  {67, 6, 2},  {60, 8, 2},  {64, 8, 2},  {67, 8, 2}, {59, 10, 2}, {62, 10, 2},
                        {65, 10, 2}, {48, 12, 4}, {60, 12, 4}, {64, 12, 4}, {67, 12, 4}};
    for (const N& n : chords) t.note(1, n.key, 55, n.at * e, n.len * e);
    return t.bytes();
}

std::string vibraphoneChime() {
    MidiTrack t(100);
    t.program(0, kVibraphone);
    const int step = 288;  // about 0.36 s at 100 to the minute
    const int keys[] = {79, 84, 76, 72};
    for (int i = 0; i < 4; ++i) t.note(0, keys[i], 120, i * step, i == 3 ? 960 : 720);
    return t.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-chimes OUTDIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    auto report = [&](const std::string& name, bool written) {
        std::printf("%s %s\n", written ? "wrote" : "FAILED", name.c_str());
        ok = ok && written;
    };

    {
        Samples s = silence(0.26);
        addBeep(s, 0.0, 0.08, 1000, 1.0);
        addBeep(s, 0.14, 0.08, 1000, 1.0);
        report("route-set.wav", writeWav(dir + "route-set.wav", finish(s, 0.45, 0.005)));
    }
    {
        Samples s = silence(0.04);
        addClick(s);
        report("key.wav", writeWav(dir + "key.wav", finish(s, 0.3, 0.005)));
    }
    {
        Samples s = silence(2.0);
        addChime(s, 0.0, noteHz(76), 0.5, 1.0);   // E5
        addChime(s, 0.42, noteHz(72), 0.7, 1.0);  // C5
        report("step.wav", writeWav(dir + "step.wav", finish(s, 0.7, 0.3)));
    }
    {
        Samples s = silence(1.6);
        addChime(s, 0.0, noteHz(83), 0.8, 1.0);  // B5
        report("stop-request.wav", writeWav(dir + "stop-request.wav", finish(s, 0.7, 0.3)));
    }
    {
        Samples s = silence(2.2);
        addChime(s, 0.0, noteHz(72), 0.45, 1.0);   // C5
        addChime(s, 0.25, noteHz(76), 0.45, 1.0);  // E5
        addChime(s, 0.5, noteHz(79), 0.7, 1.0);    // G5
        report("step-major.mp3", writeMp3(dir + "step-major.mp3", finish(s, 0.7, 0.3)));
    }
    {
        Samples s = silence(2.0);
        addChime(s, 0.0, noteHz(81), 0.6, 1.0);  // A5
        addChime(s, 0.5, noteHz(77), 0.7, 1.0);  // F5
        report("chime1.wav", writeWav(dir + "chime1.wav", finish(s, 0.7, 0.3)));
    }
    {
        Samples s = silence(2.5);
        addChime(s, 0.0, noteHz(79), 0.5, 1.0);  // G5
        addChime(s, 0.3, noteHz(76), 0.5, 1.0);  // E5
        addChime(s, 0.6, noteHz(72), 0.9, 1.0);  // C5
        report("chime2.mp3", writeMp3(dir + "chime2.mp3", finish(s, 0.7, 0.4)));
    }
    report("terminal.mid", writeFile(dir + "terminal.mid", departureMelody()));
    report("chime3.mid", writeFile(dir + "chime3.mid", vibraphoneChime()));
    return ok ? 0 : 1;
}
