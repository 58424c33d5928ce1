// The one safe save and the bounded read that every writer and reader of
// settings and data files uses.
#include "platform/FileIo.h"

#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
namespace files = platform::files;

namespace {

// A set, because a directory is listed in no fixed order. Hidden files are included, so a
// forgotten temporary file would show.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Follows links, so for a link this is the mode of the file behind it. The mask drops the file
// type and keeps the permission and special bits.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class SafeSave : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testsupport::makeTempDir(); }
    // Gives the owner full access again before removing, as a folder without write permission
    // could not be emptied.
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_);
    }
    std::string dir_;
};

}  // namespace

TEST_F(SafeSave, ReplacesTheContentKeepingTheModeAndLeavesNothingBeside) {
    const std::string path = dir_ + "/Zuv4.in4";
    // Much longer than the new content, so that a save which wrote over the old bytes without
    // cutting them off would leave a tail.
    testsupport::writeFile(path, std::string(5000, 'x'));
    ::chmod(path.c_str(), 0640);
    files::Failure failure;
    ASSERT_TRUE(files::saveFile(path, "new", &failure)) << failure.error;
    EXPECT_EQ(testsupport::readFile(path), "new");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"Zuv4.in4"});

    // A new file gets what the umask allows, and missing folders are made
    // private on request.
    mode_t old = ::umask(022);
    // Under a umask of 022 a new file gets 0666 less 022, that is 0644. Folders made the same way
    // would be 0755, so the 0700 expected below shows that they are made private regardless.
    ASSERT_TRUE(files::saveFile(dir_ + "/a/b/new.conf", "x", nullptr, {.makeFolders = true}));
    ::umask(old);
    EXPECT_EQ(modeOf(dir_ + "/a/b/new.conf"), 0644u);
    EXPECT_EQ(modeOf(dir_ + "/a"), 0700u);
    EXPECT_EQ(modeOf(dir_ + "/a/b"), 0700u);
}

TEST_F(SafeSave, FollowsLinksAndReplacesTheFileTheyName) {
    fs::create_directories(dir_ + "/real");
    testsupport::writeFile(dir_ + "/real/settings.in4", "old");
    ::chmod((dir_ + "/real/settings.in4").c_str(), 0600);
    // A relative link to a link to the file.
    ASSERT_EQ(::symlink("real/settings.in4", (dir_ + "/middle").c_str()), 0);
    ASSERT_EQ(::symlink("middle", (dir_ + "/Zuv4.in4").c_str()), 0);
    // Each relative target is resolved from the folder of its own link: Zuv4.in4 leads to middle,
    // and middle to real/settings.in4.
    EXPECT_EQ(files::followLinks(dir_ + "/Zuv4.in4"), dir_ + "/real/settings.in4");

    ASSERT_TRUE(files::saveFile(dir_ + "/Zuv4.in4", "new"));
    // Renaming a new file onto the link's own name would have put a plain file in its place and
    // left the real settings old.
    EXPECT_TRUE(fs::is_symlink(dir_ + "/Zuv4.in4"));
    EXPECT_TRUE(fs::is_symlink(dir_ + "/middle"));
    EXPECT_EQ(testsupport::readFile(dir_ + "/real/settings.in4"), "new");
    EXPECT_EQ(modeOf(dir_ + "/real/settings.in4"), 0600u);
    EXPECT_EQ(namesIn(dir_ + "/real"), std::set<std::string>{"settings.in4"});

    // A dangling link: the file it names is made.
    ASSERT_EQ(::symlink("real/later.conf", (dir_ + "/Zuv4.conf").c_str()), 0);
    ASSERT_TRUE(files::saveFile(dir_ + "/Zuv4.conf", "made"));
    EXPECT_EQ(testsupport::readFile(dir_ + "/real/later.conf"), "made");
}

TEST_F(SafeSave, RefusesWhatItMustNotReplaceAndNamesWhatFailed) {
    const std::string path = dir_ + "/Zuv4.in4";
    testsupport::writeFile(path, "keep me");
    ::chmod(path.c_str(), 0444);
    files::Failure failure;
    // Read-only is kept, even for root.
    EXPECT_FALSE(files::saveFile(path, "new", &failure));
    EXPECT_EQ(failure.error, EACCES);
    EXPECT_EQ(failure.path, path);
    EXPECT_EQ(testsupport::readFile(path), "keep me");
    // The same through a link.
    ASSERT_EQ(::symlink("Zuv4.in4", (dir_ + "/link").c_str()), 0);
    EXPECT_FALSE(files::saveFile(dir_ + "/link", "new", &failure));
    // The failure names the file at the end of the link, which is the one whose mode forbids the
    // save.
    EXPECT_EQ(failure.path, path);

    fs::create_directory(dir_ + "/folder");
    EXPECT_FALSE(files::saveFile(dir_ + "/folder", "x", &failure));
    EXPECT_EQ(failure.error, EISDIR);

    // A folder that is missing, or cannot be made: that folder is named.
    EXPECT_FALSE(files::saveFile(dir_ + "/missing/Zuv4.in4", "x", &failure));
    EXPECT_EQ(failure.error, ENOENT);
    EXPECT_EQ(failure.path, dir_ + "/missing");
    testsupport::writeFile(dir_ + "/file", "");
    EXPECT_FALSE(files::saveFile(dir_ + "/file/Zuv4/Zuv4.in4", "x", &failure, {.makeFolders = true}));
    EXPECT_EQ(failure.error, ENOTDIR);
    // The path reported is the first folder that could not be made, not the plain file standing in
    // its way.
    EXPECT_EQ(failure.path, dir_ + "/file/Zuv4");
    // No refused save may leave a temporary file or a half-made folder behind.
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"Zuv4.in4", "link", "folder", "file"}));
}

TEST_F(SafeSave, AFolderMadeAnewIsLookedAtAgainForWhatAKilledSaveLeft) {
    // Saved into once, removed and made again (often with the same inode):
    // a leftover of the new folder still goes at its first save.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = dir_ + "/again";
        fs::remove_all(folder);
        fs::create_directory(folder);
        testsupport::writeFile(folder + "/Zuv4.in4.tmpAb12Cd", "half");
        ASSERT_TRUE(files::saveFile(folder + "/Zuv4.in4", "new"));
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"Zuv4.in4"}));
    }
}

TEST_F(SafeSave, RemovesWhatAKilledSaveLeftButNotASaveInProgress) {
    const std::string path = dir_ + "/Zuv4.in4";
    testsupport::writeFile(path, "old");
    // A save killed between writing and renaming.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string temp = files::writeTemporary(path, "half");
        ::_exit(temp.empty() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(namesIn(dir_).size(), 2u);

    // One that is still writing holds its lock; names that only look alike
    // belong to nobody we know.
    const std::string busy = path + ".tmpBUSY01";
    testsupport::writeFile(busy, "");
    int held = ::open(busy.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const char* other : {"Zuv4.in4.tmp", "Zuv4.in4.tmpABC", "Zuv4.in4.tmpAB-DEF", "Other.in4.tmpABCDEF"})
        testsupport::writeFile(dir_ + "/" + other, "");

    ASSERT_TRUE(files::saveFile(path, "new"));
    ::close(held);
    EXPECT_EQ(testsupport::readFile(path), "new");
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"Zuv4.in4", "Zuv4.in4.tmpBUSY01", "Zuv4.in4.tmp", "Zuv4.in4.tmpABC",
                                                    "Zuv4.in4.tmpAB-DEF", "Other.in4.tmpABCDEF"}));
}

// Saves find the temporary files of their target by number: one still
// being written is passed over, abandoned ones before and after it go.
TEST_F(SafeSave, TakesTheFirstFreeNumberAndRemovesAbandonedOnesAroundALiveOne) {
    const std::string path = dir_ + "/1.hy3";
    testsupport::writeFile(path + ".tmp000000", "killed");
    testsupport::writeFile(path + ".tmp000001", "writing");
    testsupport::writeFile(path + ".tmp000002", "killed");
    int held = ::open((path + ".tmp000001").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The save writes into a temporary file of its own while the live one stays.
    std::string temp = files::writeTemporary(path, "new");
    EXPECT_EQ(temp, path + ".tmp000000");
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"1.hy3.tmp000000", "1.hy3.tmp000001"}));
    ASSERT_TRUE(files::replaceWithTemporary(temp, path));
    ::close(held);
    EXPECT_EQ(testsupport::readFile(path), "new");
    EXPECT_EQ(testsupport::readFile(path + ".tmp000001"), "writing");
    // Once it is abandoned too, the next save of the target removes it.
    ASSERT_TRUE(files::saveFile(path, "newer"));
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"1.hy3"}));
}

TEST_F(SafeSave, ReadsOnlySmallRegularFiles) {
    testsupport::writeFile(dir_ + "/small", "12345");
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never comes to an end,
    // so a reader that did not check the kind of file would hang or fill memory up to its limit.
    ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir_ + "/zero").c_str()), 0);
    fs::create_directory(dir_ + "/folder");
    // The limit is inclusive: five bytes are read with a limit of 5 and refused with 4. A missing
    // file and a missing folder share one status and differ only in the description, where a plain
    // file used as a folder counts as a missing one.
    struct Case {
        std::string name;
        std::size_t limit;
        files::ReadStatus status;
        std::string bytes;
        std::string described;  // what the tools print
    } cases[] = {
        {"small", 5, files::ReadStatus::Read, "12345", ""},
        {"small", 4, files::ReadStatus::TooLarge, "", "5 bytes; at most 4 are read"},
        {"fifo", 100, files::ReadStatus::NotAFile, "", "a named pipe, not a regular file"},
        {"zero", 100, files::ReadStatus::NotAFile, "", "a device, not a regular file"},
        {"folder", 100, files::ReadStatus::NotAFile, "", "a folder, not a regular file"},
        {"missing", 100, files::ReadStatus::Missing, "", "no such file"},
        {"gone/missing", 100, files::ReadStatus::Missing, "", "no such folder"},
        {"small/below", 100, files::ReadStatus::Missing, "", "no such folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.limit));
        // Old content in the buffer must be gone after a failed read too, so that no caller takes
        // it for the file's.
        std::string bytes = "stale";
        files::Failure failure;
        const files::ReadStatus status = files::readFile(dir_ + "/" + c.name, c.limit, bytes, &failure);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(files::describe(status, failure, c.limit), c.described);
    }
    std::string head;
    // With truncate the limit cuts instead of refusing: the first 3 of 5 bytes count as a
    // successful read. The failure pointer may be null.
    EXPECT_EQ(files::readFile(dir_ + "/small", 3, head, nullptr, {.truncate = true}), files::ReadStatus::Read);
    EXPECT_EQ(head, "123");
}

namespace {

// Three files in two folders, as a route's fare, timetable and broadcast
// files may lie, and a fourth that the new set adds.
class SaveTogether : public SafeSave {
protected:
    void SetUp() override {
        SafeSave::SetUp();
        folders_ = {{"fares", dir_ + "/fares"}, {"broadcast", dir_ + "/broadcast"}};
        placeFiles();
    }
    void placeFiles() {
        for (const auto& [name, folder] : folders_) fs::create_directories(folder);
        paths_ = {folders_["fares"] + "/1.hy3", folders_["fares"] + "/1tt.csv", folders_["broadcast"] + "/1tp.csv",
                  folders_["fares"] + "/1en.csv"};
    }
    void writeOldSet() {
        for (const auto& [name, folder] : folders_) {
            fs::remove_all(folder);
            fs::create_directory(folder);
        }
        for (std::size_t i = 0; i + 1 < paths_.size(); ++i)
            testsupport::writeFile(paths_[i], "old " + std::to_string(i));
    }
    std::vector<std::string> set(const std::string& which) const {
        std::vector<std::string> contents;
        for (std::size_t i = 0; i < paths_.size(); ++i) contents.push_back(which + " " + std::to_string(i));
        return contents;
    }
    // The files as a reader finds them, read in `order`; "" for a missing one.
    std::vector<std::string> read(const std::vector<std::size_t>& order) const {
        std::vector<std::string> got(paths_.size());
        for (std::size_t i : order) {
            std::string bytes;
            if (files::readFile(paths_[i], 1000, bytes) == files::ReadStatus::Read) got[i] = bytes;
        }
        return got;
    }
    std::set<std::string> allNames() const {
        std::set<std::string> all;
        for (const auto& [name, folder] : folders_)
            for (const std::string& n : namesIn(folder)) all.insert(name + "/" + n);
        return all;
    }
    void expectWholeSetsWhenKilledAtEveryStep();

    std::map<std::string, std::string> folders_;
    std::vector<std::string> paths_;
};

// The broadcast folder on another file system than the fare folder (a
// tmpfs), where the journal cannot be linked and a pointer names it.
class SaveTogetherAcrossFileSystems : public SaveTogether {
protected:
    void SetUp() override {
        SaveTogether::SetUp();
        std::string shm = "/dev/shm/zuv4-test-XXXXXX";
        struct stat here {
        }, there{};
        if (::stat("/dev/shm", &there) != 0 || ::stat(dir_.c_str(), &here) != 0 || here.st_dev == there.st_dev ||
            !::mkdtemp(shm.data()))
            GTEST_SKIP() << "no second file system at /dev/shm";
        other_ = shm;
        folders_["broadcast"] = other_ + "/broadcast";
        placeFiles();
    }
    void TearDown() override {
        if (!other_.empty()) fs::remove_all(other_);
        SaveTogether::TearDown();
    }
    std::string other_;
};

// Runs the save in a child process that is killed at its `n`th step; true
// when it was, false when the save ended before.
bool saveKilledAt(int n, const std::vector<std::string>& paths, const std::vector<std::string>& contents,
                  std::string& stepName) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        int count = 0;
        files::setSaveStepHandler([&](std::string_view name, std::size_t index) {
            if (++count != n) return;
            const std::string said = std::string(name) + " " + std::to_string(index);
            (void)!::write(pipeFds[1], said.data(), said.size());
            ::raise(SIGKILL);
        });
        _exit(files::saveFilesTogether(paths, contents) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    char buffer[64];
    ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    ::close(pipeFds[0]);
    stepName.assign(buffer, got > 0 ? std::size_t(got) : 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
    return false;
}

}  // namespace

void SaveTogether::expectWholeSetsWhenKilledAtEveryStep() {
    const std::vector<std::string> oldSet = {"old 0", "old 1", "old 2", ""};
    const std::set<std::string> targets = {"fares/1.hy3", "fares/1tt.csv", "broadcast/1tp.csv", "fares/1en.csv"};
    int steps = 0;
    bool sawNew = false, sawOld = false;
    for (int n = 1; n < 100; ++n) {
        writeOldSet();
        std::string stepName;
        const bool killed = saveKilledAt(n, paths_, set("new"), stepName);
        SCOPED_TRACE("killed at " + stepName);
        // The next reader, starting with the first file or with the last.
        const std::vector<std::size_t> order =
            n % 2 ? std::vector<std::size_t>{3, 2, 1, 0} : std::vector<std::size_t>{0, 1, 2, 3};
        const std::vector<std::string> found = read(order);
        if (found == oldSet)
            sawOld = true;
        else if (found == set("new"))
            sawNew = true;
        else
            ADD_FAILURE() << "a mix: " << found[0] << ", " << found[1] << ", " << found[2] << ", " << found[3];
        // The next save replaces the set whole and leaves nothing else.
        ASSERT_TRUE(files::saveFilesTogether(paths_, set("third")));
        EXPECT_EQ(read({0, 1, 2, 3}), set("third"));
        EXPECT_EQ(allNames(), targets);
        if (!killed) {
            steps = n - 1;
            break;
        }
    }
    EXPECT_GE(steps, 12) << "prepared, four written, kept, committed, four renaming, renamed";
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

TEST_F(SaveTogether, KilledAtAnyStepTheNextReaderFindsTheOldSetOrTheNewOneAndTheNextSaveLeavesNothing) {
    expectWholeSetsWhenKilledAtEveryStep();
}

TEST_F(SaveTogetherAcrossFileSystems, KilledAtAnyStepTheNextReaderFindsTheOldSetOrTheNewOne) {
    expectWholeSetsWhenKilledAtEveryStep();
}

TEST_F(SaveTogether, ARenameThatFailsPutsBackTheFilesAlreadyReplaced) {
    writeOldSet();
    // Just before the third file goes in, it has become a folder.
    testsupport::Scoped<&files::setSaveStepHandler> blocked([&](std::string_view step, std::size_t index) {
        if (step != "renaming" || index != 2) return;
        fs::remove(paths_[2]);
        fs::create_directories(paths_[2] + "/in the way");
    });
    files::Failure failure;
    EXPECT_FALSE(files::saveFilesTogether(paths_, set("new"), &failure));
    EXPECT_EQ(failure.path, paths_[2]);
    EXPECT_NE(failure.error, 0);
    const std::vector<std::string> found = read({0, 1, 3});
    EXPECT_EQ(found[0], "old 0");
    EXPECT_EQ(found[1], "old 1");
    EXPECT_EQ(found[3], "") << "a file new in the set is taken away again";
    EXPECT_EQ(allNames(), (std::set<std::string>{"fares/1.hy3", "fares/1tt.csv", "broadcast/1tp.csv"}));
}

TEST_F(SaveTogether, RefusesTheSameFileTwiceAndWritesNothing) {
    writeOldSet();
    fs::create_symlink(paths_[0], dir_ + "/fares/link.hy3");
    files::Failure failure;
    EXPECT_FALSE(files::saveFilesTogether({paths_[0], dir_ + "/fares/link.hy3"}, {"a", "b"}, &failure));
    EXPECT_EQ(failure.error, EINVAL);
    EXPECT_EQ(read({0})[0], "old 0");
}
