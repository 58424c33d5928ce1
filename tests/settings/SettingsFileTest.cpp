/*
 * Saves settings records to real files in a temporary folder, loads them back and compares the
 * bytes on disk with the encoder's output. The failure tests provoke real system errors, with
 * folders in the place of files, cut or altered contents and a file size limit, and check the
 * error number, the description and what is left in the folder. A save must either replace the
 * whole file or leave the previous one as it was, with no temporary file behind. Process-wide
 * settings changed on the way, such as the write probe and the size limit, are put back before
 * later checks rely on them.
 */
#include "settings/SettingsFile.h"

#include "platform/AppPaths.h"
#include "platform/Errors.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using settings::LoadStatus;
using settings::SettingsRecord;

namespace {

// Used to compare a folder's complete contents, so a leftover temporary file fails a test even if
// its name is not expected.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Builds a record that differs from the default in several sections, with texts, numbers and array
// elements. The Japanese texts take more bytes than characters in UTF-8, so a length counted in
// the wrong unit would spoil the round trip.
SettingsRecord changedRecord() {
    SettingsRecord r;
    r.DataFolders.Text2_0 = "/home/運転士/運賃";
    r.PanelOptions.Combo2 = 7;
    r.StopNameOptions.Combo3 = 2;
    r.SoundOptions.txtSelectSound_3 = "チャイム.wav";
    r.ConsoleState.frmCtl_Left = 12345;
    r.CustomColours[16] = 0x00ABCDEF;
    r.CellDigitSettings[23] = {1, 2, 3};
    return r;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempDir();
        path_ = dir_ + "/Zuv4.in4";
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner full rights on the folder again before deleting it, because entries
        // cannot be removed from a folder without write permission.
        fs::permissions(dir_, fs::perms::all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string dir_, path_;
};

}  // namespace

TEST(SettingsFilePath, IsBesideTheExecutableAndNamedAfterIt) {
    // These folders do not exist here; pretend they are writable.
    settings::setWritableProbeForTesting([](const std::string&) { return true; });
    // The settings name replaces an extension of the program, so Zuv4.bin does not become
    // Zuv4.bin.in4, and a program in the root folder gets a path with a single slash.
    struct Case {
        const char* executable;
        const char* expected;
    } cases[] = {
        {"/opt/bus/Zuv4", "/opt/bus/Zuv4.in4"},
        {"/opt/bus/Zuv4.bin", "/opt/bus/Zuv4.in4"},
        {"/opt/運賃表示器/Zuv4", "/opt/運賃表示器/Zuv4.in4"},
        {"/Zuv4", "/Zuv4.in4"},
    };
    for (const auto& c : cases) {
        testsupport::ScopedExecutablePath exe(c.executable);
        EXPECT_EQ(settings::settingsFilePath(), c.expected);
    }
    // This test has no fixture to clean up after it, so it must restore the real probe itself; the
    // pretended answer would otherwise stay for later tests.
    settings::setWritableProbeForTesting({});
}

TEST(SettingsFileMessage, NamesTheNumberAndTheDescription) {
    EXPECT_EQ(settings::errorMessage(62, "ファイルの終わりを越えて読もうとしました。"),
              "エラー Code:62\r\n内容:ファイルの終わりを越えて読もうとしました。");
}

TEST_F(SettingsFileTest, SavedFileHoldsExactlyTheEncodingAndLoadsBack) {
    SettingsRecord r = changedRecord();
    settings::SaveResult saved = settings::save(r, path_);
    ASSERT_TRUE(saved.ok) << saved.message();
    EXPECT_EQ(saved.message(), "");
    EXPECT_EQ(testsupport::readFile(path_), settings::encode(r));
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"Zuv4.in4"});

    settings::LoadResult loaded = settings::load(path_);
    ASSERT_EQ(loaded.status, LoadStatus::Loaded) << loaded.message();
    EXPECT_EQ(loaded.record, r);
    EXPECT_EQ(loaded.message(), "");
}

TEST_F(SettingsFileTest, SavingOverALongerFileLeavesOnlyTheNewContent) {
    testsupport::writeFile(path_, std::string(5000, 'x'));
    ::chmod(path_.c_str(), 0640);
    SettingsRecord r;
    // With this text empty the encoding is 392 bytes long. Writing it over the 5000 bytes without
    // cutting the file would leave 4608 old bytes at the end.
    r.PreviewOptions.Label10.clear();
    ASSERT_TRUE(settings::save(r, path_).ok);
    EXPECT_EQ(fs::file_size(path_), 392u);
    EXPECT_EQ(testsupport::readFile(path_), settings::encode(r));
    // The replaced file keeps its permissions.
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // The mask 07777 also covers the set-id and sticky bits, so none of these may appear on the
    // new file either.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsFileTest, MissingFileIsNoFileAndSilent) {
    settings::LoadResult r = settings::load(path_);
    EXPECT_EQ(r.status, LoadStatus::NoFile);
    EXPECT_EQ(r.message(), "");
    // A missing folder counts as no file too. That differs from a path that runs through a regular
    // file, which the next test expects to fail.
    EXPECT_EQ(settings::load(dir_ + "/no-such-folder/Zuv4.in4").status, LoadStatus::NoFile);
}

TEST_F(SettingsFileTest, UnreadableOrBrokenFileFailsWithNumberAndDescription) {
    fs::create_directory(dir_ + "/folder.in4");
    testsupport::writeFile(dir_ + "/file", "x");
    // A cut text and a negative count in otherwise complete files.
    std::string good = settings::encode(changedRecord());
    testsupport::writeFile(dir_ + "/cut.in4", good.substr(0, 10));
    // The first two bytes are replaced, not inserted, so the length stays right and only the count
    // is bad: FF FF read as a signed 16-bit number is -1.
    testsupport::writeFile(dir_ + "/negative.in4", "\xFF\xFF" + good.substr(2));
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir_ + "/folder.in4", platform::err::kPathFileAccess},
        {dir_ + "/file/Zuv4.in4", platform::err::kPathNotFound},
        {dir_ + "/cut.in4", platform::err::kInputPastEnd},
        {dir_ + "/negative.in4", platform::err::kInvalidCall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        settings::LoadResult r = settings::load(c.path);
        EXPECT_EQ(r.status, LoadStatus::Failed);
        EXPECT_EQ(r.errorNumber, c.error);
        // A failed load gives the bare description of the number, while a failed save adds the
        // path in brackets.
        EXPECT_EQ(r.description, platform::errorDescription(c.error));
        EXPECT_EQ(r.message(), "エラー Code:" + std::to_string(c.error) + "\r\n内容:" + r.description);
    }
}

TEST_F(SettingsFileTest, FailedSaveKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    SettingsRecord before;
    before.DataFolders.Text2_1 = "前の設定";
    ASSERT_TRUE(settings::save(before, path_).ok);
    const std::string previous = testsupport::readFile(path_);

    // The disk fills up part-way: writes beyond 100 bytes fail, even for
    // root.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write return an error that the save can report.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowers the soft limit alone; the hard limit stays, so the old value can be set again without
    // special rights.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit covers the whole process, so it is lifted right after this call, before anything
    // else writes to a file. The checks wait until then.
    settings::SaveResult full = settings::save(changedRecord(), path_);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_FALSE(full.ok);
    EXPECT_NE(full.errorNumber, 0);
    // The description names what could not be written.
    EXPECT_EQ(full.description.rfind(platform::errorDescription(full.errorNumber) + "（" + path_ + ".tmp", 0), 0u)
        << full.description;
    EXPECT_EQ(full.message(), "エラー Code:" + std::to_string(full.errorNumber) + "\r\n内容:" + full.description);
    // The new content goes to a .tmp file first, as the description shows, so a write that stops
    // part-way never touches the file in use.
    EXPECT_EQ(testsupport::readFile(path_), previous);
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"Zuv4.in4"});

    // A text too long for the file fails before anything is written.
    SettingsRecord tooLong;
    // 40000 characters are more than 32767, the largest signed 16-bit count, so the length cannot
    // be stored in the file.
    tooLong.DataFolders.Text2_0 = std::string(40000, 'a');
    settings::SaveResult overflow = settings::save(tooLong, path_);
    EXPECT_FALSE(overflow.ok);
    EXPECT_EQ(overflow.errorNumber, platform::err::kOverflow);
    EXPECT_EQ(testsupport::readFile(path_), previous);
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"Zuv4.in4"});
}

TEST_F(SettingsFileTest, UnwritablePlacesFailWithoutLeavingFiles) {
    // A folder whose parent is a regular file cannot be written, even by root;
    // nor can a file name taken by a folder.
    testsupport::writeFile(dir_ + "/file", "x");
    fs::create_directory(dir_ + "/taken.in4");
    // The entry inside makes the loss visible if a save cleared the folder to make room for its
    // file.
    testsupport::writeFile(dir_ + "/taken.in4/inside", "kept");
    // A read-only file is kept, even for root.
    testsupport::writeFile(dir_ + "/readonly.in4", "old");
    ::chmod((dir_ + "/readonly.in4").c_str(), 0444);
    struct Case {
        std::string path;
        int error;
        std::string named;  // what the message says could not be written
    } cases[] = {
        {dir_ + "/file/Zuv4.in4", platform::err::kPathNotFound, dir_ + "/file"},
        {dir_ + "/missing/Zuv4.in4", platform::err::kFileNotFound, dir_ + "/missing"},
        {dir_ + "/taken.in4", platform::err::kPathFileAccess, dir_ + "/taken.in4"},
        {dir_ + "/readonly.in4", platform::err::kPermissionDenied, dir_ + "/readonly.in4"},
    };
    // Where the folder is at fault the message names the folder, as for the first two paths; where
    // the target itself is refused it names the target.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        settings::SaveResult r = settings::save(changedRecord(), c.path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorNumber, c.error);
        EXPECT_EQ(r.description, platform::errorDescription(c.error) + "（" + c.named + "）");
    }
    EXPECT_EQ(testsupport::readFile(dir_ + "/readonly.in4"), "old");
    // Removed after its content was checked, so the listing below has just the two entries made at
    // the start and would show a leftover .tmp file.
    fs::remove(dir_ + "/readonly.in4");
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"file", "taken.in4"}));
    EXPECT_EQ(testsupport::readFile(dir_ + "/file"), "x");
    EXPECT_EQ(namesIn(dir_ + "/taken.in4"), std::set<std::string>{"inside"});
}
