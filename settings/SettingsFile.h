#pragma once
// The settings file on disk: Zuv4.in4 beside the executable, or in the
// user's configuration folder when the executable's folder cannot be
// written (an installed program).
//
// Saving never truncates the old file first: the new content goes to a
// temporary file in the same folder, is flushed to the disk and then renamed
// over the old one, so a failure at any point leaves the previous settings
// as they were.
#include "settings/SettingsRecord.h"

#include <functional>
#include <string>
#include <string_view>

namespace settings {

// Where the settings file is read from and written to.
//
// A build tree or an unpacked copy whose folder the user may write keeps
// its settings beside the program (the portable layout). An installed
// program (one with its installed data beside it, ../share/zuv4), or a copy
// in a folder the user cannot write, keeps them in the user's
// configuration folder; there it reads the file beside the program as long
// as the user has none of their own yet, so that a shipped copy's settings
// are the starting point, and writes the user's file.
struct SettingsLocation {
    std::string path;      // where the file is written
    std::string readPath;  // where it is read: path, or the file beside the program
    // True when the file is written in the configuration folder.
    bool inConfigFolder = false;
    // True for an installed program.
    bool installed = false;
};

// For the file named after the executable with this extension.
SettingsLocation settingsLocation(std::string_view extension = ".in4");
// The same rules for a file of another name (one the program's tools share).
SettingsLocation settingsFileLocation(const std::string& fileName);
std::string settingsFilePath();  // settingsLocation().path

// The installed data of an installed program, <prefix>/share/zuv4 beside the
// executable's <prefix>/bin; empty when there is none.
std::string installedDataFolder();

// $XDG_CONFIG_HOME (when absolute), else ~/.config; then "/Zuv4".
std::string configFolder();

// Whether the user may create files in a folder: access(W_OK) and, since
// that can be wrong (read-only mounts, network folders), creating and
// removing a temporary file there.
bool folderWritable(const std::string& folder);

// Tests replace the writability probe (root may write everywhere); an empty
// function restores folderWritable.
void setWritableProbeForTesting(std::function<bool(const std::string&)> probe);

// The sample routes of an installed program: <prefix>/share/zuv4/samples/routes
// beside the executable's <prefix>/bin; empty when there is no such folder.
std::string installedSamplesFolder();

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

    // Failed because the file ends before its first section does (an empty
    // file too): to be taken as no file, after the message.
    bool tooShort = false;

    bool ok() const { return status == LoadStatus::Loaded; }
    // errorMessage of the failure; empty unless Failed.
    std::string message() const;
};

// Fields after the end of a short file keep the values of `base`; folder and
// file names are spelt as the file system spells them (fileSystemPath).
LoadResult load(const std::string& path, const SettingsRecord& base = SettingsRecord());
LoadResult load();  // settingsLocation().readPath

struct SaveResult {
    bool ok = false;
    int errorNumber = 0;
    std::string description;

    // errorMessage of the failure; empty when ok.
    std::string message() const;
};

// Writes encode(record) to the path (platform/FileIo.h: atomically, a link
// followed, a read-only file kept). On failure the file at the path is
// untouched, no temporary file is left behind, and the description names
// what could not be written.
SaveResult save(const SettingsRecord& record, const std::string& path, bool makeFolders = false);
// At settingsLocation(); the configuration folder is created when needed.
SaveResult save(const SettingsRecord& record);

// Writes any bytes as save() does (for the program's other settings file).
SaveResult saveBytes(const std::string& bytes, const std::string& path, bool makeFolders = false);

}  // namespace settings
