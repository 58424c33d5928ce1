#pragma once
// What a fare cell (a seven-segment digit control) holds as its value: a
// whole number (the fares and counters), a double (the clock's hours and
// minutes) or a text (" ", a row of "8"s, the empty text, a route number as
// entered). The console's logic sets it, the digit control shows it.
#include <string>
#include <variant>

namespace fare {
using DegitValue = std::variant<long long, double, std::string>;
}  // namespace fare
