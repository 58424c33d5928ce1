#pragma once
// Running hy3 in the test process, and what a folder holds afterwards.
#include "tools/hy3/Hy3.h"

#include "tests/support/TestSupport.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {

struct ToolRun {
    int code;
    std::string out, err;
};

inline ToolRun hy3Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = hy3::run(args, out, err);
    return {code, out.str(), err.str()};
}

// Every file of a folder with its content.
inline std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        m[e.path().filename().string()] = testsupport::readFile(e.path());
    return m;
}

}  // namespace tooltest
