#pragma once
// Writing output files so that a failure never leaves a partial file behind.
#include <string>

namespace hy3 {

// Writes the bytes, flushed to disk, to a new temporary file beside `path`
// with the mode a new file would get. Returns its name, or empty with
// `error` set to the reason (the temporary file is then gone).
std::string writeTemporaryBeside(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace hy3
