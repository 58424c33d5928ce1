#include "platform/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform::files {
namespace {

constexpr std::string_view kTemporaryInfix = ".tmp";
constexpr std::size_t kTemporarySuffix = 6;  // six letters or digits
constexpr int kMaxLinks = 40;                // as the kernel allows

bool fail(Failure* failure, int error, const std::string& path) {
    if (failure) {
        *failure = Failure{};
        failure->error = error;
        failure->path = path;
    }
    return false;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the content is safe already; a failure here is not reported
    ::close(fd);
}

// Creates the missing folders of `folder`; false with the first folder that
// could not be made.
bool makeFolders(const std::string& folder, Failure* failure) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(failure, errno, part);
        if (slash == std::string::npos) break;
    }
    return true;
}

bool isTemporaryOf(const std::string& entry, const std::string& target) {
    if (entry.size() != target.size() + kTemporaryInfix.size() + kTemporarySuffix) return false;
    if (entry.compare(0, target.size(), target) != 0) return false;
    if (entry.compare(target.size(), kTemporaryInfix.size(), kTemporaryInfix) != 0) return false;
    for (std::size_t i = target.size() + kTemporaryInfix.size(); i < entry.size(); ++i) {
        char c = entry[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

// Whether the temporary file at `path` is one that no save holds any more
// (a save keeps an exclusive lock on its temporary file until it is
// renamed), and if so removes it.
bool removeIfAbandoned(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0) return false;
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) return false;  // a save is writing it
    return ::unlink(path.c_str()) == 0;
}

// Removes the abandoned temporary files of `target` of any name of the form
// "<name>.tmpXXXXXX", as saves of earlier versions named them at random.
// Finding them means reading the whole folder, which takes time in
// proportion to the folder; so the folder is read once per process and
// what it held is kept by target. Temporary files of the numbered form
// (createTemporary) are found by their numbers at every save.
void removeAbandonedTemporaries(const std::string& target) {
    const std::string folder = folderOf(target);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return;
    static std::mutex mutex;
    static std::map<std::pair<dev_t, ino_t>,
                    std::unordered_map<std::string, std::vector<std::string>>>
        scanned;
    std::vector<std::string> candidates;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto [it, fresh] = scanned.try_emplace({st.st_dev, st.st_ino});
        if (fresh)
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (dirent* e = ::readdir(dir)) {
                    std::string entry(e->d_name);
                    auto at = entry.rfind(kTemporaryInfix);
                    if (at != std::string::npos && isTemporaryOf(entry, entry.substr(0, at)))
                        it->second[entry.substr(0, at)].push_back(entry);
                }
                ::closedir(dir);
            }
        auto mine = it->second.find(nameOf(target));
        if (mine == it->second.end()) return;
        candidates.swap(mine->second);
        it->second.erase(mine);
    }
    for (const std::string& c : candidates)
        removeIfAbandoned(folder + "/" + c);
}

// A temporary file of `target` of its own, created and locked: the first
// of "<target>.tmp000000", "<target>.tmp000001", ... that no live save
// holds. Abandoned ones met on the way, and after it up to
// kFreeNumbersAfter numbers that are free in a row, are removed, so that a
// killed save's file goes at a later save of the same target (with another
// save of it still writing, its number lies past the free one taken).
constexpr int kFreeNumbersAfter = 2;
constexpr int kMaxTemporaryNumbers = 100000;

int createTemporary(const std::string& target, std::string& temp) {
    auto nameOfNumber = [&](int k) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%06d", k);
        return target + std::string(kTemporaryInfix) + digits;
    };
    int fd = -1;
    int free = 0;
    for (int k = 0; k < kMaxTemporaryNumbers && free < kFreeNumbersAfter; ++k) {
        const std::string name = nameOfNumber(k);
        struct stat st {};
        bool there = ::lstat(name.c_str(), &st) == 0;
        if (there && removeIfAbandoned(name)) there = false;
        if (there) {
            free = 0;
            continue;
        }
        if (fd >= 0) {
            ++free;
            continue;
        }
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // another save took it just now
            return -1;
        }
        ::flock(fd, LOCK_EX);  // tells later saves that this one is alive
        temp = name;
        free = 1;
    }
    if (fd < 0) errno = EEXIST;
    return fd;
}

}  // namespace

std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return current;
        std::string link(buffer.data(), static_cast<std::size_t>(n));
        current = (!link.empty() && link[0] == '/') ? link : folderOf(current) + "/" + link;
    }
    return current;
}

std::string writeTemporary(const std::string& path, std::string_view bytes, Failure* failure,
                           const SaveOptions& options) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        fail(failure, ENOENT, path);
        return {};
    }
    const std::string target = followLinks(path);
    if (options.makeFolders && !makeFolders(folderOf(target), failure)) return {};

    // The mode of the file being replaced, or what a new file would get. A
    // file nobody may write is kept, even for root.
    mode_t mode;
    struct stat st {};
    bool replacing = ::stat(target.c_str(), &st) == 0;
    if (replacing) {
        if (S_ISDIR(st.st_mode)) {
            fail(failure, EISDIR, target);
            return {};
        }
        if (!S_ISREG(st.st_mode)) {
            fail(failure, ENXIO, target);
            return {};
        }
        if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
            fail(failure, EACCES, target);
            return {};
        }
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    removeAbandonedTemporaries(target);
    std::string temp;
    Fd fd(createTemporary(target, temp));
    if (fd.fd < 0) {
        // The folder is what could not be written.
        fail(failure, errno, folderOf(target));
        return {};
    }
    auto discard = [&](int e) {
        ::unlink(temp.c_str());
        fail(failure, e, temp);
        return std::string();
    };
    if (::fchmod(fd.fd, mode) != 0) return discard(errno);
    if (replacing && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0))
        (void)!::fchown(fd.fd, st.st_uid, st.st_gid);  // root saving a user's file keeps it theirs
    if (!writeAll(fd.fd, bytes)) return discard(errno);
    if (::fsync(fd.fd) != 0) return discard(errno);
    if (::close(fd.release()) != 0) return discard(errno);
    return temp;
}

bool replaceWithTemporary(const std::string& temporary, const std::string& path, Failure* failure) {
    const std::string target = followLinks(path);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int e = errno;
        ::unlink(temporary.c_str());
        return fail(failure, e, target);
    }
    syncFolder(folderOf(target));
    return true;
}

bool saveFile(const std::string& path, std::string_view bytes, Failure* failure, const SaveOptions& options) {
    std::string temp = writeTemporary(path, bytes, failure, options);
    return !temp.empty() && replaceWithTemporary(temp, path, failure);
}

namespace {

// A second name for an existing file, so that it can be put back; empty
// when there is no file at `path`.
std::string keepOld(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::string keep = path + ".old.XXXXXX";
    int fd = ::mkstemp(keep.data());
    if (fd < 0) return {};
    ::close(fd);
    ::unlink(keep.c_str());
    return ::link(path.c_str(), keep.c_str()) == 0 ? keep : std::string();
}

}  // namespace

bool saveFilesTogether(const std::vector<std::string>& paths, const std::vector<std::string>& contents,
                       Failure* failure) {
    std::vector<std::string> temps;
    auto dropTemps = [&] {
        for (const std::string& t : temps)
            if (!t.empty()) ::unlink(t.c_str());
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string t = writeTemporary(paths[i], i < contents.size() ? contents[i] : std::string(), failure);
        if (t.empty()) {
            if (failure) failure->path = paths[i];
            dropTemps();
            return false;
        }
        temps.push_back(t);
    }
    std::vector<std::string> kept;
    for (const std::string& p : paths) kept.push_back(keepOld(followLinks(p)));
    auto dropKept = [&] {
        for (const std::string& k : kept)
            if (!k.empty()) ::unlink(k.c_str());
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (replaceWithTemporary(temps[i], paths[i], failure)) {
            temps[i].clear();
            continue;
        }
        temps[i].clear();  // replaceWithTemporary removed it
        if (failure) failure->path = paths[i];
        // Put back what was already replaced.
        for (std::size_t k = 0; k < i; ++k) {
            const std::string target = followLinks(paths[k]);
            if (!kept[k].empty() && ::rename(kept[k].c_str(), target.c_str()) == 0)
                kept[k].clear();
            else if (kept[k].empty())
                ::unlink(target.c_str());
        }
        dropTemps();
        dropKept();
        return false;
    }
    dropKept();
    return true;
}

namespace {

std::string fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The folder part of a path: "." for a bare name.
std::string folderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ReadStatus readFile(const std::string& path, std::size_t maxBytes, std::string& bytes, Failure* failure,
                    const ReadOptions& options) {
    bytes.clear();
    Failure why;
    auto fail = [&](ReadStatus status, int error) {
        why.error = error;
        why.path = path;
        if (failure) *failure = std::move(why);
        return status;
    };
    // A text with a NUL would name another file than the one asked for.
    if (path.empty() || path.find('\0') != std::string::npos) {
        why.noFolder = false;
        return fail(ReadStatus::Missing, ENOENT);
    }
    // Non-blocking, so that opening a FIFO or a device never waits; such
    // files are refused right after.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0) {
        int e = errno;
        if (e == ENOENT) {
            struct stat st {};
            why.noFolder = !(::stat(folderPart(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        }
        if (e == ENOTDIR) why.noFolder = true;
        return fail((e == ENOENT || e == ENOTDIR) ? ReadStatus::Missing
                    : (e == ENXIO || e == EISDIR) ? ReadStatus::NotAFile
                                                  : ReadStatus::Failed,
                    e);
    }
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) return fail(ReadStatus::Failed, errno);
    if (!S_ISREG(st.st_mode)) {
        why.kind = fileKind(st.st_mode);
        return fail(ReadStatus::NotAFile, S_ISDIR(st.st_mode) ? EISDIR : ENXIO);
    }
    const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (size > maxBytes && !options.truncate) {
        why.size = size;
        return fail(ReadStatus::TooLarge, EFBIG);
    }
    // One byte more than the size (or the limit), so that a file that grew
    // is noticed; the buffer never grows beyond the limit and one byte.
    const std::size_t cap = options.truncate ? maxBytes : maxBytes + 1;
    std::string data(std::min(static_cast<std::size_t>(size) + 1, cap), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            if (data.size() >= cap) break;
            data.resize(std::min(data.size() * 2, cap));
        }
        ssize_t n = ::read(fd.fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(ReadStatus::Failed, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) {
        why.size = got;
        return fail(ReadStatus::TooLarge, EFBIG);
    }
    data.resize(got);
    bytes = std::move(data);
    return ReadStatus::Read;
}

std::string describe(ReadStatus status, const Failure& failure, std::size_t maxBytes) {
    switch (status) {
    case ReadStatus::Read: return {};
    case ReadStatus::Missing: return failure.noFolder ? "no such folder" : "no such file";
    case ReadStatus::NotAFile:
        if (failure.kind.empty()) break;
        return failure.kind + ", not a regular file";
    case ReadStatus::TooLarge:
        return std::to_string(failure.size) + " bytes; at most " + std::to_string(maxBytes) + " are read";
    case ReadStatus::Failed: break;
    }
    return std::strerror(failure.error);
}

}  // namespace platform::files
