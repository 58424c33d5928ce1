// The byte slicing behind LenB_ASCII and MidB_ASCII, called as the program
// calls them: a zero-terminated text, a 1-based start byte and a count,
// any of them out of range. The slice is always the bytes of the text at
// that place, never more than asked for and never past its end.
#include "FuzzCheck.h"

#include "companion/ByteString.h"
#include "companion/ZeR4Iri.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::int32_t take32(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) v |= std::uint32_t(*data) << (8 * i);
    return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::int32_t start = take32(data, size);
    const std::int32_t count = take32(data, size);
    // The text ends at its first zero byte, as a C string does.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();
    const std::size_t length = std::strlen(c);

    FUZZ_CHECK(LenB_ASCII(c) == static_cast<std::int32_t>(length));
    FUZZ_CHECK(LenB_ASCII(nullptr) == 0);

    const std::string slice = MidB_ASCII(c, start, count);
    const std::int64_t from = start < 1 ? 1 : start;
    if (count <= 0 || from > static_cast<std::int64_t>(length)) {
        FUZZ_CHECK(slice.empty());
    } else {
        const std::size_t at = static_cast<std::size_t>(from - 1);
        FUZZ_CHECK(slice.size() <= static_cast<std::size_t>(count));
        FUZZ_CHECK(at + slice.size() <= length);
        FUZZ_CHECK(slice.size() == static_cast<std::size_t>(count) || at + slice.size() == length);
        FUZZ_CHECK(std::memcmp(slice.data(), c + at, slice.size()) == 0);
    }
    FUZZ_CHECK(std::string(MidB_ASCII(nullptr, start, count)).empty());

    // The shared helper takes the full 64-bit range and bytes with zeros.
    const std::string wide = companion::midB(text, static_cast<std::int64_t>(start) * 65537, count);
    FUZZ_CHECK(wide.size() <= text.size());
    return 0;
}
