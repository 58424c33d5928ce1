#include "platform/SpeechSettings.h"

#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace platform::speech;

namespace {}  // namespace

TEST(SpeechSettingsFile, LivesInTheUsersConfigurationFolder) {
    testsupport::ScopedEnv home("HOME", "/home/driver");
    {
        testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/conf");
        EXPECT_EQ(legacySettingsFilePath(), "/srv/conf/Zuv4/speech.conf");
    }
    {
        testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(legacySettingsFilePath(), "/home/driver/.config/Zuv4/speech.conf");
    }
    {
        // A relative XDG_CONFIG_HOME is not to be used.
        testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", "conf");
        EXPECT_EQ(legacySettingsFilePath(), "/home/driver/.config/Zuv4/speech.conf");
    }
}

TEST(SpeechSettingsFile, ReadsValuesClampedAndIgnoresWhatItCannotUse) {
    struct Case {
        const char* text;
        VoiceSettings expected;
    };
    // An expected {} means every default. Each key stands alone: in the second case rate=90
    // survives its spaces and the carriage return, while the commented pitch and the unknown key
    // change nothing.
    const Case cases[] = {
        {"rate=300\npitch=20\nvolume=150\nvoice=ja+f3\n", {300, 20, 150, "ja+f3"}},
        {"  rate = 90 \r\n# pitch=1\nunknown=5\n", {90, kPitchDefault, kVolumeDefault, "ja"}},
        // Out of range: clamped.
        {"rate=10\npitch=500\nvolume=-3\n", {kRateMin, kPitchMax, kVolumeMin, "ja"}},
        // Not numbers, or voices that are not Japanese variants: defaults.
        {"rate=fast\npitch=\nvolume=1e3\nvoice=en\n", {}},
        {"voice=ja+../../etc/x\n", {}},
        {"voice=ja+\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseSettings(c.text), c.expected) << c.text;
}

TEST(SpeechSettingsFile, OldFileIsReadOnlyWhenItIsASmallRegularFile) {
    std::string dir = testsupport::makeTempDir();
    EXPECT_EQ(loadSettings(dir + "/speech.conf"), std::nullopt) << "no file";
    testsupport::writeFile(dir + "/speech.conf", "rate=200\nvoice=ja+m3\n");
    EXPECT_EQ(loadSettings(dir + "/speech.conf"), (VoiceSettings{200, kPitchDefault, kVolumeDefault, "ja+m3"}));

    // Neither hangs nor grows: a FIFO nobody writes, a link to an endless
    // device, a folder, a file past the limit.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // A device reports a size of 0, so a check of the size alone would let this endless one
    // through.
    ASSERT_EQ(::symlink("/dev/zero", (dir + "/zero").c_str()), 0);
    std::filesystem::create_directory(dir + "/folder");
    // The first line is valid and the whole is nine bytes over the limit. A reader that merely
    // stopped at the limit would return a rate of 200 instead of nullopt.
    testsupport::writeFile(dir + "/large", "rate=200\n" + std::string(kMaxLegacyFileBytes, '#'));
    for (const char* name : {"fifo", "zero", "folder", "large"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loadSettings(dir + "/" + name), std::nullopt);
    }
    std::filesystem::remove_all(dir);
}
