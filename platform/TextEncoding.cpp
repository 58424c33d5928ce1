/*
 * Guesses the encoding of raw bytes, turns them into UTF-8 and words the problems found on the
 * way. detectEncoding picks the encoding that decode and firstInvalidByte are then given; the
 * offset from firstInvalidByte leads to the byte that invalidByteProblem describes. cp932Problem
 * looks the other way, at whether UTF-8 text survives being written as code page 932. The UTF-8
 * paths share one strict character check, utf8CharLength, and nothing here keeps state between
 * calls.
 */
#include "platform/TextEncoding.h"

#include "platform/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace platform::text {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Plain char may be signed, and then a byte such as 0xE3 would be negative and fail the range
// comparisons.
unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The length of the valid UTF-8 character at `i` (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when the bytes there are none.
std::size_t utf8CharLength(std::string_view s, std::size_t i) {
    const unsigned char lead = byteAt(s, i);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would be a surrogate (ED A0 80 is U+D800).
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        // The same for four bytes: below 0x90 the value would fit in three bytes, and after 0xF4
        // anything above 0x8F passes U+10FFFF.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A character cut off by the end of the text is invalid; this test must come before the reads
    // of the bytes that follow.
    if (i + n > s.size()) return 0;
    if (byteAt(s, i + 1) < lo || byteAt(s, i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((byteAt(s, i + k) & 0xC0) != 0x80) return 0;
    return n;
}

bool isUtf16(std::string_view bytes) {
    if (bytes.size() >= 2 && ((byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xFE) ||
                              (byteAt(bytes, 0) == 0xFE && byteAt(bytes, 1) == 0xFF)))
        return true;
    // Without a mark: the first line feed and the code unit before it (a CR,
    // a digit, a quote) both have a high byte of 0.
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos || lf < 2) return false;
    // An even offset means the low byte comes first: "A\n" is 41 00 0A 00, so lf is 2 and the
    // zeros are at 3 and 1.
    if (lf % 2 == 0) return lf + 1 < bytes.size() && bytes[lf + 1] == '\0' && bytes[lf - 1] == '\0';
    // An odd offset means the high byte comes first: 00 41 00 0A has lf at 3 and the zeros at 2
    // and 0.
    return lf >= 3 && bytes[lf - 1] == '\0' && bytes[lf - 3] == '\0';
}

// A UTF-8 character as "\"x\" (U+XXXX)", or the byte when it is not valid.
std::string describeCharacter(std::string_view ch) {
    char buf[48];
    if (ch.empty() || utf8CharLength(ch, 0) != ch.size()) {
        std::snprintf(buf, sizeof buf, "byte 0x%02X, which is not UTF-8", ch.empty() ? 0 : byteAt(ch, 0));
        return buf;
    }
    const unsigned char lead = byteAt(ch, 0);
    // The lead byte gives its payload bits and each further byte adds six: E3 80 9C goes from 0x3
    // to 0xC0 to 0x301C.
    std::uint32_t cp = ch.size() == 1   ? lead
                       : ch.size() == 2 ? (lead & 0x1F)
                       : ch.size() == 3 ? (lead & 0x0F)
                                        : (lead & 0x07);
    for (std::size_t i = 1; i < ch.size(); ++i) cp = (cp << 6) | (byteAt(ch, i) & 0x3F);
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return "\"" + std::string(ch) + "\" (" + buf + ")";
}

}  // namespace

std::string_view encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Cp932: return "code page 932";
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Utf16: return "UTF-16";
    }
    return "code page 932";
}

// The order matters. ASCII text in UTF-16 is also valid UTF-8, as its zero bytes count as
// characters, so UTF-16 has to be ruled out first.
Encoding detectEncoding(std::string_view bytes) {
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return Encoding::Utf8;
    if (isUtf16(bytes)) return Encoding::Utf16;
    bool multibyte = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8CharLength(bytes, i);
        // A single invalid byte decides for code page 932, however much valid UTF-8 surrounds it.
        if (n == 0) return Encoding::Cp932;
        multibyte |= n > 1;
        i += n;
    }
    // Pure ASCII, and empty input, count as code page 932.
    return multibyte ? Encoding::Utf8 : Encoding::Cp932;
}

std::string decode(std::string_view bytes, Encoding encoding) {
    switch (encoding) {
    case Encoding::Cp932: return cp932::decode(bytes);
    // UTF-16 is recognised but not converted; firstInvalidByte reports offset 0 for it unless the
    // input is empty.
    case Encoding::Utf16: return {};
    case Encoding::Utf8: break;
    }
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    if (firstInvalidByte(bytes, Encoding::Utf8) == std::string_view::npos) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8CharLength(bytes, i);
        // Each invalid byte gets a replacement of its own, and reading resumes at the very next
        // byte, so a valid character after a broken one is kept.
        if (n == 0) {
            out += cp932::kReplacement;
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::size_t firstInvalidByte(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::Utf16) return bytes.empty() ? std::string_view::npos : 0;
    if (encoding == Encoding::Utf8) {
        // The mark is skipped but still counted in the offset: EF BB BF FF gives 3.
        std::size_t i = bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
        while (i < bytes.size()) {
            const std::size_t n = utf8CharLength(bytes, i);
            if (n == 0) return i;
            i += n;
        }
        return std::string_view::npos;
    }
    // Code page 932 has no character that reads as U+FFFD: where the decoded
    // text holds none, every byte was read.
    if (cp932::decode(bytes).find(cp932::kReplacement) == std::string::npos) return std::string_view::npos;
    // Something was replaced, so decode character by character to find where. A lead byte at the
    // very end has no partner and is tried alone.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = cp932::isLeadByte(byteAt(bytes, i)) && i + 1 < bytes.size() ? 2 : 1;
        if (cp932::decode(bytes.substr(i, n)).find(cp932::kReplacement) != std::string::npos) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::string invalidByteProblem(char byte, Encoding encoding) {
    char buf[64];
    std::snprintf(
        buf, sizeof buf,
        encoding == Encoding::Utf8 ? "byte 0x%02X is not UTF-8" : "byte 0x%02X is neither UTF-8 nor code page 932",
        static_cast<unsigned char>(byte));
    return buf;
}

std::string cp932Problem(std::string_view utf8) {
    // The whole text is tried first; the walk below only runs to name the first character at
    // fault.
    if (const std::optional<std::string> all = cp932::tryEncode(utf8); all && cp932::decode(*all) == utf8) return {};
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = utf8CharLength(utf8, i);
        if (n == 0) return "holds " + describeCharacter(utf8.substr(i, 1));
        const std::string_view ch = utf8.substr(i, n);
        i += n;
        if (n == 1) continue;
        const std::optional<std::string> code = cp932::tryEncode(ch);
        if (!code) return "holds " + describeCharacter(ch) + ", which code page 932 cannot hold";
        const std::string back = cp932::decode(*code);
        // A few characters share a code with another one (〜 and ～, − and
        // －): they would not read back as written.
        if (back != ch)
            return "holds " + describeCharacter(ch) + ", which code page 932 reads back as " + describeCharacter(back) +
                   "; write that instead";
    }
    return {};
}

}  // namespace platform::text
