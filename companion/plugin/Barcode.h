#pragma once
// The two bar code symbologies a ticket can carry: NW-7 (Codabar) and ITF
// (Interleaved 2 of 5), and the digits a ticket's bar code holds.
//
// An encoded symbol is a string of elements, 'n' for narrow and 'w' for
// wide, alternating bar and space and starting with a bar; the renderer
// turns it into pixels with a narrow and a wide width of its choosing.
#include "companion/ZeR4Iri.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace companion::plugin::barcode {

// ---- NW-7 ----

// The value of a character for the modulus 16 check (0-9 → 0-9, '-' 10,
// '$' 11, ':' 12, '/' 13, '.' 14, '+' 15, A-D 16-19); nothing for others.
std::optional<int> nw7Value(char c);
// The check character (modulus 16) for a symbol text that includes its
// start and stop characters, e.g. "A1234A"; it goes just before the stop
// character. Nothing when the text has a character NW-7 cannot hold.
std::optional<char> nw7CheckCharacter(std::string_view symbol);
// The elements of a whole symbol: start, data and stop characters, each of
// seven elements, with one narrow space between characters. Nothing when
// the text is too short, has no start/stop letter at both ends or holds a
// character NW-7 cannot hold.
std::optional<std::string> encodeNw7(std::string_view symbol);

// ---- ITF ----

// The modulus 10 check digit with weights 3 and 1 from the right (the
// rightmost data digit weighs 3). Nothing for an empty or non-digit text.
std::optional<char> itfCheckDigit(std::string_view digits);
// The elements of a whole symbol: start pattern, digit pairs (the first of a
// pair in the bars, the second in the spaces) and stop pattern. Nothing for
// an odd count of digits, no digits or a non-digit.
std::optional<std::string> encodeItf(std::string_view digits);

// ---- Widths ----

// Pixels taken by the elements at the given narrow and wide widths.
std::int64_t elementsWidth(std::string_view elements, int narrow, int wide);

// Element widths and the blank margin kept at both sides of the bars.
struct BarWidths {
    int narrow = 1;
    int wide = 3;
    int quiet = 10;  // the quiet zone: ten narrow widths
};
// The widest widths (wide at three, two and a half or two narrow widths)
// at which the bars and both quiet zones fit in `available` pixels; nothing
// when even one-pixel bars do not fit.
std::optional<BarWidths> fitWidths(std::string_view elements, int available);

// ---- A whole symbol ----

enum class Symbology { Nw7, Itf };

struct Symbol {
    std::string readable;  // the data and check digits as printed under the bars
    std::string elements;
};
// The symbol for some data digits. NW-7 adds the check character (when
// `check`) and the start and stop letters; ITF adds the check digit (when
// `check`) and then a leading zero when the count of digits is odd.
std::optional<Symbol> makeSymbol(Symbology symbology, bool check, char start, char stop, std::string_view digits);

// ---- What a ticket's bar code holds ----

enum class Part { All, Route, Stop };

// The data digits for a route and a stop number. The route takes as many
// digits as MaxRoute has and the stop as many as StopRangeHigh has, both
// with leading zeros. BarcodeRouteMode 1 (stops numbered serially) gives
// route + stop; any other mode gives route + the outbound/return flag (one
// digit) + stop. `part` keeps only the route side (with its flag) or only
// the stop. Nothing when the route is outside 1..MaxRoute or the stop
// outside StopRangeLow..StopRangeHigh: such a ticket gets no bar code.
std::optional<std::string> ticketDigits(const PlgInfo& info, Part part, int flag, std::int32_t route,
                                        std::int32_t stop);

// The most data digits ticketDigits gives for this record and part.
int ticketDigitCount(const PlgInfo& info, Part part);

}  // namespace companion::plugin::barcode
