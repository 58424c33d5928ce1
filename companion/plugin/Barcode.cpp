/*
 * Turns route and stop numbers into bar code element strings and chooses pixel widths for them.
 * ticketDigits produces the data digits; makeSymbol adds the check character and any framing
 * letters or padding, then passes the text to encodeNw7 or encodeItf. fitWidths works on the
 * finished element string and needs to know nothing of the symbology. The functions share only the
 * constant tables, and input that cannot be encoded comes back as an empty optional instead of an
 * exception.
 */
#include "companion/plugin/Barcode.h"

#include <array>

namespace companion::plugin::barcode {
namespace {

// NW-7 characters in value order, with their seven elements (bar, space,
// bar, space, bar, space, bar; 1 = wide).
constexpr std::string_view kNw7Chars = "0123456789-$:/.+ABCD";
// Indexed by a character's position in kNw7Chars, so the two tables must keep the same order: 'A'
// is at 16 and takes "0011010".
constexpr std::array<std::string_view, 20> kNw7Patterns = {
    "0000011", "0000110", "0001001", "1100000", "0010010",  // 0-4
    "1000010", "0100001", "0100100", "0110000", "1001000",  // 5-9
    "0001100", "0011000",                                   // - $
    "1000101", "1010001", "1010100", "0010101",             // : / . +
    "0011010", "0101001", "0001011", "0001110",             // A B C D
};

// ITF digits: five elements each, two of them wide.
constexpr std::array<std::string_view, 10> kItfPatterns = {
    "nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw", "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn",
};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isStartStop(char c) {
    c = upper(c);
    return c >= 'A' && c <= 'D';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Zero counts as one digit, and so does a negative number, because the loop is never entered. 120
// goes to 12 and then 1, giving 3.
int digitCount(std::int64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Pads but never cuts: 7 at width 3 gives "007", while 1234 at width 3 stays "1234".
std::string padded(std::int64_t v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

}  // namespace

std::optional<int> nw7Value(char c) {
    auto p = kNw7Chars.find(upper(c));
    if (p == std::string_view::npos || c == '\0') return std::nullopt;
    return static_cast<int>(p);
}

std::optional<char> nw7CheckCharacter(std::string_view symbol) {
    int sum = 0;
    for (char c : symbol) {
        auto v = nw7Value(c);
        if (!v) return std::nullopt;
        sum += *v;
    }
    // Brings the total up to a multiple of 16. For "A1234A" the sum is 16+1+2+3+4+16 = 42, the
    // remainder 10 and the check character '6'. The outer modulus turns 16 into 0 when the sum is
    // already a multiple, so the index stays within 0 to 15 and never picks a start/stop letter.
    return kNw7Chars[static_cast<std::size_t>((16 - sum % 16) % 16)];
}

std::optional<std::string> encodeNw7(std::string_view symbol) {
    if (symbol.size() < 2 || !isStartStop(symbol.front()) || !isStartStop(symbol.back())) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < symbol.size(); ++i) {
        auto v = nw7Value(symbol[i]);
        // Start/stop letters only at the ends.
        if (!v || (i > 0 && i + 1 < symbol.size() && *v >= 16)) return std::nullopt;
        // Seven elements begin and end with a bar, so this one space keeps bars and spaces
        // alternating. "A1A" gives 3 x 7 + 2 = 23 elements.
        if (i > 0) out.push_back('n');  // the gap between characters
        for (char e : kNw7Patterns[static_cast<std::size_t>(*v)]) out.push_back(e == '1' ? 'w' : 'n');
    }
    return out;
}

std::optional<char> itfCheckDigit(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (!isDigit(*it)) return std::nullopt;
        sum += (*it - '0') * weight;
        // Flips the weight between 3 and 1. For "1234" the sum is 4x3 + 3x1 + 2x3 + 1x1 = 22, so
        // the check digit is 8.
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::optional<std::string> encodeItf(std::string_view digits) {
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    for (char c : digits)
        if (!isDigit(c)) return std::nullopt;
    std::string out = "nnnn";  // start: bar, space, bar, space, all narrow
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        std::string_view bars = kItfPatterns[static_cast<std::size_t>(digits[i] - '0')];
        std::string_view spaces = kItfPatterns[static_cast<std::size_t>(digits[i + 1] - '0')];
        // Weaves the two digits together, bar first. "12" has bars "wnnnw" and spaces "nwnnw",
        // which gives "wnnwnnnnww".
        for (std::size_t k = 0; k < 5; ++k) {
            out.push_back(bars[k]);
            out.push_back(spaces[k]);
        }
    }
    out += "wnn";  // stop: wide bar, narrow space, narrow bar
    return out;
}

std::int64_t elementsWidth(std::string_view elements, int narrow, int wide) {
    std::int64_t w = 0;
    for (char e : elements) w += (e == 'w') ? wide : narrow;
    return w;
}

std::optional<BarWidths> fitWidths(std::string_view elements, int available) {
    // Wider bars read better; try the largest narrow width first and, for
    // each, the wide/narrow ratios 3, 2.5 and 2 that both symbologies allow.
    for (int narrow = 8; narrow >= 1; --narrow) {
        // Integer arithmetic rounds the middle ratio up: a narrow width of 3 tries 9, 8 and 6. The
        // narrow width outranks the ratio, so 2 with 4 is chosen before 1 with 3.
        for (int wide : {3 * narrow, (5 * narrow + 1) / 2, 2 * narrow}) {
            if (wide <= narrow) continue;
            BarWidths b{narrow, wide, 10 * narrow};
            if (elementsWidth(elements, narrow, wide) + 2 * b.quiet <= available) return b;
        }
    }
    return std::nullopt;
}

std::optional<Symbol> makeSymbol(Symbology symbology, bool check, char start, char stop, std::string_view digits) {
    Symbol s;
    if (symbology == Symbology::Nw7) {
        std::string text;
        text.push_back(upper(start));
        text.append(digits);
        text.push_back(upper(stop));
        if (check) {
            auto c = nw7CheckCharacter(text);
            if (!c) return std::nullopt;
            // Goes in just before the stop letter: "A1234A" becomes "A12346A". The readable text
            // below then loses both letters but keeps the check character.
            text.insert(text.size() - 1, 1, *c);
        }
        auto e = encodeNw7(text);
        if (!e) return std::nullopt;
        s.readable = text.substr(1, text.size() - 2);
        s.elements = std::move(*e);
        return s;
    }
    std::string text(digits);
    if (check) {
        auto c = itfCheckDigit(text);
        if (!c) return std::nullopt;
        text.push_back(*c);
    }
    // Padding after the check digit is computed does no harm, since a leading zero adds nothing to
    // the weighted sum. "1234" with its check digit is "12348" and is encoded as "012348".
    if (text.size() % 2 != 0) text.insert(0, 1, '0');
    auto e = encodeItf(text);
    if (!e) return std::nullopt;
    s.readable = std::move(text);
    s.elements = std::move(*e);
    return s;
}

// Must stay in step with ticketDigits, because readBarcode reserves room by this count. The extra
// digit is the flag, which ticketDigits leaves out in mode 1. A limit of zero or less counts as
// one digit.
int ticketDigitCount(const PlgInfo& info, Part part) {
    int route = digitCount(info.MaxRoute > 0 ? info.MaxRoute : 0) + (info.BarcodeRouteMode == 1 ? 0 : 1);
    int stop = digitCount(info.StopRangeHigh > 0 ? info.StopRangeHigh : 0);
    switch (part) {
    case Part::Route: return route;
    case Part::Stop: return stop;
    case Part::All: break;
    }
    return route + stop;
}

std::optional<std::string> ticketDigits(const PlgInfo& info, Part part, int flag, std::int32_t route,
                                        std::int32_t stop) {
    if (info.MaxRoute < 1 || route < 1 || route > info.MaxRoute) return std::nullopt;
    if (stop < info.StopRangeLow || stop > info.StopRangeHigh || stop < 0) return std::nullopt;
    // The range checks above guarantee that neither number is longer than its limit, so the length
    // is the same for every ticket. With MaxRoute 120, StopRangeHigh 99, mode 0 and flag 1, route
    // 7 and stop 5 give "007" + "1" + "05" = "007105".
    std::string r = padded(route, digitCount(info.MaxRoute));
    if (info.BarcodeRouteMode != 1) r += std::to_string(flag);
    std::string s = padded(stop, digitCount(info.StopRangeHigh));
    switch (part) {
    case Part::Route: return r;
    case Part::Stop: return s;
    case Part::All: break;
    }
    return r + s;
}

}  // namespace companion::plugin::barcode
