#include "settings/SettingsFile.h"

#include "platform/AppPaths.h"
#include "platform/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

std::string settingsFilePath() {
    return platform::paths::withTrailingSlash(platform::paths::executableDir()) +
           platform::paths::executableBaseName() + ".in4";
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

SaveResult save(const SettingsRecord& record) { return save(record, settingsFilePath()); }

}  // namespace settings
