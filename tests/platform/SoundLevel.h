#pragma once
// The level of synthesised sound, for the speech tests.
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundlevel {

// Root mean square of 16-bit samples, as a fraction of full scale.
inline double rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (auto v : s) sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size())) / 32768.0;
}

}  // namespace soundlevel
