// The simulator's help: the version box and --version agree, and every key
// the windows answer says what it does in the list of keys.
#include "app/ui/Simulator.h"
#include "platform/CommandLine.h"
#include "platform/ProjectInfo.h"
#include "platform/ui/Help.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QShortcut>

#include <gtest/gtest.h>

namespace {

// Each test gets a freshly started simulator. The members declared before it are in place when
// SetUp builds it, and since members are destroyed in reverse order, the simulator goes first,
// while the program home, clock and message recorder still exist.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<app::Simulator>();
        sim->start();
    }
    testsupport::ProgramHome home;
    // Holds the year at the build year, which is also the end of the range of years the version
    // test looks for.
    testsupport::ScopedClock clock{
        [] { return platform::clock::DateTime{platform::project::kBuildYear, 3, 4, 5, 6, 7}; }};
    testsupport::MessageRecorder messages;
    std::unique_ptr<app::Simulator> sim;
};

TEST_F(HelpTest, TheVersionBoxAndVersionOptionSayTheSame) {
    const std::string box = sim->versionText();
    const std::string option = platform::commandline::versionText("Zuv4");
    const std::string years = "2009-" + std::to_string(platform::project::kBuildYear);
    const std::string version = platform::project::kVersion;
    EXPECT_NE(box.find("バージョン：" + version + "  ServiceRelease 1\r\n"), std::string::npos) << box;
    // rfind with position 0 matches only at the very start, so the option's text has to open with
    // this line.
    EXPECT_EQ(option.rfind("Zuv4 " + version + "\n", 0), 0u);
    for (const std::string& both : {years, std::string("GPL-3.0-or-later")}) {
        EXPECT_NE(box.find(both), std::string::npos) << both << " not in the box: " << box;
        EXPECT_NE(option.find(both), std::string::npos) << both << " not in --version: " << option;
    }
    // Five lines, each ending in CR LF, the third empty.
    EXPECT_EQ(box.rfind("機種：Zuv4\r\n", 0), 0u);
    EXPECT_NE(box.find("\r\n\r\n配布："), std::string::npos);
    EXPECT_EQ(box.substr(box.size() - 2), "\r\n");
}

TEST_F(HelpTest, EveryKeyOfTheWindowsSaysWhatItDoes) {
    for (QWidget* w : {static_cast<QWidget*>(&sim->console()), static_cast<QWidget*>(&sim->display())}) {
        // findChildren searches the whole tree below the window, so shortcuts owned by nested
        // widgets are checked too.
        for (QShortcut* s : w->findChildren<QShortcut*>()) {
            EXPECT_FALSE(s->whatsThis().isEmpty()) << s->key().toString().toStdString() << " says nothing";
        }
    }
    const auto rows = platform::help::keysOf({&sim->console(), &sim->display()});
    auto what = [&rows](const QString& keys) {
        for (const auto& r : rows) {
            // One row may list several keys joined by " / ". Comparing whole parts keeps "F1" from
            // matching a row for "F10".
            if (r.keys.split(" / ").contains(keys)) return r.what;
        }
        // A key without a row gives an empty text, which fails the comparisons below.
        return QString();
    };
    EXPECT_EQ(what("F1"), "ユーザーズガイド");
    EXPECT_EQ(what("Return"), "リセット");
    EXPECT_EQ(what("PgDown"), "データ送り");
}

}  // namespace
