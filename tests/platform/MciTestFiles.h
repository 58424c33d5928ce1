#pragma once
// Small sound files for the multimedia tests, written by the tests.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>

namespace mcitest {

inline void put16(std::string& b, unsigned v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
inline void put32(std::string& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A mono 16-bit wave file holding a sine tone.
inline std::string toneWav(int ms, double hz, double amplitude, int rate = 22050) {
    const long long n = static_cast<long long>(rate) * ms / 1000;
    std::string data;
    data.reserve(static_cast<size_t>(n) * 2);
    for (long long i = 0; i < n; ++i)
        put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                        std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * i / rate)))));
    std::string b = "RIFF";
    put32(b, static_cast<std::uint32_t>(36 + data.size()));
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, static_cast<std::uint32_t>(rate));
    put32(b, static_cast<std::uint32_t>(rate * 2));
    put16(b, 2);
    put16(b, 16);
    b += "data";
    put32(b, static_cast<std::uint32_t>(data.size()));
    return b + data;
}

// A MIDI file of one organ note (an organ stops at once when released),
// `ms` long at 120 to the minute, 480 ticks to the quarter.
inline std::string organNoteMidi(int ms) {
    const int ticks = ms * 480 / 500;
    std::string track = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7)  // tempo 500000
                        + std::string("\x00\xC0\x10", 3)                // drawbar organ
                        + std::string("\x00\x90\x48\x70", 4);           // C5 on
    // The note-off after `ticks`, as a variable-length delta.
    std::string delta(1, char(ticks & 0x7F));
    for (int v = ticks >> 7; v; v >>= 7) delta.insert(delta.begin(), char(0x80 | (v & 0x7F)));
    track += delta + std::string("\x80\x48\x00", 3) + std::string("\x00\xFF\x2F\x00", 4);
    std::string b = "MThd";
    b += std::string("\0\0\0\x06\0\0\0\x01\x01\xE0", 10);
    b += "MTrk";
    put16(b, 0);  // track lengths are big-endian; the track is short
    b += char((track.size() >> 8) & 0xFF);
    b += char(track.size() & 0xFF);
    return b + track;
}

// Encodes a wave file to MP3 with lame (installed by the setup script).
inline bool encodeMp3(const std::string& wavPath, const std::string& mp3Path, int kbps = 64) {
    const std::string cmd = "lame --quiet -b " + std::to_string(kbps) + " '" + wavPath + "' '" + mp3Path + "'";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace mcitest
