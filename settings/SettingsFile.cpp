/*
 * Finds where the settings file lives and moves a SettingsRecord between memory and disk.
 * settingsFileLocation picks one path to write and one to read; load() and save(record) use them,
 * while the overloads with a path take it from the caller. Loading reads the bytes, decodes them
 * over a base record and respells the path fields; saving encodes first and goes to the disk once
 * that has succeeded. Failures come back as a number and a description in the result, which
 * message() turns into the text to show. The replaceable writability probe is the one piece of
 * state kept between calls.
 */
#include "settings/SettingsFile.h"

#include "platform/AppPaths.h"
#include "platform/Errors.h"
#include "platform/FileIo.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace settings {
namespace {

struct Failure {
    int number;
    std::string description;
};

// The errno is mapped to the program's own error number first and the text is looked up by that
// number, so the two agree.
Failure fromErrno(int e) {
    int n = platform::errorFromErrno(e);
    return {n, platform::errorDescription(n)};
}

// A save failure names what could not be written: the file, its temporary
// file or a folder that could not be made.
Failure saveFailure(const platform::files::Failure& f) {
    Failure r = fromErrno(f.error);
    if (!f.path.empty()) r.description += "（" + f.path + "）";
    return r;
}

// The static is built at the first call, and the returned reference lets the setter replace it. An
// empty function selects folderWritable.
std::function<bool(const std::string&)>& writableProbe() {
    static std::function<bool(const std::string&)> probe;
    return probe;
}

std::string homeFolder() {
    // An empty HOME counts as unset; taken as it is, it would put the settings under "/.config".
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

std::string configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored.
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : homeFolder() + "/.config";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Zuv4";
}

bool folderWritable(const std::string& folder) {
    // c_str() would end at an embedded NUL, and a folder other than the one asked about would be
    // tested.
    if (folder.empty() || folder.find('\0') != std::string::npos) return false;
    if (::access(folder.c_str(), W_OK) != 0) return false;
    std::string probe = platform::paths::withTrailingSlash(folder) + ".zuv4-write-test-XXXXXX";
    // mkstemp replaces the X's in the string itself, so afterwards `probe` holds the name that
    // unlink needs.
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

void setWritableProbeForTesting(std::function<bool(const std::string&)> probe) { writableProbe() = std::move(probe); }

SettingsLocation settingsLocation(std::string_view extension) {
    return settingsFileLocation(platform::paths::executableBaseName() + std::string(extension));
}

SettingsLocation settingsFileLocation(const std::string& name) {
    const std::string exeDir = platform::paths::executableDir();
    const std::string beside = platform::paths::withTrailingSlash(exeDir) + name;
    SettingsLocation where;
    where.installed = !installedDataFolder().empty();
    const auto& probe = writableProbe();
    // The probe runs only for a program that is not installed; an installed one goes to the
    // configuration folder even if its own folder can be written.
    if (!where.installed && (probe ? probe(exeDir) : folderWritable(exeDir))) {
        where.path = where.readPath = beside;
        return where;
    }
    where.path = configFolder() + "/" + name;
    where.inConfigFolder = true;
    // Anything by the user's name counts as theirs, even a broken link.
    struct stat st {};
    // Only the return values of lstat matter. With neither file present, readPath stays the user's
    // path.
    bool own = ::lstat(where.path.c_str(), &st) == 0;
    where.readPath = (!own && ::lstat(beside.c_str(), &st) == 0) ? beside : where.path;
    return where;
}

std::string installedDataFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With the program in /opt/zuv/bin this gives /opt/zuv/share/zuv4; lexically_normal folds the
    // ".." as text, without looking at the disk.
    fs::path data = (fs::path(platform::paths::executableDir()) / ".." / "share" / "zuv4").lexically_normal();
    if (!fs::is_directory(data, ec)) return {};
    std::string text = data.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string settingsFilePath() { return settingsLocation().path; }

std::string installedSamplesFolder() {
    std::string data = installedDataFolder();
    std::error_code ec;
    if (data.empty() || !std::filesystem::is_directory(data + "/samples/routes", ec)) return {};
    return data + "/samples/routes";
}

std::string errorMessage(int number, const std::string& description) {
    return "エラー Code:" + std::to_string(number) + "\r\n" + "内容:" + description;
}

std::string LoadResult::message() const {
    return status == LoadStatus::Failed ? errorMessage(errorNumber, description) : std::string();
}

std::string SaveResult::message() const { return ok ? std::string() : errorMessage(errorNumber, description); }

namespace {

// The fields that hold folder and file names.
std::vector<std::string*> pathFields(SettingsRecord& r) {
    // Sixteen of the record's seventeen texts; the other, Label10, is a date. The field list does
    // not mark which texts are paths, so a new one must be added here by hand. The pointers last
    // as long as `r`.
    auto& s = r.SoundOptions;
    return {&r.DataFolders.Text2_0,
            &r.DataFolders.Text2_1,
            &r.PanelOptions.txtSelectPanel_0,
            &r.PanelOptions.txtSelectPanel_1,
            &r.PanelOptions.txtSelectPanel_2,
            &s.txtSelectSound_0,
            &s.txtSelectSound_1,
            &s.txtSelectSound_3,
            &s.txtSelectSound_4,
            &s.txtSelectSound_5,
            &s.txtSelectSound_6,
            &s.txtSelectSound_7,
            &s.txtSelectSound_8,
            &s.txtSelectSound_9,
            &s.txtSelectSound_10,
            &r.PreviewOptions.txtSeiriPlgDir};
}

}  // namespace

LoadResult load(const std::string& path, const SettingsRecord& base) {
    LoadResult result;
    auto fail = [&](const Failure& f) {
        result.status = LoadStatus::Failed;
        result.errorNumber = f.number;
        result.description = f.description;
        return result;
    };
    if (path.empty() || path.find('\0') != std::string::npos)
        return fail(
            {platform::err::kBadFileNameOrNumber, platform::errorDescription(platform::err::kBadFileNameOrNumber)});

    // Nothing beyond the longest possible layout can matter; a FIFO is never
    // waited on.
    std::string bytes;
    platform::files::Failure failure;
    // The limit is 392 + 17 * 32767 = 557431 bytes.
    switch (platform::files::readFile(path, kMaxEncodedSize, bytes, &failure)) {
    case platform::files::ReadStatus::Read: break;
    case platform::files::ReadStatus::Missing:
        // Only ENOENT means a first start without settings; a Missing status with another errno is
        // reported as a failure.
        if (failure.error == ENOENT) {
            result.status = LoadStatus::NoFile;
            return result;
        }
        return fail(fromErrno(failure.error));
    default: return fail(fromErrno(failure.error));
    }

    DecodeResult decoded = decode(bytes, base);
    if (!decoded.ok) {
        result.tooShort = decoded.tooShort;
        return fail({decoded.errorNumber, decoded.description});
    }
    result.status = LoadStatus::Loaded;
    result.record = std::move(decoded.record);
    // Names stored in code page 932 find the folders and files they named.
    for (std::string* p : pathFields(result.record)) *p = platform::paths::fileSystemPath(*p);
    return result;
}

LoadResult load() { return load(settingsLocation().readPath); }

SaveResult save(const SettingsRecord& record, const std::string& path, bool makeFolders) {
    SaveResult result;
    auto fail = [&](const Failure& f) {
        result.ok = false;
        result.errorNumber = f.number;
        result.description = f.description;
        return result;
    };
    if (path.empty() || path.find('\0') != std::string::npos)
        return fail(
            {platform::err::kBadFileNameOrNumber, platform::errorDescription(platform::err::kBadFileNameOrNumber)});

    std::string bytes;
    // encode raises an error for a text of more than 32767 bytes. Caught here, before saveBytes,
    // it leaves the existing file as it was.
    try {
        bytes = encode(record);
    } catch (const platform::RuntimeError& e) {
        return fail({e.number(), e.description()});
    }

    return saveBytes(bytes, path, makeFolders);
}

SaveResult saveBytes(const std::string& bytes, const std::string& path, bool makeFolders) {
    SaveResult result;
    platform::files::Failure failure;
    if (!platform::files::saveFile(path, bytes, &failure, {.makeFolders = makeFolders})) {
        Failure f = saveFailure(failure);
        result.errorNumber = f.number;
        result.description = f.description;
        return result;
    }
    result.ok = true;
    return result;
}

SaveResult save(const SettingsRecord& record) {
    // The write path may differ from the one load() read: settings first read beside the program
    // go to the user's folder at the first save. Folders are made for that case alone.
    SettingsLocation where = settingsLocation();
    return save(record, where.path, where.inConfigFolder);
}

}  // namespace settings
