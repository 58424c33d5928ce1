#pragma once
// Reading and writing whole files safely: the one way the program and its
// tools read a file of settings or data and replace a file they write.
//
// Writing never changes the old file until the new content is complete on
// the disk: the bytes go to a temporary file beside the target
// ("<name>.tmp000000", the first number no other save holds), are flushed, and the temporary file is renamed over
// the target; then the folder is flushed so that the rename survives a
// power cut. The target keeps its permissions; a symbolic link is followed
// and the file it names is replaced (the link stays a link); a read-only
// target is refused and kept. Temporary files that an earlier save of ours
// left behind when it was killed are removed at the next save of the same
// target (a save in progress holds a lock on its temporary file, so only
// abandoned ones go). A save takes time in proportion to the saves of the
// same target under way, not to the files of the folder.
//
// Reading refuses what is not a regular file (a FIFO is never waited on, a
// device never read) and what is larger than the caller's limit, and never
// holds more than the file's size plus a little.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {

// Why a read or a write failed: the errno value and the path it concerns
// (the file, its temporary file or a folder that could not be made).
struct Failure {
    int error = 0;
    std::string path;
    // For a read: what the path is when it is no regular file ("a folder",
    // "a named pipe", "a device", "a socket"; empty when the open itself
    // refused it), the size seen of a file too large, and whether a missing
    // file's folder is missing too.
    std::string kind;
    std::uint64_t size = 0;
    bool noFolder = false;
};

struct SaveOptions {
    // Creates the target's missing folders (mode 0700, as configuration
    // folders are) before writing.
    bool makeFolders = false;
};

// Replaces the file at `path` with `bytes`. False with `failure` filled
// when it could not; the old file is then as it was and no temporary file
// is left.
bool saveFile(const std::string& path, std::string_view bytes, Failure* failure = nullptr,
              const SaveOptions& options = {});

// The two halves of saveFile, for writers that replace several files
// together. writeTemporary writes and flushes the temporary file for
// `path` (beside the file a link names) and returns its name, empty on
// failure; replaceWithTemporary renames it over the target and flushes the
// folder, removing the temporary file when that fails.
std::string writeTemporary(const std::string& path, std::string_view bytes, Failure* failure = nullptr,
                           const SaveOptions& options = {});
bool replaceWithTemporary(const std::string& temporary, const std::string& path, Failure* failure = nullptr);

// Replaces the files at `paths` with `contents`, all or none, also when
// the process is killed on the way: the next read or save of any of the
// files (readFile, writeTemporary, saveFile, saveFilesTogether) finds the
// old set or the new set whole, never a mix, and removes what the killed
// save left behind. The files may lie in different folders. False with
// `failure` naming the path (one of `paths`) and the cause; the old files
// are then as they were.
bool saveFilesTogether(const std::vector<std::string>& paths, const std::vector<std::string>& contents,
                       Failure* failure = nullptr);

// Called at each step of saveFilesTogether ("prepared", "written" i,
// "kept", "committed", "renaming" i, "renamed"), so that a test can stop
// the process there. Returns the handler it replaces.
using SaveStepHandler = std::function<void(std::string_view step, std::size_t index)>;
SaveStepHandler setSaveStepHandler(SaveStepHandler handler);

// The file a path names once symbolic links are followed (the path itself
// when it is no link). A dangling link gives the path it points to.
std::string followLinks(const std::string& path);

enum class ReadStatus {
    Read,
    Missing,   // no such file (ENOENT, or a folder on the way is missing)
    NotAFile,  // a folder, FIFO, device or socket
    TooLarge,  // larger than the limit
    Failed,    // failure.error says why
};

struct ReadOptions {
    // A larger file gives its first `maxBytes` bytes instead of TooLarge.
    bool truncate = false;
};

// Reads the whole regular file at `path` when it holds at most `maxBytes`.
// Memory used is the file's size, never more than the limit and a byte; a
// file that grows past the limit while it is read is TooLarge too.
ReadStatus readFile(const std::string& path, std::size_t maxBytes, std::string& bytes, Failure* failure = nullptr,
                    const ReadOptions& options = {});

// What went wrong, for messages of the tools ("no such file", "no such
// folder", "a named pipe, not a regular file", "3000000000 bytes; at most
// 8388608 are read", or the system's text for the error). Empty when read.
std::string describe(ReadStatus status, const Failure& failure, std::size_t maxBytes);

}  // namespace platform::files
