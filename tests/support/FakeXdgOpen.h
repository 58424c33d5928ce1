#pragma once
// An xdg-open of the test's own, first on PATH while the object lives: it
// notes what it was asked to open and ends with the exit code given (0 opened,
// 3 the desktop has no program for it, ...).
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <sys/stat.h>
#include <filesystem>
#include <string>

namespace testsupport {

class FakeXdgOpen {
public:
    explicit FakeXdgOpen(int exitCode) : dir_(makeTempDir()), path_("PATH", dir_ + ":/usr/bin:/bin") {
        writeFile(dir_ + "/xdg-open",
                  "#!/bin/sh\necho \"$1\" > \"" + dir_ + "/opened\"\nexit " + std::to_string(exitCode) + "\n");
        ::chmod((dir_ + "/xdg-open").c_str(), 0755);
    }
    // What it was asked to open, once it has been run ("" before).
    std::string opened() const {
        return std::filesystem::exists(dir_ + "/opened") ? readFile(dir_ + "/opened") : std::string();
    }
    // Waits until it has been run and its end has been reported through the
    // event loop; false when it never ran.
    bool waitUntilRun() const {
        if (!QTest::qWaitFor([this] { return std::filesystem::exists(dir_ + "/opened"); })) return false;
        QTest::qWait(300);
        return true;
    }

private:
    std::string dir_;
    ScopedEnv path_;
};

}  // namespace testsupport
