/*
 * Passes the whole batch to the hy3 writer and makes sure a failure never returns an empty reason.
 */
#include "editor/model/SafeSave.h"

#include "tools/hy3/GtfsCommand.h"

namespace editor {

std::string saveTogether(const std::vector<std::string>& paths, const std::vector<std::string>& contents) {
    std::string error;
    if (!hy3::gtfs::writeFilesTogether(paths, contents, error)) return error.empty() ? "保存できませんでした" : error;
    return "";
}

}  // namespace editor
