#pragma once
// What the mixer really puts out, on SDL's disk audio driver: the mixer
// writes its output in real time into a file, which the tests read back and
// measure. Include it in one test file per suite: the driver is chosen
// before the mixer opens.
#include "platform/Audio.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;

// Set before the mixer opens (the test main keeps these when set).
const std::string kDiskFile = [] {
    const std::string path = testsupport::makeTempDir() + "/mixer-output.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    return path;
}();

void sleepRealMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The mixer's output from the moment of construction on, read when asked.
// The output stays open meanwhile: a device opened again writes its file anew.
class Recording {
public:
    Recording() : start_(std::filesystem::file_size(kDiskFile)) {}
    // From the moment the output was last opened on.
    struct SinceOpened {};
    explicit Recording(SinceOpened) : start_(0) {}

    // Lets what the mixer still holds reach the file, then reads it.
    void finish() {
        sleepRealMs(300);
        std::ifstream f(kDiskFile, std::ios::binary);
        f.seekg(static_cast<std::streamoff>(start_));
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const size_t channels = static_cast<size_t>(audio::outputChannels());
        levels_.clear();
        left_.clear();
        for (size_t i = 0; i + 2 * channels <= bytes.size(); i += 2 * channels) {
            int level = 0;
            for (size_t c = 0; c < channels; ++c) {
                std::int16_t v;
                std::memcpy(&v, bytes.data() + i + 2 * c, 2);
                if (c == 0) left_.push_back(v);
                level = std::max(level, std::abs(int(v)));
            }
            levels_.push_back(level);
        }
        first_ = last_ = -1;
        for (size_t i = 0; i < levels_.size(); ++i)
            if (levels_[i] > kSoundLevel) {
                if (first_ < 0) first_ = static_cast<long>(i);
                last_ = static_cast<long>(i);
            }
    }

    // Milliseconds from the first to the last sounding frame (0 for silence).
    int soundingMs() const {
        return first_ < 0 ? 0 : static_cast<int>((last_ - first_ + 1) * 1000 / audio::outputRate());
    }
    // Milliseconds from the start of the recording to the first sounding
    // frame (-1 for silence).
    int firstSoundMs() const { return first_ < 0 ? -1 : static_cast<int>(first_ * 1000 / audio::outputRate()); }
    // The longest run of silence between the first and the last sounding
    // frame, in milliseconds.
    int longestGapMs() const {
        long longest = 0, run = 0;
        for (long i = first_; first_ >= 0 && i <= last_; ++i) {
            run = levels_[static_cast<size_t>(i)] > kSoundLevel ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        return static_cast<int>(longest * 1000 / audio::outputRate());
    }
    // The loudest frame, as a fraction of full scale.
    double peak() const { return levels_.empty() ? 0 : *std::max_element(levels_.begin(), levels_.end()) / 32768.0; }
    // The pitch of the last `ms` milliseconds of the sound, from zero crossings.
    double hzOfLast(int ms) const {
        if (last_ < 0) return 0;
        const long n = ms * audio::outputRate() / 1000;
        const long from = std::max(first_, last_ - 10 - n);
        int crossings = 0;
        for (long i = from + 1; i < from + n; ++i)
            if ((left_[static_cast<size_t>(i - 1)] < 0) != (left_[static_cast<size_t>(i)] < 0)) ++crossings;
        return crossings / 2.0 * audio::outputRate() / double(n);
    }

private:
    static constexpr int kSoundLevel = 300;  // about -40 dB
    std::shared_ptr<audio::Hold> open_ = std::make_shared<audio::Hold>();
    std::uintmax_t start_;
    std::vector<int> levels_;         // per frame, the larger of the channels
    std::vector<std::int16_t> left_;  // the first channel
    long first_ = -1, last_ = -1;
};

}  // namespace
