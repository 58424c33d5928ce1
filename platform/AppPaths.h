#pragma once
// Where the running program lives and what it is called.
#include <string>
#include <string_view>

namespace platform::paths {

// Folder of the running executable, without a trailing "/".
std::string executableDir();
// File name of the running executable without its extension ("Zuv4").
std::string executableBaseName();

// Tests may pretend to be another executable; an empty path restores the
// real one. Returns the path set before (empty: the real one).
std::string setExecutablePathForTesting(const std::string& path);

// Appends "/" to a folder text unless it is empty or already ends in "/".
std::string withTrailingSlash(const std::string& folder);

// True when a regular file of that name exists. A name that cannot be
// tested (empty, too long, bad characters) counts as missing.
bool fileExists(const std::string& path);

// The path as the file system spells it. Code page 932 has one code for
// characters that Unicode has twice (〜 U+301C and ～ U+FF5E are both
// 0x8160; likewise −/－, ‖/∥, —/―, ¢/￠, £/￡, ¬/￢), so a path that went
// through code page 932 may come back spelt differently from the folder or
// file it names. When `path` names nothing, each part of it that names
// nothing is matched against the names in its folder that have the same
// code page 932 form; a path that matches nothing comes back unchanged.
std::string fileSystemPath(const std::string& path);

// A path received in code page 932, decoded and spelt as the file system
// spells it.
std::string pathFromCp932(std::string_view cp932);

// Why a path typed or picked cannot be kept in the settings file, which
// holds texts in code page 932: the message that names the first character
// without a code there. Empty when it can be kept.
std::string storedPathProblem(const std::string& path);
// The same for a sound file, whose name also travels between double quotes
// in a multimedia command and so cannot hold one.
std::string soundPathProblem(const std::string& path);

// Expands a leading "~" or "~/" to the user's home folder ($HOME, else the
// password database); any other text comes back as it is.
std::string expandHome(const std::string& path);

}  // namespace platform::paths
