#pragma once
// What Zuv4 does with its command line before any window opens: --help and
// --version print and end the program; anything else unknown is an error.
// Qt's own options (-platform, -display, ...) are left to Qt.
#include <optional>
#include <ostream>

namespace app {

// The exit code when the command line ends the program, nothing when the
// program should start.
std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace app
