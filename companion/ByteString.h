#pragma once
// Byte slicing of code page 932 texts, shared by the companion library and
// the program's tests.
#include <cstdint>
#include <string>
#include <string_view>

namespace companion {

// count bytes from the 1-based byte position start. A start below 1 counts
// from 1; past the end, or a count of 0 or less, gives the empty text.
inline std::string midB(std::string_view bytes, std::int64_t start, std::int64_t count) {
    if (start < 1) start = 1;
    if (count <= 0 || start > static_cast<std::int64_t>(bytes.size())) return {};
    std::size_t from = static_cast<std::size_t>(start - 1);
    std::size_t n = static_cast<std::size_t>(count);
    return std::string(bytes.substr(from, n));
}

}  // namespace companion
