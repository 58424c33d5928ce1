// GetOsInfo: the name of the running operating system, read from the
// system's release file, for example "Debian GNU/Linux 12 (bookworm)".
#include "companion/ZeR4Iri.h"
#include "platform/Cp932.h"

#include <sys/utsname.h>

#include <fstream>
#include <string>

namespace {
std::string osName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string v = line.substr(12);
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
            if (!v.empty()) return v;
        }
    }
    struct utsname u {};
    if (uname(&u) == 0) return std::string(u.sysname) + " " + u.release;
    return "Linux";
}
}  // namespace

extern "C" const char* GetOsInfo() {
    thread_local std::string result;
    result = platform::cp932::encode(osName());
    return result.c_str();
}
