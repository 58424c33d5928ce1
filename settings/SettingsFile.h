#pragma once
// The settings file on disk: Zuv4.in4 beside the executable.
//
// Saving never truncates the old file first: the new content goes to a
// temporary file in the same folder, is flushed to the disk and then renamed
// over the old one, so a failure at any point leaves the previous settings
// as they were.
#include "settings/SettingsRecord.h"

#include <string>

namespace settings {

// The executable's folder, "/", the executable's name without extension,
// ".in4".
std::string settingsFilePath();

// The text shown for a failure: "エラー Code:" number CR LF "内容:" description.
std::string errorMessage(int number, const std::string& description);

enum class LoadStatus {
    Loaded,  // record holds the file's values
    NoFile,  // there is no file: nothing to report, nothing to apply
    Failed,  // errorNumber and description say why; record is unused
};

struct LoadResult {
    LoadStatus status = LoadStatus::Failed;
    SettingsRecord record;
    int errorNumber = 0;
    std::string description;

    bool ok() const { return status == LoadStatus::Loaded; }
    // errorMessage of the failure; empty unless Failed.
    std::string message() const;
};

LoadResult load(const std::string& path);
LoadResult load();  // settingsFilePath()

struct SaveResult {
    bool ok = false;
    int errorNumber = 0;
    std::string description;

    // errorMessage of the failure; empty when ok.
    std::string message() const;
};

// Writes encode(record) to the path. On failure the file at the path is
// untouched and no temporary file is left behind.
SaveResult save(const SettingsRecord& record, const std::string& path);
SaveResult save(const SettingsRecord& record);  // settingsFilePath()

}  // namespace settings
