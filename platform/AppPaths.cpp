#include "platform/AppPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace platform::paths {
namespace {
std::string& overridePath() {
    static std::string p;
    return p;
}

std::string executablePath() {
    if (!overridePath().empty()) return overridePath();
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}
}  // namespace

std::string executableDir() {
    std::string p = executablePath();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string executableBaseName() {
    std::string p = executablePath();
    auto slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

void setExecutablePathForTesting(const std::string& path) { overridePath() = path; }

std::string withTrailingSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

bool fileExists(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode);
}

}  // namespace platform::paths
