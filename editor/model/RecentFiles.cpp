/*
 * Keeps a short list of files, newest first, each with an optional broadcast folder, in one
 * section of a settings file. paths_ and folders_ run in parallel: index i in both is one entry,
 * so each insertion, removal or cut has to be made in both. updateRecentFiles does the whole round
 * of loading, changing and saving, and returns an empty string on success or when nothing changed.
 */
#include "editor/model/RecentFiles.h"

#include "settings/ExtraKeys.h"

#include "platform/AppPaths.h"

#include <algorithm>

namespace editor {

namespace {

constexpr std::string_view kSection = settings::keys::kRecentFilesSection;

// The keys of the n-th entry (1-based): file1 .. file8 and its folder.
std::string keyName(std::size_t n) { return "file" + std::to_string(n); }
std::string folderKeyName(std::size_t n) { return "broadcast_folder" + std::to_string(n); }

settings::SettingsLocation where() { return settings::settingsFileLocation("Zuv4.conf"); }

}  // namespace

bool RecentFiles::storable(const std::string& path) {
    if (path.empty() || !settings::isUtf8(path)) return false;
    // Without the cast, the bytes of non-ASCII UTF-8 characters would be negative where char is
    // signed, and would count as control characters.
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    return path.front() != ' ' && path.back() != ' ';
}

RecentFiles RecentFiles::read(const settings::ExtraSettings& extra) {
    RecentFiles list;
    for (std::size_t n = 1; n <= kMaxRecentFiles; ++n) {
        const std::string name = keyName(n);
        const std::string path = extra.get(settings::TextKey{kSection, name, ""});
        // Entries that are empty, not storable or repeated are skipped, so file1 and file3 without
        // file2 become entries 1 and 2. Of duplicates the lowest number, the newest, wins.
        if (storable(path) && std::find(list.paths_.begin(), list.paths_.end(), path) == list.paths_.end()) {
            const std::string folder = extra.get(settings::TextKey{kSection, folderKeyName(n), ""});
            list.paths_.push_back(path);
            list.folders_.push_back(storable(folder) ? folder : std::string());
        }
    }
    return list;
}

void RecentFiles::write(settings::ExtraSettings& extra) const {
    // The section is written anew, each entry's folder after its file, so a
    // shorter list leaves no old entry or folder behind; a folder is written
    // only where there is one.
    settings::ExtraSettings section;
    for (std::size_t n = 1; n <= paths_.size(); ++n) {
        section.set(settings::TextKey{kSection, keyName(n), ""}, paths_[n - 1]);
        if (!folders_[n - 1].empty()) section.set(settings::TextKey{kSection, folderKeyName(n), ""}, folders_[n - 1]);
    }
    extra.takeSection(section, kSection);
}

bool RecentFiles::add(const std::string& path, const std::string& broadcastFolder) {
    if (!storable(path)) return false;
    // A path already listed moves to the front instead of appearing twice, and its old folder
    // gives way to the one passed now, even an empty one.
    remove(path);
    paths_.insert(paths_.begin(), path);
    folders_.insert(folders_.begin(), storable(broadcastFolder) ? broadcastFolder : std::string());
    if (paths_.size() > kMaxRecentFiles) {
        paths_.resize(kMaxRecentFiles);
        folders_.resize(kMaxRecentFiles);
    }
    return true;
}

void RecentFiles::remove(const std::string& path) {
    // Counting down keeps the indexes still to be visited valid after an erase.
    for (std::size_t i = paths_.size(); i-- > 0;)
        if (paths_[i] == path) {
            paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(i));
            folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

std::string RecentFiles::broadcastFolder(const std::string& path) const {
    const auto it = std::find(paths_.begin(), paths_.end(), path);
    // An unknown path gives the same empty string as an entry without a folder.
    return it == paths_.end() ? std::string() : folders_[static_cast<std::size_t>(it - paths_.begin())];
}

std::vector<std::string> RecentFiles::dropMissing() {
    std::vector<std::string> gone;
    for (const std::string& p : paths_)
        if (!platform::paths::fileExists(p)) gone.push_back(p);
    // Removal waits until the loop over paths_ has ended, since erasing would invalidate its
    // iterators.
    for (const std::string& p : gone) remove(p);
    return gone;
}

RecentFiles loadRecentFiles() { return RecentFiles::read(settings::loadExtra(where().readPath).settings); }

std::string updateRecentFiles(const std::function<void(RecentFiles&)>& change) {
    const settings::SettingsLocation at = where();
    settings::ExtraLoadResult loaded = settings::loadExtra(at.readPath);
    // A file that is there but unreadable would be replaced by one holding
    // only the list: the user's other settings are worth more.
    if (!loaded.readable) return "設定ファイル " + at.readPath + " を読めないため、履歴を記録しませんでした";
    RecentFiles list = RecentFiles::read(loaded.settings);
    change(list);
    // Compared with a fresh read of the same settings, so a change that alters nothing, such as
    // adding the entry already in front with the same folder, does not write the file.
    if (list == RecentFiles::read(loaded.settings)) return {};
    list.write(loaded.settings);
    settings::SaveResult saved = settings::saveExtra(loaded.settings, at.path, at.inConfigFolder);
    return saved.ok ? std::string() : saved.message();
}

}  // namespace editor
