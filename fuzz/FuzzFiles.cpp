#include "FuzzFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace fuzzfiles {
namespace {

std::string scratchFolder() {
    for (const char* dir : {"/dev/shm", "/tmp"})
        if (::access(dir, W_OK) == 0) return dir;
    return ".";
}

// The scratch files go away when the fuzzer ends normally.
struct Scratch {
    std::map<std::string, std::string> paths;
    ~Scratch() {
        for (const auto& [suffix, path] : paths) ::unlink(path.c_str());
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

}  // namespace

const std::string& writeScratch(const std::string& suffix, const std::uint8_t* data, std::size_t size) {
    auto [it, fresh] = scratch().paths.try_emplace(suffix);
    if (fresh) it->second = scratchFolder() + "/zuv4-fuzz-" + std::to_string(::getpid()) + suffix;
    int fd = ::open(it->second.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(it->second.c_str());
        std::abort();
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            std::perror(it->second.c_str());
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return it->second;
}

}  // namespace fuzzfiles
