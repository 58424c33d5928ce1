// Zuv4.conf: the text format, typed keys with defaults, what a save keeps,
// and reading a file that is not what it should be.
#include "settings/ExtraSettings.h"

#include "platform/AppPaths.h"
#include "settings/ExtraKeys.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using settings::BoolKey;
using settings::ExtraSettings;
using settings::IntKey;
using settings::TextKey;

namespace {

constexpr BoolKey kFlag{"display", "fullScreen", false};
// Default 1, range 1 to 4. The tests below count on 9 being stored as 4.
constexpr IntKey kScale{"display", "scale", 1, 1, 4};
constexpr TextKey kScreen{"display", "screen", "primary"};

// Gives each test a directory of its own in which both the program and the user's configuration
// folder seem to live, so that loading and saving never touch the real settings.
class ExtraSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempDir();
        // Both overrides need dir_, so it is made first. The config folder itself is not created
        // here; a test that wants an old speech.conf makes it.
        xdg_.emplace("XDG_CONFIG_HOME", dir_ + "/config");
        exe_.emplace(dir_ + "/Zuv4");
    }
    void TearDown() override {
        // The environment is restored before the directory it points into is removed. The
        // executable path stays overridden until the fixture itself is destroyed.
        xdg_.reset();
        fs::remove_all(dir_);
    }
    std::string dir_;
    // Optional, because the overrides can only be built in SetUp, once the directory's name is
    // known.
    std::optional<testsupport::ScopedExecutablePath> exe_;
    std::optional<testsupport::ScopedEnv> xdg_;
};

}  // namespace

TEST(ExtraSettingsFormat, KeysReadTheirValueOrTheirDefault) {
    // The text mixes a byte order mark, CRLF and LF line ends, spaces around names and values and
    // an upper-case YES; none of these may change what is read.
    ExtraSettings s = ExtraSettings::parse(
        "\xEF\xBB\xBF# made by hand\r\n"
        "[display]\r\n"
        "  scale = 3 \r\n"
        "fullScreen=YES\n"
        "screen = HDMI-1 右\n"
        "[speech]\n"
        "rate=9999\n"
        "pitch=-5\n"
        "volume=loud\n");
    EXPECT_EQ(s.get(kScale), 3);
    EXPECT_TRUE(s.get(kFlag));
    EXPECT_EQ(s.get(kScreen), "HDMI-1 右");
    EXPECT_EQ(s.get(settings::keys::kSpeechRate), platform::speech::kRateMax) << "clamped";
    EXPECT_EQ(s.get(settings::keys::kSpeechPitch), platform::speech::kPitchMin) << "clamped";
    EXPECT_EQ(s.get(settings::keys::kSpeechVolume), platform::speech::kVolumeDefault) << "unreadable";
    EXPECT_EQ(s.get(settings::keys::kSpeechVoice), "ja") << "absent";

    // Expected values for one text. A number too large for 64 bits is clamped by its sign, to 4 or
    // to 1, whereas "3x" is not read as 3 but gives the default. Spaces just inside the brackets
    // are dropped, but a name with a space in the middle or a missing bracket opens no [display]
    // section.
    struct Case {
        const char* text;
        std::int64_t scale;
        bool flag;
    } cases[] = {
        {"", 1, false},
        {"scale=3\n", 1, false},                      // before any section
        {"[other]\nscale=3\n", 1, false},             // another section's key
        {"[display]\nscale=2\nscale=4\n", 4, false},  // the last one counts
        {"[display]\nscale=99999999999999999999\n", 4, false},
        {"[display]\nscale=-99999999999999999999\n", 1, false},
        {"[display]\nscale=3x\nfullScreen=maybe\n", 1, false},
        {"[display]\nscale=+2\nfullScreen=on\n", 2, true},
        {"[ display ]\nscale=2\n", 2, false},
        {"[dis play]\nscale=2\n", 1, false},  // not a section name: its keys are dropped
        {"\x01\x02\xFF garbage\n[display\nscale=2\n", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExtraSettings t = ExtraSettings::parse(c.text);
        EXPECT_EQ(t.get(kScale), c.scale);
        EXPECT_EQ(t.get(kFlag), c.flag);
    }
}

TEST(ExtraSettingsFormat, SavingKeepsWhatItDoesNotKnowAndChangesValuesInPlace) {
    const std::string text =
        "# Zuv4 settings\n"
        "[display]\n"
        "scale=2\n"
        "future.option=abc\n"
        "\n"
        "; another comment\n"
        "[unknown]\n"
        "x=1\n";
    ExtraSettings s = ExtraSettings::parse(text);
    // Comments, the blank line, the unknown key and the unknown section must all come back in
    // place; a newer program's options would otherwise be lost on saving.
    EXPECT_EQ(s.format(), text) << "read and written unchanged";

    s.set(kScale, 9);  // clamped
    s.set(kFlag, true);
    s.set(kScreen, "a\nb");  // no line break can get into the file
    // [speech] is not in the text yet, so it is appended at the end after a blank line. The new
    // display keys instead go below the last entry of their section, before the blank line, in the
    // order they were set.
    s.set(settings::keys::kSpeechRate, 200);
    EXPECT_EQ(s.format(),
              "# Zuv4 settings\n"
              "[display]\n"
              "scale=4\n"
              "future.option=abc\n"
              "fullScreen=true\n"
              "screen=a b\n"
              "\n"
              "; another comment\n"
              "[unknown]\n"
              "x=1\n"
              "\n"
              "[speech]\n"
              "rate=200\n");
    // What was written must read back as an equal object, so the clamped scale and the replaced
    // line break are already part of the stored values.
    EXPECT_EQ(ExtraSettings::parse(s.format()), s);
    EXPECT_EQ(ExtraSettings::parse(s.format()).get(kScreen), "a b");

    // Of a repeated key, the one that counts is the one changed.
    ExtraSettings repeated = ExtraSettings::parse("[display]\nscale=2\nscale=3\n");
    // get() reads the last scale, so set() has to change that one. Changing the first would leave
    // the file saying 3 and the new value without effect.
    repeated.set(kScale, 4);
    EXPECT_EQ(repeated.get(kScale), 4);
    EXPECT_EQ(repeated.format(), "[display]\nscale=2\nscale=4\n");
}

TEST_F(ExtraSettingsFile, LivesBesideTheSettingsFileAndSurvivesASave) {
    const std::string path = dir_ + "/Zuv4.conf";
    EXPECT_EQ(settings::extraLocation().path, path);
    ExtraSettings s;
    s.set(kScale, 3);
    // The four values are rate, pitch, volume and voice. None of them is a limit or default used
    // elsewhere in this test, and they go through the same file as the display key.
    settings::setVoiceSettings(s, {220, 40, 90, "ja+f2"});
    ASSERT_TRUE(settings::saveExtra(s).ok);
    // Called without a path, both saving and loading use extraLocation(), beside the executable.
    settings::ExtraLoadResult back = settings::loadExtra();
    EXPECT_TRUE(back.readable);
    EXPECT_EQ(back.settings.get(kScale), 3);
    EXPECT_EQ(settings::voiceSettings(back.settings), (platform::speech::VoiceSettings{220, 40, 90, "ja+f2"}));
}

TEST_F(ExtraSettingsFile, TakesOverTheOldSpeechSettingsOnce) {
    fs::create_directories(dir_ + "/config/Zuv4");
    // The old file has no pitch line, so the values taken over are expected to carry the default
    // pitch.
    testsupport::writeFile(dir_ + "/config/Zuv4/speech.conf", "rate=260\nvolume=70\nvoice=ja+f3\n");
    const platform::speech::VoiceSettings old{260, platform::speech::kPitchDefault, 70, "ja+f3"};

    // No Zuv4.conf yet, or one without speech settings: the old file's values.
    EXPECT_EQ(settings::voiceSettings(settings::loadExtra().settings), old);
    testsupport::writeFile(dir_ + "/Zuv4.conf", "[display]\nscale=2\n");
    // Zuv4.conf now exists but has no speech keys: the old values are merged in and its own scale
    // of 2 stays.
    settings::ExtraSettings merged = settings::loadExtra().settings;
    EXPECT_EQ(settings::voiceSettings(merged), old);
    EXPECT_EQ(merged.get(kScale), 2);

    // Once Zuv4.conf holds them, they are its own.
    ASSERT_TRUE(settings::saveExtra(merged).ok);
    // The old file now says 100. Reading 260 again proves that it is no longer consulted once the
    // merged settings have been saved.
    testsupport::writeFile(dir_ + "/config/Zuv4/speech.conf", "rate=100\n");
    EXPECT_EQ(settings::voiceSettings(settings::loadExtra().settings), old);
}

TEST_F(ExtraSettingsFile, WhatCannotBeReadGivesTheDefaults) {
    const std::string path = dir_ + "/Zuv4.conf";
    // The files with bad content all begin with this text. A scale of 1 instead of 3 afterwards
    // shows that nothing of a rejected file is used, not even its good first lines.
    const std::string valid = "[display]\nscale=3\n";
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing and get the path and
        // the valid text as arguments.
        void (*make)(const std::string& path, const std::string& valid);
    } cases[] = {
        {"not UTF-8", [](const std::string& p, const std::string& v) { testsupport::writeFile(p, v + "\x89\x5E\n"); }},
        {"an overlong UTF-8 sequence",
         [](const std::string& p, const std::string& v) { testsupport::writeFile(p, v + "#\xC0\xAF\n"); }},
        {"UTF-8 cut at the end",
         [](const std::string& p, const std::string& v) { testsupport::writeFile(p, v + "#\xE3\x81"); }},
        {"too large",
         [](const std::string& p, const std::string& v) {
             // The filler alone reaches the limit, so the valid text in front takes the file past
             // it. The added characters form one comment line, which leaves size as the only
             // reason to refuse.
             testsupport::writeFile(p, v + std::string(settings::kMaxExtraFileBytes, '#'));
         }},
        {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const std::string& p, const std::string&) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
        {"a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, and mkfifo and symlink fail if the name is taken. remove_all
        // deletes the link itself, not what it points to.
        fs::remove_all(path);
        c.make(path, valid);
        // This call must return in each case: a FIFO without a writer may not block it, and
        // /dev/zero, which has no end, may not be read until it ends.
        settings::ExtraLoadResult r = settings::loadExtra(path);
        EXPECT_FALSE(r.readable);
        EXPECT_EQ(r.settings.get(kScale), 1);
    }
    fs::remove_all(path);
    // A file that is not there counts as readable and gives plain defaults, so callers can tell a
    // first start from a file they could not read.
    settings::ExtraLoadResult missing = settings::loadExtra(path);
    EXPECT_TRUE(missing.readable);
    EXPECT_EQ(missing.settings, ExtraSettings());
}
