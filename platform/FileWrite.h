#pragma once
// Writing files so that a failure never leaves a partial file behind.
#include <string>

namespace platform::files {

// Writes the bytes, flushed to disk, to a new temporary file beside `path`
// with the mode a new file would get. Returns its name, or empty with
// `error` set to the reason (the temporary file is then gone).
std::string writeTemporaryBeside(const std::string& path, const std::string& bytes, std::string& error);

// Writes the bytes to a temporary file beside `path` and renames it over
// `path` only when everything was written: the old file stays whole when
// anything fails. False with `error` set to the reason.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace platform::files
