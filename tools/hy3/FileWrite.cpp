/*
 * Passes each write on to the platform's file functions and turns the Failure they fill in into
 * text for the caller. `error` is changed only when a write fails.
 */
#include "tools/hy3/FileWrite.h"

#include "platform/FileIo.h"

#include <cstring>

namespace hy3 {
namespace {

// Gives the system's words for the error number, without a path.
std::string reason(const platform::files::Failure& f) { return std::strerror(f.error); }

}  // namespace

std::string writeTemporaryBeside(const std::string& path, const std::string& bytes, std::string& error) {
    platform::files::Failure failure;
    std::string temp = platform::files::writeTemporary(path, bytes, &failure);
    if (temp.empty()) error = reason(failure);
    return temp;
}

bool replaceWithTemporary(const std::string& temporary, const std::string& path, std::string& error) {
    platform::files::Failure failure;
    if (platform::files::replaceWithTemporary(temporary, path, &failure)) return true;
    error = reason(failure);
    return false;
}

bool writeFileReplacing(const std::string& path, const std::string& bytes, std::string& error) {
    platform::files::Failure failure;
    if (platform::files::saveFile(path, bytes, &failure)) return true;
    error = reason(failure);
    return false;
}

bool writeFilesReplacing(const std::vector<std::string>& paths, const std::vector<std::string>& contents,
                         std::string& error) {
    platform::files::Failure failure;
    if (platform::files::saveFilesTogether(paths, contents, &failure)) return true;
    // With several files the cause alone would not tell which one failed, so the path goes in
    // front, as in "out/12.hy3: Permission denied".
    error = failure.path + ": " + reason(failure);
    return false;
}

}  // namespace hy3
