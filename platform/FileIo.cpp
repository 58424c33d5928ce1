#include "platform/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <set>
#include <tuple>
#include <vector>

namespace platform::files {
namespace {

constexpr std::string_view kTemporaryInfix = ".tmp";
// Beside each file of a save of several files while it runs: the journal
// (beside the first file) or a pointer to it (beside the others).
constexpr std::string_view kJournalSuffix = ".together";
// The second name of a file's old content while a save of several files
// replaces it: "<name>.old" and the number of its temporary file.
constexpr std::string_view kKeptInfix = ".old";
constexpr std::size_t kTemporarySuffix = 6;  // six letters or digits
constexpr int kMaxLinks = 40;                // as the kernel allows

// Fills in a Failure when the caller wants one, clearing what an earlier use left in it. The
// result is false so that callers can report and return in one statement.
bool fail(Failure* failure, int error, const std::string& path) {
    if (failure) {
        *failure = Failure{};
        failure->error = error;
        failure->path = path;
    }
    return false;
}

// Owns a file descriptor and closes it on every way out of a scope. release() gives it up, for a
// caller that must see the result of close() itself.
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

// The folder a path lies in: "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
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

// write() may take only part of the bytes, so the loop goes on with the rest. On false, errno
// holds the reason.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal came before anything was written; the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // A write of nothing sets no errno, so one is given here; going on could loop forever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The new name of a renamed file is an entry of its folder, which needs a flush of its own to
// survive a power cut.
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
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return fail(failure, errno, part);
        if (slash == std::string::npos) break;
    }
    return true;
}

// The whole form is checked, so that files with similar names are not deleted: for "x.ini",
// "x.ini.tmpAb12Cd" matches but "x.ini.tmp" and "x.ini.tmp-old" do not.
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
    // A folder is told by its device, inode and time of birth: a folder
    // made anew may get the inode of one removed before.
    struct statx sx {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0) return;
    const std::uint64_t born =
        (sx.stx_mask & STATX_BTIME) ? std::uint64_t(sx.stx_btime.tv_sec) * 1'000'000'000 + sx.stx_btime.tv_nsec : 0;
    using FolderId = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;
    const FolderId id{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, born};
    static std::mutex mutex;
    static std::map<FolderId, std::unordered_map<std::string, std::vector<std::string>>> scanned;
    std::vector<std::string> candidates;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto [it, fresh] = scanned.try_emplace(id);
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
    for (const std::string& c : candidates) removeIfAbandoned(folder + "/" + c);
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

// Finds the file behind a chain of symbolic links. Renaming onto a link would replace the link
// itself and leave the file it points to unchanged. A path that does not exist is returned as it
// stands, so a link to a missing file gives the place where that file is to be made.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // Some file systems give a link's size as 0, hence PATH_MAX. The extra byte shows a
        // cut-off result: readlink() filling the whole buffer means there may be more.
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return current;
        std::string link(buffer.data(), static_cast<std::size_t>(n));
        // A relative link counts from the folder of the link: "/a/l" pointing to "b/c" leads to
        // "/a/b/c".
        current = (!link.empty() && link[0] == '/') ? link : folderOf(current) + "/" + link;
    }
    return current;
}

namespace {

void settleTogether(const std::string& target);

// writeTemporary for a target whose links are followed already and whose
// unfinished save of several files, if any, is settled.
std::string writeTemporaryFor(const std::string& target, std::string_view bytes, Failure* failure,
                              const SaveOptions& options, bool flush = true) {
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
    if (flush && ::fsync(fd.fd) != 0) return discard(errno);
    if (::close(fd.release()) != 0) return discard(errno);
    return temp;
}

}  // namespace

std::string writeTemporary(const std::string& path, std::string_view bytes, Failure* failure,
                           const SaveOptions& options) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        fail(failure, ENOENT, path);
        return {};
    }
    const std::string target = followLinks(path);
    settleTogether(target);
    return writeTemporaryFor(target, bytes, failure, options);
}

// Needs the same path that writeTemporary() was given, so that both names are in one folder:
// rename() does not work across file systems. On failure the temporary file is removed and the
// target stays as it was.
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
    // An empty name means that writeTemporary() failed and has already filled in the failure.
    return !temp.empty() && replaceWithTemporary(temp, path, failure);
}

// Saving several files together.
//
// All the new files are written to temporary files first; then a journal
// beside the first file records which temporary file goes where and marks
// the set committed, and only then are they renamed into place. A journal
// is found from any file of the set: beside each of the others lies the
// journal under a second name, or a pointer to it when that file lies on
// another file system. Whoever next reads or saves one of the files settles an
// unfinished set first: a committed one is renamed into place (the new
// set), an uncommitted one is dropped (the old set). The writer holds an
// exclusive lock on the journal until it is done, so that a reader waits
// for a live save and never settles it.
namespace {

constexpr std::string_view kJournalMagic = "zuv4-together 1";
constexpr std::string_view kPointerMagic = "zuv4-together-see 1";
constexpr std::size_t kMaxJournalBytes = 1 << 20;
constexpr std::size_t kStateOffset = kJournalMagic.size() + 1;

// The journal's states, one byte at a fixed place.
constexpr char kPrepared = 'P', kCommitted = 'C', kRollingBack = 'R';

struct Member {
    std::string target, temporary, kept;  // kept: the old file's second name, "" when there was none
};

SaveStepHandler& saveStepHandler() {
    static SaveStepHandler handler;
    return handler;
}

void step(std::string_view name, std::size_t index = 0) {
    if (saveStepHandler()) saveStepHandler()(name, index);
}

std::string journalBeside(const std::string& target) { return target + std::string(kJournalSuffix); }

// NUL-separated fields: no path holds a NUL.
std::string journalText(char state, const std::vector<Member>& members) {
    std::string text(kJournalMagic);
    text += '\0';
    text += state;
    text += '\0';
    text += std::to_string(members.size());
    text += '\0';
    for (const Member& m : members) {
        for (const std::string* f : {&m.target, &m.temporary, &m.kept}) {
            text += *f;
            text += '\0';
        }
    }
    return text;
}

std::vector<std::string> fieldsOf(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(text.substr(start, end - start));
    return fields;
}

bool parseJournal(const std::string& text, char& state, std::vector<Member>& members) {
    std::vector<std::string> f = fieldsOf(text);
    if (f.size() < 3 || f[0] != kJournalMagic || f[1].size() != 1) return false;
    state = f[1][0];
    std::size_t n = 0;
    for (char c : f[2]) {
        if (c < '0' || c > '9' || n > 10000) return false;
        n = n * 10 + std::size_t(c - '0');
    }
    if (f.size() != 3 + 3 * n) return false;
    members.clear();
    for (std::size_t i = 0; i < n; ++i) members.push_back({f[3 + 3 * i], f[4 + 3 * i], f[5 + 3 * i]});
    return true;
}

bool readSmall(int fd, std::string& text) {
    text.clear();
    char buffer[4096];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, std::size_t(n));
        at += n;
        if (text.size() > kMaxJournalBytes) return false;
    }
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes a small file in place under `path` through a temporary name:
// `path` appears whole or not at all. With `exclusive`, an existing file
// at `path` is left alone and the call fails (EEXIST). With `flush`, the
// file and its folder are flushed to disk. The open file is returned,
// locked, or -1.
int placeSmallFile(const std::string& path, std::string_view bytes, bool exclusive, bool flush) {
    std::string temp;
    int fd = createTemporary(path, temp);  // locked: a live save's, not to be removed
    if (fd < 0) return -1;
    auto drop = [&] {
        int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = e;
        return -1;
    };
    if (!writeAll(fd, bytes) || (flush && ::fsync(fd) != 0)) return drop();
    if (exclusive) {
        if (::link(temp.c_str(), path.c_str()) != 0) return drop();
        ::unlink(temp.c_str());
    } else if (::rename(temp.c_str(), path.c_str()) != 0) {
        return drop();
    }
    if (flush) syncFolder(folderOf(path));
    return fd;
}

// Finishes what a journal says: renames a committed set into place, puts
// back the old files of one rolling back, drops one never committed; then
// removes the journal, its pointers and the kept old files.
void finishJournal(const std::string& journal, char state, const std::vector<Member>& members) {
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        if (state == kCommitted) {
            if (exists(m.temporary) && ::rename(m.temporary.c_str(), m.target.c_str()) == 0)
                syncFolder(folderOf(m.target));
        } else if (state == kRollingBack) {
            const bool renamedIn = !exists(m.temporary);
            if (!m.kept.empty() && exists(m.kept)) {
                if (::rename(m.kept.c_str(), m.target.c_str()) == 0) syncFolder(folderOf(m.target));
            } else if (m.kept.empty() && renamedIn) {
                ::unlink(m.target.c_str());  // new in this set: there was no old file
            }
        }
        if (!m.temporary.empty()) ::unlink(m.temporary.c_str());
        if (!m.kept.empty()) ::unlink(m.kept.c_str());
    }
    // The journal under every name it has (it may have been opened by a
    // second one), and the pointers.
    for (const Member& m : members) ::unlink(journalBeside(m.target).c_str());
    ::unlink(journal.c_str());
    // A journal whose removal is lost is harmless: finishing it again finds
    // nothing left to do.
}

// Settles an unfinished save of several files that `target` belongs to,
// waiting for one that is still running.
void settleTogether(const std::string& target) {
    const std::string beside = journalBeside(target);
    if (!exists(beside)) return;
    std::string journal = beside;
    {
        Fd fd(::open(beside.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        std::string text;
        if (fd.fd < 0 || !readSmall(fd.fd, text)) return;
        std::vector<std::string> f = fieldsOf(text);
        if (f.size() == 2 && f[0] == kPointerMagic) journal = f[1];
    }
    Fd fd(::open(journal.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0) {
        // A pointer whose journal is gone: the save ended, or ended its
        // clean-up before this pointer.
        if (journal != beside && errno == ENOENT) ::unlink(beside.c_str());
        return;
    }
    while (::flock(fd.fd, LOCK_EX) != 0)
        if (errno != EINTR) return;
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || st.st_nlink == 0) return;  // finished while we waited
    std::string text;
    char state = 0;
    std::vector<Member> members;
    if (!readSmall(fd.fd, text) || !parseJournal(text, state, members)) return;  // not ours: left alone
    finishJournal(journal, state, members);
}

// Flushes the file systems that the members' folders lie on, each once.
bool flushFileSystems(const std::vector<Member>& members) {
    std::set<dev_t> done;
    for (const Member& m : members) {
        const std::string folder = folderOf(m.target);
        Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) return false;
        if (!done.insert(st.st_dev).second) continue;
        if (::syncfs(fd.fd) != 0) return false;
    }
    return true;
}

}  // namespace

SaveStepHandler setSaveStepHandler(SaveStepHandler handler) {
    SaveStepHandler old = std::move(saveStepHandler());
    saveStepHandler() = std::move(handler);
    return old;
}

bool saveFilesTogether(const std::vector<std::string>& paths, const std::vector<std::string>& contents,
                       Failure* failure) {
    std::vector<Member> members;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].empty() || paths[i].find('\0') != std::string::npos) return fail(failure, ENOENT, paths[i]);
        Member m{followLinks(paths[i]), {}, {}};
        for (const Member& earlier : members)
            if (earlier.target == m.target) return fail(failure, EINVAL, paths[i]);
        members.push_back(std::move(m));
    }
    if (members.empty()) return true;
    for (const Member& m : members) settleTogether(m.target);

    const std::string journal = journalBeside(members.front().target);
    Fd lock(placeSmallFile(journal, journalText(kPrepared, members), true, false));
    if (lock.fd < 0) return fail(failure, errno == EEXIST ? EBUSY : errno, paths.front());
    std::string pointer(kPointerMagic);
    pointer += '\0';
    pointer += journal;
    pointer += '\0';
    std::size_t placed = 1;
    auto abandon = [&](int error, std::size_t index) {
        for (Member& m : members)
            if (!m.temporary.empty()) ::unlink(m.temporary.c_str());
        for (std::size_t k = 1; k < placed; ++k) ::unlink(journalBeside(members[k].target).c_str());
        ::unlink(journal.c_str());
        return fail(failure, error, paths[index]);
    };
    for (; placed < members.size(); ++placed) {
        // On the journal's file system, the journal itself under a second
        // name; elsewhere a pointer to it.
        const std::string beside = journalBeside(members[placed].target);
        if (::link(journal.c_str(), beside.c_str()) == 0) continue;
        if (errno != EXDEV) return abandon(errno, placed);
        int fd = placeSmallFile(beside, pointer, false, false);
        if (fd < 0) return abandon(errno, placed);
        ::close(fd);
    }
    step("prepared");

    for (std::size_t i = 0; i < members.size(); ++i) {
        Failure why;
        members[i].temporary =
            writeTemporaryFor(members[i].target, i < contents.size() ? contents[i] : "", &why, {}, false);
        if (members[i].temporary.empty()) return abandon(why.error, i);
        step("written", i);
    }
    // The old files' second names, for putting them back should a rename
    // fail: named after the temporary files' numbers, and made once they
    // are in the journal, so that none is ever left without one.
    for (Member& m : members)
        if (exists(m.target))
            m.kept = m.target + std::string(kKeptInfix) + m.temporary.substr(m.target.size() + kTemporaryInfix.size());

    // Everything written so far (the temporary files, the pointers, their
    // names in their folders) reaches the disk before the commit does: one
    // flush of each file system rather than one of each file.
    if (!flushFileSystems(members)) return abandon(errno, 0);

    // The commit: the journal now names every temporary file, and the set
    // is renamed into place from here on, also by whoever settles it.
    const std::string committed = journalText(kCommitted, members);
    if (::pwrite(lock.fd, committed.data(), committed.size(), 0) != ssize_t(committed.size()) || ::fsync(lock.fd) != 0)
        return abandon(errno, 0);
    step("committed");

    const char rollingBack = kRollingBack;
    auto rollBack = [&](int error, std::size_t index) {
        // A crash on the way is finished the same way by whoever settles
        // the set.
        (void)!::pwrite(lock.fd, &rollingBack, 1, off_t(kStateOffset));
        ::fsync(lock.fd);
        finishJournal(journal, kRollingBack, members);
        return fail(failure, error, paths[index]);
    };
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!members[i].kept.empty() && ::link(members[i].target.c_str(), members[i].kept.c_str()) != 0)
            return rollBack(errno, i);
    step("kept");

    for (std::size_t i = 0; i < members.size(); ++i) {
        step("renaming", i);
        if (::rename(members[i].temporary.c_str(), members[i].target.c_str()) == 0) continue;
        // Put back what was already replaced.
        return rollBack(errno, i);
    }
    step("renamed");
    // The renames reach the disk before the journal goes.
    std::set<std::string> folders;
    for (const Member& m : members) folders.insert(folderOf(m.target));
    for (const std::string& f : folders) syncFolder(f);
    finishJournal(journal, kCommitted, members);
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
    // A file of an unfinished save of several files is read as the whole
    // set it belongs to is: old or new.
    settleTogether(followLinks(path));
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

// Puts a failed readFile() into words; maxBytes must be the limit given there. A refusal at open
// leaves the kind empty, and then the system's text for the error is used.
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
