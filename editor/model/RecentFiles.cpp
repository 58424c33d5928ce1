#include "editor/model/RecentFiles.h"

#include "settings/ExtraKeys.h"

#include "platform/AppPaths.h"

#include <algorithm>

namespace editor {

namespace {

constexpr std::string_view kSection = settings::keys::kRecentFilesSection;

// The key of the n-th entry (1-based): file1 .. file8.
std::string keyName(std::size_t n) { return "file" + std::to_string(n); }

settings::SettingsLocation where() { return settings::settingsFileLocation("Zuv4.conf"); }

}  // namespace

bool RecentFiles::storable(const std::string& path) {
    if (path.empty() || !settings::isUtf8(path)) return false;
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    return path.front() != ' ' && path.back() != ' ';
}

RecentFiles RecentFiles::read(const settings::ExtraSettings& extra) {
    RecentFiles list;
    for (std::size_t n = 1; n <= kMaxRecentFiles; ++n) {
        const std::string name = keyName(n);
        const std::string path = extra.get(settings::TextKey{kSection, name, ""});
        if (storable(path) && std::find(list.paths_.begin(), list.paths_.end(), path) == list.paths_.end())
            list.paths_.push_back(path);
    }
    return list;
}

void RecentFiles::write(settings::ExtraSettings& extra) const {
    // Keys past the list are emptied, so a shorter list leaves no old entry.
    for (std::size_t n = 1; n <= kMaxRecentFiles; ++n) {
        const std::string name = keyName(n);
        const settings::TextKey key{kSection, name, ""};
        if (n <= paths_.size())
            extra.set(key, paths_[n - 1]);
        else if (extra.has(kSection, name))
            extra.set(key, "");
    }
}

bool RecentFiles::add(const std::string& path) {
    if (!storable(path)) return false;
    remove(path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kMaxRecentFiles) paths_.resize(kMaxRecentFiles);
    return true;
}

void RecentFiles::remove(const std::string& path) { std::erase(paths_, path); }

std::vector<std::string> RecentFiles::dropMissing() {
    std::vector<std::string> gone;
    std::erase_if(paths_, [&](const std::string& p) {
        if (platform::paths::fileExists(p)) return false;
        gone.push_back(p);
        return true;
    });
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
    if (list.paths() == RecentFiles::read(loaded.settings).paths()) return {};
    list.write(loaded.settings);
    settings::SaveResult saved = settings::saveExtra(loaded.settings, at.path, at.inConfigFolder);
    return saved.ok ? std::string() : saved.message();
}

}  // namespace editor
