#include "platform/Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace platform::cp932 {
namespace {

// iconv descriptors are not thread-safe; the program is single-threaded but
// tests and tools may not be, so every use takes the lock.
struct Converter {
    iconv_t cd;
    std::mutex lock;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

Converter& toCp932() {
    static Converter c("CP932", "UTF-8");
    return c;
}
Converter& fromCp932() {
    static Converter c("UTF-8", "CP932");
    return c;
}

// Length of the UTF-8 sequence that starts with b, or 1 for an invalid byte.
size_t utf8Length(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

// Converts one chunk; returns false and leaves `out` untouched when iconv
// refuses it.
//
// The output gets room for the whole result at once (a code page 932 byte
// becomes at most three UTF-8 bytes, a UTF-8 character at most two code
// page 932 bytes). glibc's converters redo their inner steps over the rest
// of the input each time the output fills up, so a small buffer made long
// texts cost time in proportion to the square of their length (a 55 KB
// broadcast file took 24 ms instead of 0.3 ms).
bool convertChunk(Converter& c, std::string_view in, std::string& out) {
    if (in.empty()) return true;
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    constexpr size_t kShiftRoom = 16;  // for the final reset sequence
    std::string result(in.size() * 3 + kShiftRoom, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    for (;;) {
        char* dst = result.data() + used;
        size_t dstLeft = result.size() - used;
        size_t r = iconv(c.cd, &src, &srcLeft, &dst, &dstLeft);
        used = result.size() - dstLeft;
        if (r != static_cast<size_t>(-1)) break;
        if (errno != E2BIG) return false;
        result.resize(result.size() * 2);
    }
    if (result.size() - used < kShiftRoom) result.resize(used + kShiftRoom);
    char* dst = result.data() + used;
    size_t dstLeft = result.size() - used;
    iconv(c.cd, nullptr, nullptr, &dst, &dstLeft);
    used = result.size() - dstLeft;
    result.resize(used);
    out += result;
    return true;
}

// Walks the UTF-8 text character by character, converting runs at once and
// calling onBad for each character iconv cannot take.
template <typename OnBad>
bool encodeWith(std::string_view utf8, std::string& out, OnBad onBad) {
    Converter& c = toCp932();
    std::lock_guard guard(c.lock);
    if (!c.ok()) return false;
    // Fast path: the whole text at once.
    if (convertChunk(c, utf8, out)) return true;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t n = utf8Length(static_cast<unsigned char>(utf8[i]));
        if (i + n > utf8.size()) n = utf8.size() - i;
        std::string_view ch = utf8.substr(i, n);
        if (!convertChunk(c, ch, out)) {
            if (!onBad(ch, out)) return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::string encode(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    encodeWith(utf8, out, [](std::string_view, std::string& o) {
        o += kDefaultChar;
        return true;
    });
    return out;
}

std::optional<std::string> tryEncode(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    if (!encodeWith(utf8, out, [](std::string_view, std::string&) { return false; })) return std::nullopt;
    return out;
}

std::string firstUnmappable(std::string_view utf8) {
    std::string bad;
    std::string out;
    encodeWith(utf8, out, [&](std::string_view ch, std::string&) {
        bad = std::string(ch);
        return false;
    });
    return bad;
}

namespace {

// Code page 932 to UTF-8, calling onBad for each byte sequence that is not
// a character.
template <typename OnBad>
std::string decodeWith(std::string_view bytes, OnBad onBad) {
    Converter& c = fromCp932();
    std::lock_guard guard(c.lock);
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    if (!c.ok()) return out;
    if (convertChunk(c, bytes, out)) return out;
    // Slow path: character by character.
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        size_t n = (isLeadByte(b) && i + 1 < bytes.size()) ? 2 : 1;
        if (isLeadByte(b) && i + 1 >= bytes.size()) {
            onBad(bytes.substr(i, 1), out);  // lead byte cut off at the end
            break;
        }
        if (!convertChunk(c, bytes.substr(i, n), out)) {
            // A pair with a proper trail byte but no character is one bad
            // character; otherwise only the lead byte is bad and the second
            // byte is read again on its own.
            if (n == 2) {
                unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
                bool trail = (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
                if (!trail) n = 1;
            }
            onBad(bytes.substr(i, n), out);
        }
        i += n;
    }
    return out;
}

// A kept byte b is the character U+F700 + b, three bytes of UTF-8.
constexpr char32_t kKeptByteBase = 0xF700;

void appendKeptByte(unsigned char b, std::string& out) {
    char32_t cp = kKeptByteBase + b;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

// The byte a kept-byte character at `at` stands for, if it is one.
std::optional<unsigned char> keptByteAt(std::string_view utf8, size_t at) {
    if (at + 3 > utf8.size()) return std::nullopt;
    auto b0 = static_cast<unsigned char>(utf8[at]), b1 = static_cast<unsigned char>(utf8[at + 1]),
         b2 = static_cast<unsigned char>(utf8[at + 2]);
    if (b0 != 0xEF || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return std::nullopt;
    char32_t cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | char32_t(b2 & 0x3F);
    if (cp < kKeptByteBase || cp > kKeptByteBase + 0xFF) return std::nullopt;
    return static_cast<unsigned char>(cp - kKeptByteBase);
}

}  // namespace

std::string decode(std::string_view bytes) {
    return decodeWith(bytes, [](std::string_view, std::string& out) { out += kReplacement; });
}

std::string decodeKeepingBytes(std::string_view bytes) {
    return decodeWith(bytes, [](std::string_view bad, std::string& out) {
        for (char b : bad) appendKeptByte(static_cast<unsigned char>(b), out);
    });
}

std::string encodeKeepingBytes(std::string_view utf8) {
    std::string out;
    size_t start = 0;
    for (size_t i = 0; i < utf8.size();) {
        if (auto b = keptByteAt(utf8, i)) {
            out += encode(utf8.substr(start, i - start));
            out += static_cast<char>(*b);
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    out += encode(utf8.substr(start));
    return out;
}

}  // namespace platform::cp932
