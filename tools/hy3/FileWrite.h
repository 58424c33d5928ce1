#pragma once
// Writing output files so that a failure never leaves a partial file behind:
// hy3's names for the program's one safe save (platform/FileIo.h).
#include <string>
#include <vector>

namespace hy3 {

// Writes the bytes, flushed to disk, to a new temporary file beside `path`
// (beside the file a link names) with the mode the target has or a new file
// would get. Returns its name, or empty with `error` set to the reason (the
// temporary file is then gone). A read-only target is refused.
std::string writeTemporaryBeside(const std::string& path, const std::string& bytes, std::string& error);

// Renames such a temporary file over `path` (over the file a link names)
// and flushes the folder; false with `error` set, the temporary file gone.
bool replaceWithTemporary(const std::string& temporary, const std::string& path, std::string& error);

// Both: replaces the file at `path` with the bytes, atomically.
bool writeFileReplacing(const std::string& path, const std::string& bytes, std::string& error);

// Replaces the files at `paths` with `contents`, all or none; on failure
// `error` names the path and the cause.
bool writeFilesReplacing(const std::vector<std::string>& paths, const std::vector<std::string>& contents,
                         std::string& error);

}  // namespace hy3
