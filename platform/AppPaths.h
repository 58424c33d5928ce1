#pragma once
// Where the running program lives and what it is called.
#include <string>

namespace platform::paths {

// Folder of the running executable, without a trailing "/".
std::string executableDir();
// File name of the running executable without its extension ("Zuv4").
std::string executableBaseName();

// Tests may pretend to be another executable; an empty path restores the
// real one.
void setExecutablePathForTesting(const std::string& path);

// Appends "/" to a folder text unless it is empty or already ends in "/".
std::string withTrailingSlash(const std::string& folder);

// True when a regular file of that name exists. A name that cannot be
// tested (empty, too long, bad characters) counts as missing.
bool fileExists(const std::string& path);

}  // namespace platform::paths
