#pragma once
// The 32-bit handle of a window or drawing surface, as a plain number: what
// code that only passes handles on needs, without the table behind them
// (platform/Handles.h) or Qt.
#include <cstdint>

namespace platform::handles {

using Handle = std::uint32_t;

}  // namespace platform::handles
