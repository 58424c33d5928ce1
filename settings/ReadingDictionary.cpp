/*
 * Loads the reading dictionary from disk and puts it in use for the whole program, and adds single
 * entries to it. An addition goes to the user's file first and then through the same load as at
 * start-up, so the dictionary in use comes from what is on disk.
 */
#include "settings/ReadingDictionary.h"

#include "platform/FileIo.h"
#include "platform/MessageBox.h"

#include <memory>

namespace settings {

SettingsLocation readingDictionaryLocation() { return settingsFileLocation(kReadingDictionaryFileName); }

namespace {

bool loadFrom(const std::string& path) {
    auto read = std::make_shared<platform::reading::NameReadings>(platform::reading::readNameReadings(path));
    if (!read->ok()) {
        platform::showMessage("読み辞書を読めません（使っていません）: " + read->error, platform::MsgButtons::Ok,
                              platform::MsgIcon::Exclamation);
        return false;
    }
    platform::reading::setNameReadings(std::move(read));
    return true;
}

}  // namespace

bool loadReadingDictionary() { return loadFrom(readingDictionaryLocation().readPath); }

bool addToReadingDictionary(const std::string& name, const platform::reading::NameReading& entry) {
    const SettingsLocation where = readingDictionaryLocation();
    std::string error;
    // A user without a file of their own yet starts from the one beside the
    // program.
    std::string shipped;
    // Differing paths mean reads still come from the shipped file; it is copied only if it holds
    // entries.
    if (where.readPath != where.path && !platform::reading::readNameReadings(where.readPath).byName.empty() &&
        platform::files::readFile(where.readPath, platform::reading::kMaxNameReadingsBytes, shipped) ==
            platform::files::ReadStatus::Read) {
        platform::files::SaveOptions options;
        options.makeFolders = true;
        if (!platform::files::saveFile(where.path, shipped, nullptr, options))
            error = where.path + ": cannot be written";
    }
    // A failed copy skips the add, so the entry is not written without the shipped ones.
    if (!error.empty() || !platform::reading::addNameReading(where.path, name, entry, error)) {
        platform::showMessage("読み辞書に登録できません: " + error, platform::MsgButtons::Ok,
                              platform::MsgIcon::Exclamation);
        return false;
    }
    // Loads path, not readPath: where was computed before the copy and may still point to the
    // shipped file.
    return loadFrom(where.path);
}

}  // namespace settings
