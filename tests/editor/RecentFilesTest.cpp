#include "editor/model/RecentFiles.h"

#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using editor::RecentFiles;
using Paths = std::vector<std::string>;

TEST(RecentFiles, NewestFirstOnceAndAtMostEight) {
    RecentFiles list;
    for (int i = 1; i <= 10; ++i) list.add("/r/" + std::to_string(i) + ".hy3");
    EXPECT_EQ(list.paths(),
              (Paths{"/r/10.hy3", "/r/9.hy3", "/r/8.hy3", "/r/7.hy3", "/r/6.hy3", "/r/5.hy3", "/r/4.hy3", "/r/3.hy3"}));
    // Opening one again brings it to the front without a second entry.
    list.add("/r/5.hy3");
    EXPECT_EQ(list.paths().front(), "/r/5.hy3");
    EXPECT_EQ(list.paths().size(), 8u);
    EXPECT_EQ(std::count(list.paths().begin(), list.paths().end(), "/r/5.hy3"), 1);
}

TEST(RecentFiles, PathsTheFileCannotKeepAreLeftOut) {
    const struct {
        std::string path;
        bool kept;
    } cases[] = {
        {"/ルート/12.hy3", true}, {"/a b/12tp.csv", true},    {"", false},
        {"/a\nb.hy3", false},     {"/a\rb.hy3", false},       {std::string("/a\0b.hy3", 8), false},
        {"/a\tb.hy3", false},     {"/a/\xff\xfe.hy3", false},  // not UTF-8: the whole file would become unreadable
        {"/a/12.hy3 ", false},                                 // trimmed when read back
    };
    for (const auto& c : cases) {
        RecentFiles list;
        EXPECT_EQ(list.add(c.path), c.kept) << c.path;
        EXPECT_EQ(list.paths().size(), c.kept ? 1u : 0u) << c.path;
    }
}

TEST(RecentFiles, RoundTripsThroughTheSettingsKeepingTheRest) {
    settings::ExtraSettings extra = settings::ExtraSettings::parse("# mine\n[speech]\nrate=150\n");
    RecentFiles list;
    for (const char* p : {"/r/1.hy3", "/r/2tp.csv", "/r/3.csv"}) list.add(p);
    list.write(extra);
    EXPECT_EQ(RecentFiles::read(settings::ExtraSettings::parse(extra.format())).paths(), list.paths());
    EXPECT_NE(extra.format().find("# mine\n[speech]\nrate=150\n"), std::string::npos);

    // A shorter list leaves no old entry behind.
    list.clear();
    list.add("/r/9.hy3");
    list.write(extra);
    EXPECT_EQ(RecentFiles::read(settings::ExtraSettings::parse(extra.format())).paths(), Paths{"/r/9.hy3"});

    // Entries written by hand that the list would refuse, or repeated, are skipped.
    auto typed =
        settings::ExtraSettings::parse("[recent_files]\nfile1=/r/1.hy3\nfile2=/r/1.hy3\nfile3=\nfile4=/r/4.hy3\n");
    EXPECT_EQ(RecentFiles::read(typed).paths(), (Paths{"/r/1.hy3", "/r/4.hy3"}));
}

TEST(RecentFiles, AFareFilesBroadcastFolderIsKeptWithItsEntry) {
    // Written before folders were kept: every entry reads, without one.
    settings::ExtraSettings extra = settings::ExtraSettings::parse("[recent_files]\nfile1=/r/1.hy3\nfile2=/r/2.hy3\n");
    RecentFiles list = RecentFiles::read(extra);
    EXPECT_EQ(list.paths(), (Paths{"/r/1.hy3", "/r/2.hy3"}));
    EXPECT_EQ(list.broadcastFolder("/r/1.hy3"), "");

    list.add("/r/3.hy3", "/bc/three");
    list.add("/r/2.hy3", "/bc/two");     // to the front, with its folder
    list.add("/r/4.hy3", "/bc/\nfour");  // a folder the file cannot keep: none
    list.write(extra);
    RecentFiles back = RecentFiles::read(settings::ExtraSettings::parse(extra.format()));
    EXPECT_EQ(back.paths(), (Paths{"/r/4.hy3", "/r/2.hy3", "/r/3.hy3", "/r/1.hy3"}));
    EXPECT_EQ(back.broadcastFolder("/r/2.hy3"), "/bc/two");
    EXPECT_EQ(back.broadcastFolder("/r/3.hy3"), "/bc/three");
    EXPECT_EQ(back.broadcastFolder("/r/4.hy3"), "");
    EXPECT_EQ(back.broadcastFolder("/r/1.hy3"), "");
    EXPECT_EQ(back, list);

    // Reopened without the folder, the entry loses it; an entry gone takes
    // its folder along, so none passes to the entry moving up.
    back.add("/r/2.hy3");
    back.remove("/r/4.hy3");
    back.write(extra);
    const RecentFiles last = RecentFiles::read(settings::ExtraSettings::parse(extra.format()));
    EXPECT_EQ(last.paths(), (Paths{"/r/2.hy3", "/r/3.hy3", "/r/1.hy3"}));
    EXPECT_EQ(last.broadcastFolder("/r/2.hy3"), "");
    EXPECT_EQ(last.broadcastFolder("/r/3.hy3"), "/bc/three");
    EXPECT_EQ(extra.format().find("/bc/two"), std::string::npos) << extra.format();
}

TEST(RecentFiles, EntriesWhoseFileIsGoneAreDropped) {
    const std::string dir = testsupport::makeTempDir();
    testsupport::writeFile(dir + "/1.hy3", "x");
    RecentFiles list;
    list.add(dir + "/2.hy3");
    list.add(dir + "/1.hy3");
    list.add(dir);  // a folder is not a file to open
    EXPECT_EQ(list.dropMissing(), (Paths{dir, dir + "/2.hy3"}));
    EXPECT_EQ(list.paths(), Paths{dir + "/1.hy3"});
}

// Two editors: each change reads the file first, so neither writes back an
// old copy over what the other added in between.
TEST(RecentFiles, UpdatesMergeWithWhatAnotherEditorWrote) {
    const std::string home = testsupport::makeTempDir();
    testsupport::ScopedExecutablePath exe(home + "/Zuv4Editor");
    testsupport::writeFile(home + "/Zuv4.conf", "[run]\nspeed=3\n");

    ASSERT_EQ(editor::updateRecentFiles([](RecentFiles& l) { l.add("/a/1.hy3"); }), "");
    // The other editor's change, straight into the file.
    settings::ExtraSettings other = settings::loadExtra(home + "/Zuv4.conf").settings;
    RecentFiles theirs = RecentFiles::read(other);
    theirs.add("/b/2.hy3");
    theirs.write(other);
    ASSERT_TRUE(settings::saveExtra(other, home + "/Zuv4.conf").ok);

    ASSERT_EQ(editor::updateRecentFiles([](RecentFiles& l) { l.add("/a/3.csv"); }), "");
    EXPECT_EQ(editor::loadRecentFiles().paths(), (Paths{"/a/3.csv", "/b/2.hy3", "/a/1.hy3"}));
    EXPECT_NE(testsupport::readFile(home + "/Zuv4.conf").find("[run]\nspeed=3\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home + "/Zuv4.in4")) << "the list never goes into Zuv4.in4";

    ASSERT_EQ(editor::updateRecentFiles([](RecentFiles& l) { l.clear(); }), "");
    EXPECT_TRUE(editor::loadRecentFiles().paths().empty());
}

TEST(RecentFiles, AnUnreadableSettingsFileIsNotReplaced) {
    const std::string home = testsupport::makeTempDir();
    testsupport::ScopedExecutablePath exe(home + "/Zuv4Editor");
    const std::string broken = "[run]\nspeed=\xff\n";
    testsupport::writeFile(home + "/Zuv4.conf", broken);
    EXPECT_NE(editor::updateRecentFiles([](RecentFiles& l) { l.add("/a/1.hy3"); }), "");
    EXPECT_EQ(testsupport::readFile(home + "/Zuv4.conf"), broken);
}

}  // namespace
