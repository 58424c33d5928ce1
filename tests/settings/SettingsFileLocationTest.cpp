// Where the settings file lives: beside the executable when the user may
// write there, else in the user's configuration folder.
#include "settings/SettingsFile.h"

#include "platform/AppPaths.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// Lists the entries directly in the folder, hidden ones included, so a stray probe or temporary
// file shows up. The set makes the comparison independent of directory order; a missing folder
// throws.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Prepares a home folder and a regular file named "file", which the tests use as a parent that can
// never hold a folder. Each test chooses its own executable path.
class SettingsLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempDir();
        fs::create_directories(dir_ + "/home");
        testsupport::writeFile(dir_ + "/file", "x");
    }
    void TearDown() override {
        // The probe is shared by the whole process. An empty function brings back the real check,
        // so a test that replaced it does not affect the next.
        settings::setWritableProbeForTesting({});
        // With an error code the clean-up reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
    std::optional<testsupport::ScopedExecutablePath> exe_;
};

}  // namespace

TEST_F(SettingsLocationTest, BesideAWritableExecutableElseInTheConfigurationFolder) {
    fs::create_directories(dir_ + "/portable");
    // A folder below a regular file cannot be written, not even by root.
    const std::string unwritable = dir_ + "/file/bin";
    struct Case {
        std::string executable;
        // No value means that the variable is unset, which is not the same as set to an empty
        // text.
        std::optional<std::string> xdg;
        std::string path;
        bool inConfigFolder;
    } cases[] = {
        {dir_ + "/portable/Zuv4", dir_ + "/xdg", dir_ + "/portable/Zuv4.in4", false},
        {unwritable + "/Zuv4", dir_ + "/xdg", dir_ + "/xdg/Zuv4/Zuv4.in4", true},
        {unwritable + "/Zuv4", dir_ + "/xdg/", dir_ + "/xdg/Zuv4/Zuv4.in4", true},
        {unwritable + "/Zuv4", std::nullopt, dir_ + "/home/.config/Zuv4/Zuv4.in4", true},
        // A relative XDG_CONFIG_HOME is not used.
        {unwritable + "/Zuv4", std::string("conf"), dir_ + "/home/.config/Zuv4/Zuv4.in4", true},
        // The file keeps the executable's name; the folder is the program's.
        {unwritable + "/Zuv4.bin", std::nullopt, dir_ + "/home/.config/Zuv4/Zuv4.in4", true},
        {unwritable + "/Other", std::nullopt, dir_ + "/home/.config/Zuv4/Other.in4", true},
    };
    testsupport::ScopedEnv home("HOME", dir_ + "/home");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable + " " + c.xdg.value_or("(unset)"));
        testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        // Replacing the value destroys the old override before the new one is made, so overrides
        // do not nest from one case to the next.
        exe_.emplace(c.executable);
        settings::SettingsLocation where = settings::settingsLocation();
        EXPECT_EQ(where.path, c.path);
        EXPECT_EQ(where.inConfigFolder, c.inConfigFolder);
        EXPECT_EQ(settings::settingsFilePath(), c.path);
    }
    // Probing the writable folder left nothing behind.
    EXPECT_TRUE(namesIn(dir_ + "/portable").empty());
}

TEST_F(SettingsLocationTest, WritableProbeTriesTheFolderItself) {
    EXPECT_TRUE(settings::folderWritable(dir_));
    // The probe may have to create something to find out, but the listing must be as before. The
    // refused places after this are a missing folder, a regular file and an empty name.
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"file", "home"}));
    EXPECT_FALSE(settings::folderWritable(dir_ + "/missing"));
    EXPECT_FALSE(settings::folderWritable(dir_ + "/file"));
    EXPECT_FALSE(settings::folderWritable(""));

    // A read-only folder, seen by an ordinary user (root may write anywhere,
    // so the check runs with the effective user "nobody").
    const std::string readOnly = dir_ + "/readonly";
    // The parent is opened to 0755 so that the other user can pass through it. Otherwise the probe
    // could fail at the parent and say nothing about the 0555 folder.
    fs::create_directories(readOnly);
    ::chmod(dir_.c_str(), 0755);
    ::chmod(readOnly.c_str(), 0555);
    bool dropped = false;
    if (::geteuid() == 0) {
        // Taking another user's id can be forbidden even for root, as in some containers; the
        // check would then prove nothing, so it is skipped.
        if (::seteuid(65534) != 0) GTEST_SKIP() << "cannot take another user's rights";
        dropped = true;
    }
    // The answer is stored and judged later, so that root's rights come back first.
    bool writable = settings::folderWritable(readOnly);
    if (dropped) {
        // Fatal because the clean-up and the tests that follow would otherwise run with the rights
        // of the other user.
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_FALSE(writable);
    EXPECT_TRUE(namesIn(readOnly).empty());
}

TEST_F(SettingsLocationTest, ReadOnlyInstallSavesAndLoadsInTheConfigurationFolder) {
    const std::string bin = dir_ + "/usr/bin";
    fs::create_directories(bin);
    exe_.emplace(bin + "/Zuv4");
    // Refuses just the program's folder, so the configuration folder can still be used. The name
    // is captured by copy because the probe stays set until TearDown, when the local variable is
    // gone.
    settings::setWritableProbeForTesting([bin](const std::string& folder) { return folder != bin; });
    testsupport::ScopedEnv home("HOME", dir_ + "/home");
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);

    const std::string expected = dir_ + "/home/.config/Zuv4/Zuv4.in4";
    // Shows that the folder starts without a file, so what is loaded at the end must come from the
    // save in between.
    EXPECT_EQ(settings::load().status, settings::LoadStatus::NoFile);

    settings::SettingsRecord r;
    r.DataFolders.Text2_0 = "/srv/運賃";
    r.ConsoleState.frmCtl_Top = 4321;
    settings::SaveResult saved = settings::save(r);
    ASSERT_TRUE(saved.ok) << saved.message();
    // The configuration folder was made, private to the user; nothing went
    // beside the executable.
    EXPECT_EQ(testsupport::readFile(expected), settings::encode(r));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ + "/home/.config/Zuv4").c_str(), &st), 0);
    // Masks the file type out of the mode and compares the permission bits: full rights for the
    // owner and none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(namesIn(bin).empty());
    EXPECT_EQ(namesIn(dir_ + "/home/.config/Zuv4"), std::set<std::string>{"Zuv4.in4"});

    settings::LoadResult loaded = settings::load();
    ASSERT_EQ(loaded.status, settings::LoadStatus::Loaded) << loaded.message();
    EXPECT_EQ(loaded.record, r);
}

TEST_F(SettingsLocationTest, InstalledSamplesAreFoundBesideTheProgramsPrefix) {
    exe_.emplace(dir_ + "/prefix/bin/Zuv4");
    fs::create_directories(dir_ + "/prefix/bin");
    // The path is offered only once the folder exists; until then the answer is empty. From
    // prefix/bin the search goes up one level and down into share.
    EXPECT_EQ(settings::installedSamplesFolder(), "");
    fs::create_directories(dir_ + "/prefix/share/zuv4/samples/routes");
    EXPECT_EQ(settings::installedSamplesFolder(), dir_ + "/prefix/share/zuv4/samples/routes");
}

TEST_F(SettingsLocationTest, InstalledProgramsAndReadOnlyCopiesUseTheConfigurationFolder) {
    testsupport::ScopedEnv home("HOME", dir_ + "/home");
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", dir_ + "/xdg");
    const std::string user = dir_ + "/xdg/Zuv4/Zuv4.in4";

    // Installed (its data beside it): the configuration folder even where
    // the folder may be written, as root may.
    fs::create_directories(dir_ + "/usr/bin");
    // This folder is what marks the program as installed. The probe below says yes to every
    // folder, so the choice of the configuration folder cannot come from a failed write check.
    fs::create_directories(dir_ + "/usr/share/zuv4");
    exe_.emplace(dir_ + "/usr/bin/Zuv4");
    settings::setWritableProbeForTesting([](const std::string&) { return true; });
    settings::SettingsLocation installed = settings::settingsLocation();
    EXPECT_TRUE(installed.installed);
    EXPECT_TRUE(installed.inConfigFolder);
    EXPECT_EQ(installed.path, user);
    EXPECT_EQ(installed.readPath, user);
    EXPECT_EQ(settings::installedDataFolder(), dir_ + "/usr/share/zuv4");

    // A read-only copy reads the file beside it until the user has one.
    fs::create_directories(dir_ + "/copy");
    exe_.emplace(dir_ + "/copy/Zuv4");
    // This copy has no share/zuv4 folder next to its own, so it does not count as installed; the
    // refused write alone sends its saves to the configuration folder.
    settings::setWritableProbeForTesting([](const std::string&) { return false; });
    EXPECT_EQ(settings::settingsLocation().readPath, user) << "nothing beside it";
    testsupport::writeFile(dir_ + "/copy/Zuv4.in4", "shipped");
    settings::SettingsLocation copy = settings::settingsLocation();
    EXPECT_FALSE(copy.installed);
    EXPECT_EQ(copy.path, user);
    // Reading and saving part ways here: the shipped file is read, but a save goes to the user's
    // path and leaves the shipped one alone.
    EXPECT_EQ(copy.readPath, dir_ + "/copy/Zuv4.in4");
    EXPECT_EQ(settings::settingsLocation(".conf").readPath, dir_ + "/xdg/Zuv4/Zuv4.conf") << "each file on its own";
    fs::create_directories(dir_ + "/xdg/Zuv4");
    fs::create_symlink("nowhere", user);  // even a broken link is the user's own
    // The target does not exist, so a check that followed the link would take the user's file for
    // missing and go back to the shipped one.
    EXPECT_EQ(settings::settingsLocation().readPath, user);
}
