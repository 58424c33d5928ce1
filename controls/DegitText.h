#pragma once
// The text a seven-segment digit control lights for a value.
//
// The stored value is never changed: the zero rule, the zero fill and the
// shift work on a copy, and what is lit is the last Keta characters of the
// result. Plain code, shared by the control and the digit settings dialog's
// preview.
#include "fare/DegitValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace controls::degittext {

using fare::DegitValue;

// The value as a number: a number as it is, or a text that reads as a
// decimal number (" 0", "12", "-1", "1.5", "1e2"; spaces around allowed).
// The empty text, " " and any other text are no number.
std::optional<double> numberOf(const DegitValue& value);

// The ordinary decimal text of a value: "120", "-1", "7" for the double 7,
// "7.5"; a text stays as it is.
std::string textOf(const DegitValue& value);

// The zero rule of a ZeroMode:
//   0: 0 and the empty text become the empty text;
//   1: 0 and the empty text become the number 0;
//   2: -1 becomes 0, 0 becomes the empty text;
//   3: -1, 0 and the empty text become 0;
//   any other mode changes nothing.
DegitValue applyZeroRule(const DegitValue& value, std::int16_t zeroMode);

// Leading zeros up to fillZero digits for a numeric value, rounded to a
// whole number ("005", "-001", "1234" for 1234 with 3). A fill of 0 or
// below, or a value that is no number, is left as it is.
DegitValue applyZeroFill(const DegitValue& value, std::int16_t fillZero);

struct Format {
    std::int16_t zeroMode = 0;
    std::int16_t fillZero = 0;
    std::int16_t shift = 0;
    std::int16_t keta = 0;
};

// The lit text: zero rule, zero fill, then shift spaces appended, and of
// that text the last keta characters (UTF-8, counted in characters).
std::string litText(const DegitValue& value, const Format& format);

// Code points of a UTF-8 text; a byte that starts no valid sequence counts
// as one character of its own (U+FFFD).
std::u32string codePoints(const std::string& utf8);

}  // namespace controls::degittext
