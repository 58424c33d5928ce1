// The code page 932 codec: decoding any bytes gives well-formed UTF-8;
// encoding any text gives code page 932 that decodes without a fault; and
// a text that came out of the decoder encodes back to bytes that decode to
// that same text.
#include "FuzzCheck.h"

#include "platform/Cp932.h"

#include <cstdint>
#include <string>

namespace {

bool holdsReplacement(std::string_view utf8) {
    return utf8.find(platform::cp932::kReplacement) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as code page 932.
    const std::string text = platform::cp932::decode(bytes);
    FUZZ_CHECK(fuzzcheck::isUtf8(text));
    if (!holdsReplacement(text)) {
        std::optional<std::string> back = platform::cp932::tryEncode(text);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(platform::cp932::decode(*back) == text);
        FUZZ_CHECK(platform::cp932::firstUnmappable(text).empty());
    }

    // The bytes as UTF-8, well-formed or not, the way texts of the windows
    // reach the files.
    const std::string encoded = platform::cp932::encode(bytes);
    FUZZ_CHECK(encoded.size() <= bytes.size());
    const std::string shown = platform::cp932::decode(encoded);
    FUZZ_CHECK(!holdsReplacement(shown));
    std::optional<std::string> strict = platform::cp932::tryEncode(bytes);
    if (strict) {
        FUZZ_CHECK(*strict == encoded);
        FUZZ_CHECK(platform::cp932::firstUnmappable(bytes).empty());
    } else {
        FUZZ_CHECK(!platform::cp932::firstUnmappable(bytes).empty() || !fuzzcheck::isUtf8(bytes));
    }
    return 0;
}
