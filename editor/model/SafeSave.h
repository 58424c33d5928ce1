#pragma once
// The one place the editor writes files: all of them or none.
#include <string>
#include <vector>

namespace editor {

// Writes `contents[i]` to `paths[i]` for all i, each through a temporary
// file beside it, replacing the old files only when every new one was
// written. Returns "" or the reason, naming the path.
// An error number in words, in Japanese.
std::string describeError(int error);
std::string saveTogether(const std::vector<std::string>& paths, const std::vector<std::string>& contents);

}  // namespace editor
