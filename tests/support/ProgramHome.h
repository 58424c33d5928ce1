#pragma once
// A fresh folder the program believes it lives in (its settings file goes
// there), for the tests that start the whole simulator; the companion
// library stays the one built beside the tests. Everything is put back when
// the object goes.
#include "companion/Companion.h"
#include "platform/AppPaths.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <string>

namespace testsupport {

class ProgramHome {
    struct BuiltLibrary {
        BuiltLibrary() {
            companion::setLibraryPathForTesting(platform::paths::executableDir() + "/" + companion::kLibraryFileName);
        }
        ~BuiltLibrary() { companion::setLibraryPathForTesting(""); }
    } library_;  // first: found beside the real executable

public:
    ProgramHome() : library_(), dir(makeTempDir()), exe_(dir + "/Zuv4") {}

    const std::string dir;

private:
    ScopedExecutablePath exe_;
};

}  // namespace testsupport
