#include "settings/SettingsFile.h"

#include "platform/AppPaths.h"
#include "platform/Errors.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace settings {
namespace {

struct Failure {
    int number;
    std::string description;
};

Failure fromErrno(int e) {
    int n = platform::errorFromErrno(e);
    return {n, platform::errorDescription(n)};
}

// Closes a descriptor when it goes out of scope, unless released.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The permissions of the file being replaced, or what a newly created file
// would get.
mode_t modeFor(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself durable; a failure here no longer endangers the
// content and is not reported.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::function<bool(const std::string&)>& writableProbe() {
    static std::function<bool(const std::string&)> probe;
    return probe;
}

std::string homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// Creates a folder and its missing parents, private to the user as
// configuration folders should be. Failures show up when the file is
// written there.
void makeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (!part.empty()) ::mkdir(part.c_str(), 0700);
        if (slash == std::string::npos) break;
    }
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
    if (folder.empty() || folder.find('\0') != std::string::npos) return false;
    if (::access(folder.c_str(), W_OK) != 0) return false;
    std::string probe = platform::paths::withTrailingSlash(folder) + ".zuv4-write-test-XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

void setWritableProbeForTesting(std::function<bool(const std::string&)> probe) {
    writableProbe() = std::move(probe);
}

SettingsLocation settingsLocation() {
    const std::string exeDir = platform::paths::executableDir();
    const std::string name = platform::paths::executableBaseName() + ".in4";
    const auto& probe = writableProbe();
    bool writable = probe ? probe(exeDir) : folderWritable(exeDir);
    if (writable) return {platform::paths::withTrailingSlash(exeDir) + name, false};
    return {configFolder() + "/" + name, true};
}

std::string settingsFilePath() { return settingsLocation().path; }

std::string installedSamplesFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path samples =
        (fs::path(platform::paths::executableDir()) / ".." / "share" / "zuv4" / "samples" / "routes")
            .lexically_normal();
    if (!fs::is_directory(samples, ec)) return {};
    std::string text = samples.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string errorMessage(int number, const std::string& description) {
    return "エラー Code:" + std::to_string(number) + "\r\n" + "内容:" + description;
}

std::string LoadResult::message() const {
    return status == LoadStatus::Failed ? errorMessage(errorNumber, description) : std::string();
}

std::string SaveResult::message() const {
    return ok ? std::string() : errorMessage(errorNumber, description);
}

LoadResult load(const std::string& path) {
    LoadResult result;
    auto fail = [&](const Failure& f) {
        result.status = LoadStatus::Failed;
        result.errorNumber = f.number;
        result.description = f.description;
        return result;
    };
    if (path.empty() || path.find('\0') != std::string::npos)
        return fail({platform::err::kBadFileNameOrNumber,
                     platform::errorDescription(platform::err::kBadFileNameOrNumber)});

    // Non-blocking so that a FIFO of that name cannot hang the start-up.
    Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == ENOENT) {
            result.status = LoadStatus::NoFile;
            return result;
        }
        return fail(fromErrno(errno));
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return fail(fromErrno(errno));
    if (!S_ISREG(st.st_mode)) return fail(fromErrno(S_ISDIR(st.st_mode) ? EISDIR : ENXIO));

    // Nothing beyond the longest possible layout can matter.
    std::string bytes;
    bytes.resize(kMaxEncodedSize);
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(fromErrno(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);

    DecodeResult decoded = decode(bytes);
    if (!decoded.ok) return fail({decoded.errorNumber, decoded.description});
    result.status = LoadStatus::Loaded;
    result.record = std::move(decoded.record);
    return result;
}

LoadResult load() { return load(settingsFilePath()); }

SaveResult save(const SettingsRecord& record, const std::string& path) {
    SaveResult result;
    auto fail = [&](const Failure& f) {
        result.ok = false;
        result.errorNumber = f.number;
        result.description = f.description;
        return result;
    };
    if (path.empty() || path.find('\0') != std::string::npos)
        return fail({platform::err::kBadFileNameOrNumber,
                     platform::errorDescription(platform::err::kBadFileNameOrNumber)});

    std::string bytes;
    try {
        bytes = encode(record);
    } catch (const platform::RuntimeError& e) {
        return fail({e.number(), e.description()});
    }

    std::string temp = path + ".tmpXXXXXX";
    Fd file{::mkstemp(temp.data())};
    if (file.fd < 0) return fail(fromErrno(errno));
    auto discard = [&](int e) {
        ::unlink(temp.c_str());
        return fail(fromErrno(e));
    };

    if (::fchmod(file.fd, modeFor(path)) != 0) return discard(errno);
    if (!writeAll(file.fd, bytes)) return discard(errno);
    if (::fsync(file.fd) != 0) return discard(errno);
    if (::close(file.release()) != 0) return discard(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return discard(errno);
    syncFolder(folderOf(path));
    result.ok = true;
    return result;
}

SaveResult save(const SettingsRecord& record) {
    SettingsLocation where = settingsLocation();
    if (where.inConfigFolder) makeFolders(folderOf(where.path));
    return save(record, where.path);
}

}  // namespace settings
