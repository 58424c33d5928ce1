// Paths that travel through code page 932 and the names users type.
#include "platform/AppPaths.h"
#include "platform/Cp932.h"

#include "tests/support/TestSupport.h"

#include "tests/support/Seams.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
namespace paths = platform::paths;

// The folder and file names use 〜, −, ‖ and ¢, which come back from code page 932 as the
// lookalikes ～, －, ∥ and ￠. A lookup by those would miss the file.
TEST(FileSystemPath, NamesComeBackAsTheFileSystemSpellsThem) {
    const std::string dir = testsupport::makeTempDir();
    fs::create_directories(dir + "/波〜線/−1‖");
    testsupport::writeFile(dir + "/波〜線/−1‖/¢.wav", "");
    struct Case {
        std::string given, expected;
    } cases[] = {
        // As code page 932 reads the names back.
        {dir + "/波～線/－1∥/￠.wav", dir + "/波〜線/−1‖/¢.wav"},
        {dir + "/波～線", dir + "/波〜線"},
        {dir + "/波～線/", dir + "/波〜線/"},
        // Names that exist, or that match nothing, are left as they are.
        {dir + "/波〜線/−1‖/¢.wav", dir + "/波〜線/−1‖/¢.wav"},
        {dir + "/波～線/missing.wav", dir + "/波～線/missing.wav"},
        {dir + "/他～線", dir + "/他～線"},
        {"", ""},
    };
    // A path is corrected as a whole or not at all: with missing.wav at its end, even the folder
    // that could be matched keeps ～.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(paths::fileSystemPath(c.given), c.expected);
    }
    // The full round trip: encoding to code page 932 and decoding again must end at the name on
    // disk.
    EXPECT_EQ(paths::pathFromCp932(platform::cp932::encode(dir + "/波〜線/−1‖/¢.wav")), dir + "/波〜線/−1‖/¢.wav");
    fs::remove_all(dir);
}

TEST(StoredPaths, WhatCodePage932CannotHoldIsNamedAndTildeIsHome) {
    EXPECT_EQ(paths::storedPathProblem("/srv/運賃〜データ−1"), "");
    EXPECT_NE(paths::storedPathProblem("/home/me/Música").find("「ú」(U+00FA)"), std::string::npos);
    EXPECT_NE(paths::storedPathProblem("/森鷗外").find("「鷗」(U+9DD7)"), std::string::npos);
    // A double quote is accepted in a stored path but refused in a sound path.
    EXPECT_EQ(paths::storedPathProblem("/a\"b.bmp"), "");
    EXPECT_NE(paths::soundPathProblem("/a\"b.wav").find("二重引用符"), std::string::npos);
    EXPECT_NE(paths::soundPathProblem("/é.wav").find("U+00E9"), std::string::npos);

    // HOME ends in a slash here, which must not be left on a lone ~ or doubled before zuv4-routes.
    testsupport::ScopedEnv home("HOME", "/home/driver/");
    const std::pair<const char*, const char*> cases[] = {
        {"~", "/home/driver"},
        {"~/zuv4-routes", "/home/driver/zuv4-routes"},
        {"~user/x", "~user/x"},
        {"/srv/~/x", "/srv/~/x"},
        {"", ""},
    };
    for (const auto& [typed, expanded] : cases) EXPECT_EQ(paths::expandHome(typed), expanded) << typed;
}
