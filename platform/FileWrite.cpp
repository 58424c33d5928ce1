/*
 * Replaces a file in two steps: the bytes are written and flushed to a temporary file in the
 * target's own folder, then a rename swaps it in, so a reader of the path finds the old content or
 * the new.
 */
#include "platform/FileWrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::files {

std::string writeTemporaryBeside(const std::string& path, const std::string& bytes, std::string& error) {
    std::string tmp = path + ".XXXXXX";
    // mkstemp fills in the X characters in place, so tmp holds the real name afterwards.
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return {};
    }
    // Takes errno by value, since close and unlink may change it.
    auto fail = [&](int e) {
        error = std::strerror(e);
        ::close(fd);
        ::unlink(tmp.c_str());
        return std::string();
    };
    // mkstemp makes the file private; give it the mode a new file would get.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644.
    if (::fchmod(fd, 0666 & ~mask) != 0) return fail(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(errno);
    // Not through fail, which would close fd a second time.
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::string tmp = writeTemporaryBeside(path, bytes, error);
    if (tmp.empty()) return false;
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace platform::files
