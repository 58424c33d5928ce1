#include "platform/SpeechSettings.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace platform::speech;

namespace {
// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};
}  // namespace

TEST(SpeechSettingsFile, LivesInTheUsersConfigurationFolder) {
    EnvVar home("HOME", "/home/driver");
    {
        EnvVar xdg("XDG_CONFIG_HOME", "/srv/conf");
        EXPECT_EQ(settingsFilePath(), "/srv/conf/Zuv4/speech.conf");
    }
    {
        EnvVar xdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(settingsFilePath(), "/home/driver/.config/Zuv4/speech.conf");
    }
    {
        // A relative XDG_CONFIG_HOME is not to be used.
        EnvVar xdg("XDG_CONFIG_HOME", "conf");
        EXPECT_EQ(settingsFilePath(), "/home/driver/.config/Zuv4/speech.conf");
    }
}

TEST(SpeechSettingsFile, ReadsValuesClampedAndIgnoresWhatItCannotUse) {
    struct Case {
        const char* text;
        VoiceSettings expected;
    };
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

TEST(SpeechSettingsFile, SavesAndLoadsBackCreatingTheFolder) {
    std::string dir = testsupport::makeTempDir();
    std::string path = dir + "/a/b/speech.conf";
    EXPECT_EQ(loadSettings(path), VoiceSettings{}) << "a missing file gives the defaults";
    VoiceSettings s{200, 70, 80, "ja+m3"};
    ASSERT_TRUE(saveSettings(path, s));
    EXPECT_EQ(loadSettings(path), s);
    // Saving again replaces the file whole.
    s.voice = "ja";
    ASSERT_TRUE(saveSettings(path, s));
    EXPECT_EQ(loadSettings(path), s);

    // A folder that cannot be made: reported, nothing else happens.
    testsupport::writeFile(dir + "/file", "x");
    EXPECT_FALSE(saveSettings(dir + "/file/speech.conf", s));
}
