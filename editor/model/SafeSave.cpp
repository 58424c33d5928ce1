#include "editor/model/SafeSave.h"

#include "platform/FileIo.h"

#include <cstring>

namespace editor {

std::string saveTogether(const std::vector<std::string>& paths, const std::vector<std::string>& contents) {
    platform::files::Failure failure;
    if (platform::files::saveFilesTogether(paths, contents, &failure)) return "";
    if (failure.error == 0) return "保存できませんでした";
    return failure.path + ": " + std::strerror(failure.error);
}

}  // namespace editor
