/*
 * Checks small platform helpers one by one: message boxes, paths, clock texts and object handles.
 * Guards from the test support stand in for the user's answer, the executable path and the time.
 * Each works only while its object lives, so its scope decides which lines it affects. Handles are
 * tried on a plain QObject, which needs no window.
 */
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Handles.h"
#include "platform/MessageBox.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace platform;

TEST(MessageBoxService, RecorderSeesTextTitleAndAnswers) {
    testsupport::MessageRecorder rec(MsgResult::No);
    EXPECT_EQ(showMessage("本当に？", MsgButtons::YesNo, MsgIcon::Question, "確認"), MsgResult::No);
    EXPECT_EQ(showMessage("既定の題"), MsgResult::No);
    ASSERT_EQ(rec.messages().size(), 2u);
    EXPECT_EQ(rec.messages()[0].title, "確認");
    EXPECT_EQ(rec.messages()[0].icon, MsgIcon::Question);
    EXPECT_EQ(rec.messages()[1].title, "カルネードZuv4");
}

TEST(Paths, TrailingSlashAndExistence) {
    EXPECT_EQ(paths::withTrailingSlash(""), "");
    EXPECT_EQ(paths::withTrailingSlash("/data"), "/data/");
    EXPECT_EQ(paths::withTrailingSlash("/data/"), "/data/");
    std::string dir = testsupport::makeTempDir();
    testsupport::writeFile(dir + "/a.hy3", "x");
    EXPECT_TRUE(paths::fileExists(dir + "/a.hy3"));
    EXPECT_FALSE(paths::fileExists(dir + "/b.hy3"));
    EXPECT_FALSE(paths::fileExists(dir));  // a folder is no file
    EXPECT_FALSE(paths::fileExists(""));
    // Linux takes paths of at most 4096 bytes, so looking up this 5000-byte name fails, and that
    // too must come out as false.
    EXPECT_FALSE(paths::fileExists(std::string(5000, 'a')));
}

TEST(Paths, ExecutableNameWithoutExtension) {
    {
        testsupport::ScopedExecutablePath exe("/opt/bus/Zuv4.exe");
        EXPECT_EQ(paths::executableBaseName(), "Zuv4");
        EXPECT_EQ(paths::executableDir(), "/opt/bus");
    }
    // The guard has gone, so the real path counts again. The expected text is this test binary's
    // own name and has to follow any renaming of it.
    EXPECT_EQ(paths::executableBaseName(), "platform_ServicesTest");
}

TEST(Clock, Formats) {
    clock::DateTime t{2009, 1, 24, 7, 5, 9};
    EXPECT_EQ(clock::dateMmDdYyyy(t), "01-24-2009");
    EXPECT_EQ(clock::dateYyyySlash(t), "2009/01/24");
    EXPECT_EQ(clock::timeHhMmSs(t), "07:05:09");
    testsupport::ScopedClock fixed(t);
    EXPECT_EQ(clock::now().day, 24);
}

TEST(Handles, WindowHandlesAreStableAndDieWithTheWindow) {
    auto* w = new QObject;
    handles::Handle h = handles::forObject(w);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(handles::forObject(w), h);
    EXPECT_EQ(handles::as<QObject>(h), w);
    delete w;
    EXPECT_EQ(handles::object(h), nullptr);
}
