// Help inside the programs: where the user's guide is found, what happens
// when the desktop cannot open it, the keys read from the windows and the
// About box's text.
#include "platform/ProjectInfo.h"
#include "platform/ui/Help.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace help = platform::help;

namespace {

// Code 0 from the fake xdg-open must stay silent, while 3 and 4 must each give exactly one message
// that names the path and starts with the caller's word for the thing to open.
TEST(Help, TheDesktopsFailureToOpenIsToldWithThePath) {
    struct Case {
        int code;
        bool fails;
    };
    for (Case c : {Case{0, false}, Case{3, true}, Case{4, true}}) {
        testsupport::FakeXdgOpen xdg(c.code);
        QStringList failures;
        help::openWithDesktop("/data/routes", "フォルダー", [&](const QString& m) { failures << m; });
        ASSERT_TRUE(xdg.waitUntilRun());
        EXPECT_EQ(xdg.opened(), "/data/routes\n");
        // Checked right after waitUntilRun, so the callback has to have run by the time that
        // returns. ASSERT ends the test before failures[0] could index an empty list.
        ASSERT_EQ(failures.size(), c.fails ? 1 : 0) << c.code;
        if (c.fails) {
            EXPECT_TRUE(failures[0].contains("/data/routes")) << failures[0].toStdString();
            EXPECT_TRUE(failures[0].startsWith(QString::fromUtf8("フォルダーを開けませんでした")));
        }
    }
}

TEST(Help, NoXdgOpenAtAllIsToldToo) {
    const std::string empty = testsupport::makeTempDir();
    // PATH holds only a directory just made and left empty, so no xdg-open can be found to start.
    testsupport::ScopedEnv path("PATH", empty);
    QStringList failures;
    help::openWithDesktop("/data/routes", "フォルダー", [&](const QString& m) { failures << m; });
    // With no fake program to wait for, events are processed until the message arrives or the wait
    // times out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }));
    EXPECT_TRUE(failures[0].contains("xdg-open"));
}

TEST(Help, TheGuideIsTheInstalledCopyOrTheBuildTreesInTheLocalesLanguage) {
    const std::string root = testsupport::makeTempDir();
    // The installed tree gets only the English page, the build tree both languages, so a wrong
    // choice of tree or language shows as a different path.
    for (const char* page : {"/usr/share/doc/zuv4/docs/user-guide.en.html", "/build/doc/user-guide.en.html",
                             "/build/doc/user-guide.ja.html"}) {
        std::filesystem::create_directories(std::filesystem::path(root + page).parent_path());
        testsupport::writeFile(root + page, "<html></html>");
    }
    // The default locale belongs to the whole process, so it is set back at the end for the tests
    // that follow.
    QLocale::setDefault(QLocale(QLocale::English));
    {
        testsupport::ScopedExecutablePath exe(root + "/usr/bin/Zuv4");
        EXPECT_EQ(help::userGuidePath().toStdString(), root + "/usr/share/doc/zuv4/docs/user-guide.en.html");
    }
    {
        testsupport::ScopedExecutablePath exe(root + "/build/bin/Zuv4");
        EXPECT_EQ(help::userGuidePath().toStdString(), root + "/build/doc/user-guide.en.html");
        // Only the locale changes here, not the executable: the same bin directory must now lead
        // to the Japanese page, so a path kept from the call before would fail.
        QLocale::setDefault(QLocale(QLocale::Japanese));
        EXPECT_EQ(help::userGuidePath().toStdString(), root + "/build/doc/user-guide.ja.html");
    }
    {
        // Neither layout fits this directory, so the path is empty and openUserGuide reports once,
        // before it returns, naming the installed location.
        testsupport::ScopedExecutablePath exe(root + "/elsewhere/Zuv4");
        EXPECT_TRUE(help::userGuidePath().isEmpty());
        QStringList failures;
        help::openUserGuide([&](const QString& m) { failures << m; });
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures[0].contains("/usr/share/doc/zuv4"));
    }
    QLocale::setDefault(QLocale::system());
}

TEST(Help, KeysComeFromTheShortcutsAndMenusOfTheWindows) {
    QWidget window;
    auto* step = new QShortcut(QKeySequence(Qt::Key_Right), &window);
    step->setWhatsThis("データ送り");
    auto* step2 = new QShortcut(QKeySequence(Qt::Key_PageDown), &window);
    step2->setWhatsThis("データ送り");
    // The menu is a child of window but lives on the stack. Declared after window, it is destroyed
    // first and leaves its parent, which would otherwise delete it.
    QMenu menu(&window);
    QAction* save = menu.addAction("保存(&S)...\tCtrl+S");
    save->setShortcut(QKeySequence("Ctrl+S"));
    menu.addAction("ショートカットなし");
    QWidget other;
    auto* guide = new QShortcut(QKeySequence(Qt::Key_F1), &other);
    guide->setWhatsThis("ユーザーズガイド");

    // The menu's row comes before the shortcuts of its window, its name cut down to 保存. Two
    // shortcuts with one description share a row, and the action without a shortcut gives none,
    // which leaves three.
    const auto rows = help::keysOf({&window, &other});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].what, "保存");
    EXPECT_EQ(rows[0].keys, "Ctrl+S");
    EXPECT_EQ(rows[1].what, "データ送り");
    EXPECT_EQ(rows[1].keys, QKeySequence(Qt::Key_Right).toString(QKeySequence::NativeText) + " / " +
                                QKeySequence(Qt::Key_PageDown).toString(QKeySequence::NativeText));
    EXPECT_EQ(rows[2].what, "ユーザーズガイド");
}

TEST(Help, TheAboutBoxNamesVersionLicenceYearsAndGuide) {
    const std::string root = testsupport::makeTempDir();
    std::filesystem::create_directories(root + "/doc");
    // An empty page will do, since the About text only links to its path: root/doc, next to
    // root/bin.
    testsupport::writeFile(root + "/doc/user-guide.en.html", "");
    QLocale::setDefault(QLocale(QLocale::English));
    testsupport::ScopedExecutablePath exe(root + "/bin/Zuv4");
    const QString text = help::aboutText("Zuv4 路線エディター");
    QLocale::setDefault(QLocale::system());
    for (const QString& part :
         {QString("Zuv4 路線エディター"), QString(platform::project::kVersion), QString("GPL-3.0-or-later"),
          QString("%1–%2").arg(platform::project::kFirstYear).arg(platform::project::kBuildYear),
          QString("href=\"file://%1/doc/user-guide.en.html\"").arg(QString::fromStdString(root)),
          QString(platform::project::kHomepage)}) {
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << " not in " << text.toStdString();
    }
}

}  // namespace
