/*
 * Turns a stored value into the characters a digit display lights. litText runs the chain: zero
 * rule, zero fill, conversion to text, appended spaces, then a cut to the last keta characters.
 * The steps pass a DegitValue along, and its type matters: a number can still be filled with
 * zeros, while an empty text passes through the fill and stays blank. The number parsing and the
 * UTF-8 decoding here use no locale.
 */
#include "controls/DegitText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace controls::degittext {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a whole text as a decimal number: optional sign, digits with an
// optional point, optional exponent, spaces around. Nothing else (no hex,
// no "inf"), so that route numbers and blanks never pass for numbers by
// accident.
std::optional<double> parseDecimal(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    std::size_t e = text.find_last_not_of(" \t") + 1;
    // The blank check above guarantees at least one character, so reading s[0] below is valid.
    std::string_view s(text.data() + b, e - b);

    std::size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    std::size_t start = i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    // Rejects "-" and "." but lets ".5" and "5." through; it also ensures that body is not empty
    // when front() is called.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j])) ++j, ++expDigits;
        // An exponent mark needs digits after it, so "1e" and "1e+" are no numbers.
        if (expDigits == 0) return std::nullopt;
        i = j;
    }
    if (i != s.size()) return std::nullopt;

    // from_chars takes no leading '+' and no leading '.'; it is also free of
    // the locale that Qt installs.
    std::string body(s.substr(start));
    if (body.front() == '.') body.insert(body.begin(), '0');
    double v = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec == std::errc::result_out_of_range)
        v = HUGE_VAL;
    else if (ec != std::errc() || ptr != body.data() + body.size())
        return std::nullopt;
    return negative ? -v : v;
}

// Texts are compared by their numeric reading, so "0", " 0" and "0.0" all equal 0, while the empty
// text equals no number.
bool equals(const DegitValue& value, double number) {
    if (auto* i = std::get_if<long long>(&value)) return static_cast<double>(*i) == number;
    auto n = numberOf(value);
    return n && *n == number;
}

bool isEmptyText(const DegitValue& value) {
    auto* s = std::get_if<std::string>(&value);
    return s && s->empty();
}

std::string doubleText(double d) {
    // Whole values below 1e15 print as plain integers, and the limit keeps the cast within long
    // long. Negative zero comes out as "0".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    char buf[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". Larger values
    // take an exponent, so 1e15 becomes "1E+15" after the letter is changed below.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    if (ec != std::errc()) return "0";
    std::string s(buf, ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// The width counts digits only; the minus sign comes on top, so -5 with width 3 has four
// characters, "-005". Digits already longer than the width are never cut.
std::string padded(std::string digits, bool negative, int width) {
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

// Encodes one code point, the lead byte carrying the top bits and each further byte six more:
// U+FFFD becomes EF BF BD.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::optional<double> numberOf(const DegitValue& value) {
    if (auto* i = std::get_if<long long>(&value)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value)) return *d;
    return parseDecimal(std::get<std::string>(value));
}

std::string textOf(const DegitValue& value) {
    if (auto* i = std::get_if<long long>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) return doubleText(*d);
    return std::get<std::string>(value);
}

DegitValue applyZeroRule(const DegitValue& value, std::int16_t zeroMode) {
    const bool zero = equals(value, 0);
    const bool empty = isEmptyText(value);
    switch (zeroMode) {
    case 0:
        if (zero || empty) return std::string();
        break;
    case 1:
        // The result is a number, not the text "0", so a zero fill of 3 still turns it into "000".
        if (zero || empty) return 0LL;
        break;
    case 2:
        // This test comes first and returns at once, so -1 ends as a lit 0 and is not blanked by
        // the zero test that follows. The empty text passes through this mode unchanged.
        if (equals(value, -1)) return 0LL;
        if (zero) return std::string();
        break;
    case 3:
        if (zero || empty || equals(value, -1)) return 0LL;
        break;
    default: break;
    }
    return value;
}

DegitValue applyZeroFill(const DegitValue& value, std::int16_t fillZero) {
    // A negative fill is never set by the program; it is taken as no fill
    // rather than failing the drawing.
    if (fillZero <= 0) return value;
    if (auto* i = std::get_if<long long>(&value)) {
        // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude
        // does not fit the signed type.
        unsigned long long magnitude =
            *i < 0 ? 0ULL - static_cast<unsigned long long>(*i) : static_cast<unsigned long long>(*i);
        return padded(std::to_string(magnitude), *i < 0, fillZero);
    }
    auto n = numberOf(value);
    if (!n || !std::isfinite(*n)) return value;
    // 2.5 becomes 3 and -2.5 becomes -3.
    double r = std::round(*n);  // halves away from zero
    // Covers values such as -0.4, which round to negative zero, so that no minus sign is lit.
    if (r == 0) return padded("0", false, fillZero);
    double magnitude = std::fabs(r);
    std::string digits;
    // Below this bound the cast to an integer is exact, as the value is already whole. Beyond it
    // the digits are written in fixed notation; the largest double has 309 of them, which the
    // buffer holds.
    if (magnitude < 9.0e18) {
        digits = std::to_string(static_cast<unsigned long long>(magnitude));
    } else {
        char buf[400];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 0);
        digits = ec == std::errc() ? std::string(buf, ptr) : std::string("0");
    }
    return padded(digits, r < 0, fillZero);
}

std::string litText(const DegitValue& value, const Format& format) {
    if (format.keta <= 0) return std::string();
    // The zero rule must run before the fill: filled first, an integer 0 would become the text
    // "000", and the empty text, being no number, would get no zeros under modes 1 and 3.
    std::string text = textOf(applyZeroFill(applyZeroRule(value, format.zeroMode), format.fillZero));
    // Only the last Keta characters are lit, so more spaces than that
    // change nothing.
    if (format.shift >= 1) text.append(std::min<std::size_t>(format.shift, format.keta), ' ');

    std::u32string chars = codePoints(text);
    const std::size_t keep = static_cast<std::size_t>(format.keta);
    // A text that fits is returned with its bytes untouched; only a cut one is encoded again.
    if (chars.size() <= keep) return text;
    std::string out;
    // "120" with shift 1 and keta 3 is "120 " by now; the copy starts at index 1 and gives "20 ",
    // so a shift pushes the leading digits out on the left.
    for (std::size_t i = chars.size() - keep; i < chars.size(); ++i) appendUtf8(out, chars[i]);
    return out;
}

std::u32string codePoints(const std::string& utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        // The high bits of the first byte give the sequence length: 0xE3 starts three bytes. A
        // continuation byte in this place gets length 0 and is rejected.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool ok = len != 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Only the bad byte is skipped, and decoding resumes at the next one: E3 41 yields
            // U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

}  // namespace controls::degittext
