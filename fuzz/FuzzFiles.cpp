#include "FuzzFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace fuzzfiles {
namespace {

std::string scratchRoot() {
    for (const char* dir : {"/dev/shm", "/tmp"})
        if (::access(dir, W_OK) == 0) return dir;
    return ".";
}

[[noreturn]] void fail(const std::string& what) {
    std::perror(what.c_str());
    std::abort();
}

// The scratch files live in a folder of this process's own. A watcher
// process removes the folder once this one is gone, however it ends:
// libFuzzer leaves through _Exit on Ctrl+C and on a timeout, skipping every
// destructor, and a killed process runs nothing at all.
class Scratch {
public:
    Scratch() : stem_("zuv4-fuzz-" + std::to_string(::getpid())), folder_(scratchRoot() + "/" + stem_) {
        if (::mkdir(folder_.c_str(), 0700) != 0) fail(folder_);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
        const pid_t pid = ::fork();
        if (pid < 0) fail("fork");
        if (pid == 0) watch(ends[0]);
        ::close(ends[0]);
        alive_ = ends[1];  // held open until this process ends
    }

    std::map<std::string, std::string> paths;
    // The file of a suffix, named as before the folder came: zuv4-fuzz-<pid><suffix>.
    std::string file(const std::string& suffix) const { return folder_ + "/" + stem_ + suffix; }

private:
    // In the watcher: only calls safe after a fork of a threaded process.
    [[noreturn]] void watch(int readEnd) {
        ::setpgid(0, 0);  // out of reach of Ctrl+C and of kills of the group
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_IGN);
        ::dup2(readEnd, 0);
        ::close_range(1, ~0U, 0);
        char byte;
        while (::read(0, &byte, 1) != 0) {}
        ::execl("/bin/rm", "rm", "-rf", "--", folder_.c_str(), static_cast<char*>(nullptr));
        ::_exit(1);
    }

    std::string stem_, folder_;
    [[maybe_unused]] int alive_ = -1;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

}  // namespace

const std::string& writeScratch(const std::string& suffix, const std::uint8_t* data, std::size_t size) {
    Scratch& s = scratch();
    auto [it, fresh] = s.paths.try_emplace(suffix);
    if (fresh) it->second = s.file(suffix);
    int fd = ::open(it->second.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail(it->second);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) fail(it->second);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return it->second;
}

}  // namespace fuzzfiles
