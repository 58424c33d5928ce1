#pragma once
// What a seven-segment digit control holds as its value: a whole number (the
// fares and counters), a double (the clock's hours and minutes) or a text
// (" ", a row of "8"s, the empty text, a route number as entered).
#include <string>
#include <variant>

namespace controls {
using DegitValue = std::variant<long long, double, std::string>;
}  // namespace controls
