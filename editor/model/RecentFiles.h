#pragma once
// The route editor's recent files (最近使ったファイル): the fare files, fare
// CSVs and broadcast files opened or saved last, newest first, kept in the
// [recent_files] section of Zuv4.conf (ExtraSettings.h): fileN is the n-th
// path, broadcast_folderN the folder apart from it where a fare file's
// broadcast file was found (none: beside the fare file; entries written
// before there was a folder read so).
//
// Every change reads the file, changes the list and writes it back through
// the one safe save at once, so two editors running side by side each add
// to the list the other left instead of writing back a copy read earlier.
#include "settings/ExtraSettings.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace editor {

inline constexpr std::size_t kMaxRecentFiles = 8;

class RecentFiles {
public:
    // The list in the settings; entries that cannot be stored are skipped.
    static RecentFiles read(const settings::ExtraSettings& extra);
    // The list into the settings, replacing the section they held.
    void write(settings::ExtraSettings& extra) const;

    // The path at the front, once, with its broadcast folder (empty: none,
    // as is one the file cannot keep); the oldest dropped past
    // kMaxRecentFiles. False (and the list unchanged) for a path the file
    // cannot keep.
    bool add(const std::string& path, const std::string& broadcastFolder = {});
    void remove(const std::string& path);
    void clear() {
        paths_.clear();
        folders_.clear();
    }
    // The entries whose file is gone, taken out of the list.
    std::vector<std::string> dropMissing();

    const std::vector<std::string>& paths() const { return paths_; }
    // The broadcast folder kept with the path; empty when it has none.
    std::string broadcastFolder(const std::string& path) const;
    bool operator==(const RecentFiles&) const = default;

    // Whether Zuv4.conf can keep the path as it stands: not empty, UTF-8,
    // no control characters (a line break or NUL would break the file) and
    // no blanks at either end (they are trimmed when read).
    static bool storable(const std::string& path);

private:
    std::vector<std::string> paths_;
    std::vector<std::string> folders_;  // folders_[i] goes with paths_[i]
};

// The list kept in Zuv4.conf (empty when the file is missing or unreadable).
RecentFiles loadRecentFiles();
// Reads Zuv4.conf, applies `change` to its list and writes the file back at
// once, keeping every other setting. Empty, or why it could not be written;
// a file that could not be read is left alone.
std::string updateRecentFiles(const std::function<void(RecentFiles&)>& change);

}  // namespace editor
