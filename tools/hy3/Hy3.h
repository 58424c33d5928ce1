#pragma once
// The commands of the hy3 tool.
#include <ostream>
#include <string>
#include <vector>

namespace hy3 {

// Exit codes.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;   // a bad file, a bad CSV, a write that failed
inline constexpr int kUsage = 2;    // unknown command or wrong arguments
inline constexpr int kSkipped = 3;  // from-gtfs --all wrote what it could but skipped patterns it cannot price

// Runs the tool with its arguments (without the program name); normal
// output goes to `out`, messages to `err`.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text of --help.
std::string usage();

}  // namespace hy3
