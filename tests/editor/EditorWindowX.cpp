// The editor's window driven with real X input under a window manager:
// typing into the fare grid as into a spreadsheet, pasting tab-separated
// text, refused characters, undo, the question on closing, saving, and a
// file changed on disk. Runs under tests/desktop/with-wm.sh.
#include "editor/ui/EditorWindow.h"

#include "editor/model/RecentFiles.h"
#include "editor/model/RouteFiles.h"
#include "platform/NameReadings.h"
#include "simlink/SimulatorLink.h"
#include "tests/editor/XInput.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QBrush>
#include <QClipboard>
#include <QStatusBar>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;
using editor::ui::EditorWindow;
using namespace xinput;

namespace {

class EditorWindowX : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"12.hy3", "12tp.csv"})
            fs::copy_file(testsupport::sourceDir() + "/samples/routes/" + f, dir + "/" + f);
        w = std::make_unique<EditorWindow>();
        w->move(10, 10);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(w->openPath(QString::fromStdString(dir + "/12.hy3")));
        ASSERT_TRUE(activate(w.get()));
    }
    void TearDown() override {
        if (w) {
            w->document().markSaved();
            w->close();
        }
        w.reset();
        fs::remove_all(dir);
    }
    // A real click on a cell of a table.
    void clickCell(editor::ui::SheetView* view, int row, int column, bool twice = false) {
        QModelIndex i = view->model()->index(row, column);
        view->scrollTo(i);
        settle(50);
        click(view->viewport(), view->visualRect(i).center(), 1, twice);
    }
    // 165 typed on the cell under the cursor (the first fare), and saved.
    void typeFareAndSave() {
        ASSERT_TRUE(activate(w.get()));
        type("165");
        key("Return");
        key("ctrl+s");
        ASSERT_TRUE(waitFor([&] { return !w->document().modified(); }));
    }
    int fare(int row, int cell) const {
        return w->document().route().stops[static_cast<size_t>(row)].Cells[static_cast<size_t>(cell)];
    }
    // Answers the next modal box by a real click on the button `pick` chooses.
    void answerNextBox(std::function<QAbstractButton*(QMessageBox*)> pick) {
        QTimer::singleShot(300, [pick] {
            QMessageBox* box = nullptr;
            waitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr; });
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            click(pick(box));
        });
    }
    // ファイル > 最近使ったファイル opened from the keyboard.
    void openRecentMenu() {
        ASSERT_TRUE(activate(w.get()));
        key("alt+f");
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        key("j");
        ASSERT_TRUE(waitFor([&] { return w->recentMenu()->isVisible(); }));
        settle(100);
    }
    // A screenshot of the whole screen when ZUV_SCREENSHOT_DIR names a folder.
    void screenshot(const char* name) {
        const char* out = std::getenv("ZUV_SCREENSHOT_DIR");
        if (!out) return;
        settle(300);
        QProcess::execute("import", {"-window", "root", QString("%1/%2.png").arg(out, name)});
    }

    std::string dir = testsupport::makeTempDir();
    // Zuv4.conf (the recent files) goes beside the program: a folder of its own.
    std::string home = testsupport::makeTempDir();
    testsupport::ScopedExecutablePath exe{home + "/Zuv4Editor"};
    std::unique_ptr<EditorWindow> w;
};

TEST_F(EditorWindowX, TypingIntoTheGridMovesDownAndUndoes) {
    // Opening puts the cursor on the first fare, ready to type.
    EXPECT_TRUE(w->fareView()->hasFocus());
    EXPECT_EQ(w->fareView()->currentIndex(), w->fareView()->model()->index(1, 0));
    type("175");
    key("Return");
    EXPECT_EQ(fare(1, 1), 175);
    EXPECT_EQ(w->fareView()->currentIndex().row(), 2) << "Enter goes on to the stop below";
    type("185");
    key("Tab");
    EXPECT_EQ(fare(2, 1), 185);
    EXPECT_EQ(w->fareView()->currentIndex(), w->fareView()->model()->index(2, 1)) << "Tab goes right";
    EXPECT_TRUE(w->isWindowModified());

    clickCell(w->fareView(), 10, 4);
    type("40000");
    key("Return");
    EXPECT_EQ(fare(10, 5), 210) << "a value beyond 16 bits is refused";
    EXPECT_NE(w->lastMessage().indexOf("16"), -1) << w->lastMessage().toStdString();
    type("abc");
    key("Return");
    EXPECT_NE(w->lastMessage().indexOf("abc"), -1);

    key("ctrl+z");
    EXPECT_EQ(fare(2, 1), 170);
    key("ctrl+z");
    EXPECT_EQ(fare(1, 1), 170);
    EXPECT_FALSE(w->isWindowModified());
    key("ctrl+y");
    EXPECT_EQ(fare(1, 1), 175);

    // Delete clears the selection (to 0), as one step.
    clickCell(w->fareView(), 22, 0);
    xdo({"keydown", "shift"});
    clickCell(w->fareView(), 22, 2);
    xdo({"keyup", "shift"});
    key("Delete");
    EXPECT_EQ(fare(22, 1), 0);
    EXPECT_EQ(fare(22, 3), 0);
    EXPECT_EQ(fare(22, 4), 410);
    key("ctrl+z");
    EXPECT_EQ(fare(22, 1), 440);
}

// Tab moves within a table; Ctrl+Tab leaves it, so that every part of the
// window is reached from the keyboard alone: the fare grid, the route's
// number, the stops, the announcements' tab.
TEST_F(EditorWindowX, CtrlTabLeavesATableAndTabReachesTheNext) {
    const QModelIndex at = w->fareView()->currentIndex();
    key("ctrl+Tab");
    EXPECT_FALSE(w->fareView()->hasFocus());
    EXPECT_EQ(w->fareView()->currentIndex(), at) << "the grid's cursor stays";
    key("shift+Tab");
    EXPECT_TRUE(w->fareView()->hasFocus()) << "and comes back";
    key("ctrl+shift+Tab");
    EXPECT_FALSE(w->fareView()->hasFocus()) << "backwards too";
    key("Tab");
    EXPECT_TRUE(w->fareView()->hasFocus());
    EXPECT_EQ(w->fareView()->currentIndex(), at);

    key("ctrl+Tab");
    for (int i = 0; i < 5 && !w->stopsView()->hasFocus(); ++i) key("Tab");
    ASSERT_TRUE(w->stopsView()->hasFocus()) << "Tab goes on from the tool bar to the stops";
    type("X");
    key("Return");
    EXPECT_EQ(w->document().route().stops[0].StopName, "X");

    key("ctrl+Tab");
    EXPECT_FALSE(w->stopsView()->hasFocus());
    key("Right");
    EXPECT_EQ(w->tabs()->currentIndex(), 1) << "the tab bar, then 放送";
}

// Ctrl+F asks for a text and goes to the first stop or announcement that
// holds it after the cursor, F3 to the next; Esc asks nothing more.
TEST_F(EditorWindowX, FindGoesToStopsAndAnnouncementsFromTheKeyboard) {
    ASSERT_EQ(w->document().setStopName(5, "Otemon"), "");
    ASSERT_EQ(w->document().setAnnouncement(9, {"Otemon", 1, 1}), "");
    auto typeIntoDialog = [](const QString& keys) {
        QTimer::singleShot(300, [keys] {
            ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() != nullptr; }));
            if (keys != "Escape") type(keys);
            key(keys == "Escape" ? keys : "Return");
        });
    };
    typeIntoDialog("temo");
    key("ctrl+f");
    ASSERT_TRUE(waitFor([&] { return w->stopsView()->hasFocus(); }));
    EXPECT_EQ(w->stopsView()->currentIndex(), w->stopsView()->model()->index(5, 0));
    key("F3");
    EXPECT_EQ(w->tabs()->currentIndex(), 1);
    EXPECT_TRUE(w->announcementsView()->hasFocus());
    EXPECT_EQ(w->announcementsView()->currentIndex().row(), 9);
    key("F3");
    EXPECT_EQ(w->stopsView()->currentIndex().row(), 5) << "on from the start";

    typeIntoDialog("Escape");
    key("ctrl+f");
    settle(600);
    EXPECT_EQ(w->stopsView()->currentIndex().row(), 5);
    typeIntoDialog("nowhere");
    key("ctrl+f");
    ASSERT_TRUE(waitFor([&] { return w->lastMessage().contains(QStringLiteral("見つかりません")); }));
    EXPECT_EQ(w->stopsView()->currentIndex().row(), 5);
}

// Typed with a range selected: Enter commits the one cell, Ctrl+Enter the
// whole range, as one edit; Ctrl+X cuts a range.
TEST_F(EditorWindowX, CtrlEnterFillsTheSelection) {
    editor::ui::SheetView* grid = w->fareView();
    clickCell(grid, 10, 2);
    const QModelIndex corner = grid->model()->index(13, 4);
    xdo({"keydown", "shift"});
    click(grid->viewport(), grid->visualRect(corner).center());
    xdo({"keyup", "shift"});
    settle(200);
    const editor::ui::CellRect rect = grid->selectedRect();
    ASSERT_EQ(rect.top, 10);
    ASSERT_EQ(rect.bottom, 13);
    ASSERT_EQ(rect.right, 4);
    const editor::Route before = w->document().route();
    type("250");
    key("ctrl+Return");
    for (int row = 10; row <= 13; ++row)
        for (int cell = 3; cell <= 5; ++cell) EXPECT_EQ(fare(row, cell), 250) << row << "/" << cell;
    EXPECT_EQ(fare(14, 3), before.stops[14].Cells[3]) << "below the range: untouched";
    key("ctrl+z");
    EXPECT_EQ(w->document().route(), before) << "one edit";

    clickCell(grid, 10, 2);
    xdo({"keydown", "shift"});
    click(grid->viewport(), grid->visualRect(grid->model()->index(11, 2)).center());
    xdo({"keyup", "shift"});
    key("ctrl+x");
    EXPECT_EQ(fare(10, 3), 0);
    EXPECT_EQ(fare(11, 3), 0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              std::to_string(before.stops[10].Cells[3]) + "\n" + std::to_string(before.stops[11].Cells[3]) + "\n");
}

// The board as it will show the stop being edited: the cells from the
// section on, three digits each, the stop's name.
TEST_F(EditorWindowX, TheBoardPreviewShowsTheStopBeingEdited) {
    clickCell(w->fareView(), 10, 2);  // stop 11, ticket 3
    type("1200");
    key("Return");
    key("Up");
    const editor::ui::BoardPreview* board = w->boardPreview();
    EXPECT_EQ(board->stopName().toStdString(), w->document().route().stops[10].StopName);
    EXPECT_EQ(board->cellText(3), "200") << "three digits";
    EXPECT_EQ(board->cellText(4), QString::number(fare(10, 4)));
    EXPECT_EQ(board->cellText(2), "") << "below the section try it starts at";
    EXPECT_EQ(w->sectionBox()->value(), 3);
    EXPECT_EQ(board->cellText(11), "") << "ticket 11 is issued here: 0, blank";
    EXPECT_NE(w->lastMessage().indexOf(QStringLiteral("「200」")), -1) << w->lastMessage().toStdString();
    // Marked in the grid and counted among the cells to check.
    EXPECT_EQ(w->fareView()->model()->index(10, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor::fromRgb(editor::ui::colours::kSuspicious));
    const auto problems = editor::validate(w->document().route());
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [](const editor::Problem& p) { return p.row == 11 && p.cell == 3; }));
    bool counted = false;
    for (QLabel* l : w->statusBar()->findChildren<QLabel*>())
        counted = counted || l->text().endsWith(QStringLiteral("要確認 %1").arg(problems.size()));
    EXPECT_TRUE(counted);
    screenshot("editor-board-preview");
}

TEST_F(EditorWindowX, PastesAndCopiesTabSeparatedText) {
    QApplication::clipboard()->setText("300\t310\r\n320\t330\r\n");
    clickCell(w->fareView(), 20, 3);
    key("ctrl+v");
    EXPECT_EQ(fare(20, 4), 300);
    EXPECT_EQ(fare(20, 5), 310);
    EXPECT_EQ(fare(21, 4), 320);
    EXPECT_EQ(fare(21, 5), 330);
    // The pasted fares fall below those of the stop before: the grid says so.
    EXPECT_EQ(editor::cellIssue(w->document().route(), 20, 4), editor::CellIssue::Falls);
    const QModelIndex suspicious = w->fareView()->model()->index(20, 3);
    EXPECT_EQ(suspicious.data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor::fromRgb(editor::ui::colours::kSuspicious));
    EXPECT_EQ(w->fareView()->model()->index(0, 3).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor::fromRgb(editor::ui::colours::kNotIssued));

    QApplication::clipboard()->setText("1\tx\n");
    clickCell(w->fareView(), 5, 0);
    key("ctrl+v");
    EXPECT_EQ(fare(5, 1), 180) << "a paste with a bad field changes nothing";
    EXPECT_NE(w->lastMessage().indexOf("x"), -1);

    clickCell(w->fareView(), 3, 0);
    xdo({"keydown", "shift"});
    clickCell(w->fareView(), 4, 1);
    xdo({"keyup", "shift"});
    key("ctrl+c");
    EXPECT_EQ(QApplication::clipboard()->text(), "170\t170\n170\t170\n");

    // Stops too: a name and a reading from a spreadsheet.
    QApplication::clipboard()->setText("新町\tしんまち\n");
    clickCell(w->stopsView(), 1, 0);
    key("ctrl+v");
    EXPECT_EQ(w->document().route().stops[1].StopName, "新町");
    EXPECT_EQ(w->document().route().stops[1].Reading, "しんまち");
}

TEST_F(EditorWindowX, NamesRefuseCharactersOutsideCodePage932WhereTyped) {
    clickCell(w->stopsView(), 2, 0, true);  // a double click opens the editor
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr);
    key("End");
    type("X");
    // A keyboard with ä on a key of its own, as a German one has.
    QProcess::execute("setxkbmap", {"-layout", "de"});
    settle(500);
    key("adiaeresis");
    QProcess::execute("setxkbmap", {"-layout", "us"});
    settle(300);
    EXPECT_EQ(line->text(), "本町三丁目X") << "ä is not taken";
    EXPECT_NE(w->lastMessage().indexOf("ä"), -1) << w->lastMessage().toStdString();
    key("Return");
    EXPECT_EQ(w->document().route().stops[2].StopName, "本町三丁目X");
}

TEST_F(EditorWindowX, ClosingAsksAboutUnsavedChangesAndSaves) {
    type("165");  // below the 170 of the stop after: nothing to confirm
    key("Return");
    answerNextBox([](QMessageBox* b) { return b->button(QMessageBox::Cancel); });
    key("ctrl+q");
    EXPECT_TRUE(w->isVisible()) << "cancel keeps the window";

    answerNextBox([](QMessageBox* b) { return b->button(QMessageBox::Save); });
    key("ctrl+q");
    EXPECT_FALSE(w->isVisible());
    editor::Opened saved = editor::openFareFile(dir + "/12.hy3");
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.route.stops[1].Cells[1], 165);
    EXPECT_EQ(testsupport::readFile(dir + "/12tp.csv"),
              testsupport::readFile(testsupport::sourceDir() + "/samples/routes/12tp.csv"));
}

TEST_F(EditorWindowX, SavesTheBroadcastFileToTheFolderItCameFrom) {
    // The fare file in a folder of its own, the broadcast file in the test's.
    fs::create_directory(dir + "/fare");
    fs::rename(dir + "/12.hy3", dir + "/fare/12.hy3");
    ASSERT_TRUE(w->openPath(QString::fromStdString(dir + "/fare/12.hy3"), QString::fromStdString(dir)));
    EXPECT_EQ(w->document().route().announcements.size(), 23u);
    typeFareAndSave();
    EXPECT_EQ(editor::openFareFile(dir + "/fare/12.hy3").route.stops[1].Cells[1], 165);
    EXPECT_EQ(testsupport::readFile(dir + "/12tp.csv"),
              testsupport::readFile(testsupport::sourceDir() + "/samples/routes/12tp.csv"));
    EXPECT_FALSE(fs::exists(dir + "/fare/12tp.csv"));
}

// A fare CSV holds no announcements: saving it as route 12 into a folder
// with a 12tp.csv of its own asks before that file is replaced.
// A reading typed is there after saving and reopening, the first stop's
// too; a route without announcements asks before its broadcast file is
// touched.
TEST_F(EditorWindowX, ReadingsTypedComeBackAndNoBroadcastFileIsEmptiedUnasked) {
    const std::string broadcast = testsupport::readFile(dir + "/12tp.csv");
    // Pasted, as from a spreadsheet, onto the first stop's reading.
    clickCell(w->stopsView(), 0, 1);
    QApplication::clipboard()->setText(QStringLiteral("ちゅうおうえきまえ\n"));
    key("ctrl+v");
    ASSERT_TRUE(waitFor([&] { return !w->document().route().stops[0].Reading.empty(); }));
    ASSERT_EQ(w->document().deleteAnnouncements(0, static_cast<int>(w->document().route().announcements.size()) - 1),
              "");

    QStringList buttons;
    answerNextBox([&](QMessageBox* b) {
        QAbstractButton* keep = nullptr;
        for (QAbstractButton* button : b->buttons()) {
            buttons << button->text();
            if (button->text() == QStringLiteral("今のまま残す")) keep = button;
        }
        return keep;
    });
    key("ctrl+s");
    ASSERT_TRUE(waitFor([&] { return !w->document().modified(); })) << buttons.join(",").toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("停留所から作成する")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("空にする")));
    EXPECT_EQ(testsupport::readFile(dir + "/12tp.csv"), broadcast) << "left as it was";

    ASSERT_TRUE(w->openPath(QString::fromStdString(dir + "/12.hy3")));
    EXPECT_EQ(w->document().route().stops[0].Reading, "ちゅうおうえきまえ");
    EXPECT_EQ(w->stopsView()->model()->index(0, 1).data().toString(), QStringLiteral("ちゅうおうえきまえ"));
}

TEST_F(EditorWindowX, SavingOverABroadcastFileNotReadFromAsksFirst) {
    const std::string samples = testsupport::sourceDir() + "/samples/routes/";
    fs::create_directory(dir + "/other");
    fs::copy_file(samples + "12.csv", dir + "/12.csv");
    fs::copy_file(samples + "1tp.csv", dir + "/other/12tp.csv");
    const std::string theirs = testsupport::readFile(dir + "/other/12tp.csv");
    const size_t theirEntries = editor::openBroadcastFile(dir + "/other/12tp.csv").route.announcements.size();
    ASSERT_TRUE(w->openPath(QString::fromStdString(dir + "/12.csv")));
    ASSERT_TRUE(w->document().route().announcements.empty());
    ASSERT_EQ(w->document().generateAnnouncements(), "");

    QString question;
    auto answer = [&](QMessageBox::StandardButton which) {
        answerNextBox([&, which](QMessageBox* b) {
            question = b->text();
            screenshot("editor-replace-broadcast");
            return b->button(which);
        });
    };
    // Save (as): the file name typed into the file dialog, then the question.
    QTimer::singleShot(500, [&] {
        waitFor([] { return QApplication::activeModalWidget() != nullptr; });
        key("ctrl+a");
        type(QString::fromStdString(dir + "/other/12.hy3"));
        key("Return");
        answer(QMessageBox::No);
    });
    key("ctrl+s");
    ASSERT_TRUE(waitFor([&] { return !question.isEmpty(); }));
    EXPECT_NE(question.indexOf(QString::fromStdString(dir + "/other/12tp.csv")), -1) << question.toStdString();
    EXPECT_NE(question.indexOf(QStringLiteral("すでに放送が %1 件").arg(theirEntries)), -1) << question.toStdString();
    settle(300);
    EXPECT_EQ(testsupport::readFile(dir + "/other/12tp.csv"), theirs) << "No keeps it byte for byte";
    EXPECT_FALSE(fs::exists(dir + "/other/12.hy3")) << "and writes no fare file either";
    EXPECT_EQ(w->lastMessage(), QStringLiteral("保存しませんでした"));

    // Asked again on the next save; replaced on yes.
    question.clear();
    answer(QMessageBox::Yes);
    key("ctrl+s");
    ASSERT_TRUE(waitFor([&] { return fs::exists(dir + "/other/12.hy3"); }));
    EXPECT_FALSE(question.isEmpty());
    EXPECT_EQ(editor::openBroadcastFile(dir + "/other/12tp.csv").route.announcements,
              w->document().route().announcements);

    // Written there, it holds ours: saving again asks nothing.
    testsupport::WhenModalShows noQuestion([](QDialog* d) {
        ADD_FAILURE() << "asked again";
        d->done(QDialog::Rejected);
    });
    ASSERT_EQ(w->document().setCell(1, 1, "165"), "");
    key("ctrl+s");
    ASSERT_TRUE(waitFor([&] { return !w->document().modified(); }, 2000)) << "saved without a question";
}

TEST_F(EditorWindowX, NoticesAFileChangedOnDisk) {
    EXPECT_FALSE(w->changedOnDiskBar()->isVisible());
    key("ctrl+s");  // our own save is no change from elsewhere
    settle(500);
    EXPECT_FALSE(w->changedOnDiskBar()->isVisible());

    editor::Opened other = editor::openFareFile(dir + "/12.hy3");
    other.route.stops[1].Cells[1] = 999;
    ASSERT_EQ(editor::saveRoute(other.route, dir + "/12.hy3", dir + "/12tp.csv"), "");
    ASSERT_TRUE(waitFor([&] { return w->changedOnDiskBar()->isVisible(); }));
    QPushButton* reload = nullptr;
    for (QPushButton* b : w->changedOnDiskBar()->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("読み込み直す")) reload = b;
    ASSERT_NE(reload, nullptr);
    click(reload);
    EXPECT_EQ(fare(1, 1), 999);
    EXPECT_FALSE(w->changedOnDiskBar()->isVisible());
}

// Try it into the route's own folder is the editor's own write, no change
// from elsewhere; a change from elsewhere that the user kept editing past
// is asked about again when saving over it.
TEST_F(EditorWindowX, OnlyChangesFromElsewhereAreNoticedAndAskedAbout) {
    const std::string run = dir + "/run";
    fs::create_directory(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", run);
    QThread thread;
    QObject anchor;
    anchor.moveToThread(&thread);
    thread.start();
    simlink::Server* server = nullptr;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            simlink::Server::Handlers h;
            h.folders = [this] { return simlink::Folders{dir + "/", dir + "/"}; };
            h.reset = [](const std::string&, int, int) {};
            server = new simlink::Server(h);
            std::string error;
            EXPECT_TRUE(server->listen(error)) << error;
        },
        Qt::BlockingQueuedConnection);

    type("165");
    key("Return");
    key("F5");
    ASSERT_TRUE(waitFor([&] { return w->lastMessage().contains(QStringLiteral("送りました")); }))
        << w->lastMessage().toStdString();
    EXPECT_EQ(editor::openFareFile(dir + "/12.hy3").route.stops[1].Cells[1], 165) << "written into the route's folder";
    settle(800);
    EXPECT_FALSE(w->changedOnDiskBar()->isVisible()) << "our own write";
    QMetaObject::invokeMethod(
        &anchor, [&] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    editor::Opened other = editor::openFareFile(dir + "/12.hy3");
    other.route.stops[1].Cells[1] = 999;
    ASSERT_EQ(editor::saveRoute(other.route, dir + "/12.hy3", dir + "/12tp.csv"), "");
    const std::string theirs = testsupport::readFile(dir + "/12.hy3");
    ASSERT_TRUE(waitFor([&] { return w->changedOnDiskBar()->isVisible(); }));
    for (QPushButton* b : w->changedOnDiskBar()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("このまま編集を続ける")) click(b);
    ASSERT_TRUE(waitFor([&] { return !w->changedOnDiskBar()->isVisible(); }));

    QString question;
    answerNextBox([&](QMessageBox* b) {
        question = b->text();
        return b->button(QMessageBox::No);
    });
    key("ctrl+s");
    ASSERT_TRUE(waitFor([&] { return !question.isEmpty(); }));
    EXPECT_NE(question.indexOf(QStringLiteral("12.hy3")), -1) << question.toStdString();
    settle(300);
    EXPECT_EQ(testsupport::readFile(dir + "/12.hy3"), theirs) << "not overwritten";
    EXPECT_TRUE(w->document().modified());
}

// A route opened by a relative name (Zuv4Editor 12.hy3 in its folder) is
// the same files that save writes: a change made elsewhere, or a file
// removed, is noticed and asked about before it is overwritten.
TEST_F(EditorWindowX, FilesOpenedByARelativeNameAreAskedAboutToo) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const bool opened = w->openPath(QStringLiteral("12.hy3"));
    fs::current_path(before);
    ASSERT_TRUE(opened);
    type("165");
    key("Return");

    testsupport::writeFile(dir + "/12tp.csv", "\"theirs\",0,0\r\n");
    fs::remove(dir + "/12.hy3");
    ASSERT_TRUE(waitFor([&] { return w->changedOnDiskBar()->isVisible(); }));
    const QString bar = w->changedOnDiskBar()->findChild<QLabel*>()->text();
    EXPECT_NE(bar.indexOf(QStringLiteral("12tp.csv がほかのプログラムで変更されました")), -1) << bar.toStdString();
    EXPECT_NE(bar.indexOf(QStringLiteral("12.hy3 がほかのプログラムで削除されました")), -1) << bar.toStdString();

    QString question;
    answerNextBox([&](QMessageBox* b) {
        question = b->text();
        return b->button(QMessageBox::No);
    });
    key("ctrl+s");
    ASSERT_TRUE(waitFor([&] { return !question.isEmpty(); })) << "saved without asking";
    EXPECT_NE(question.indexOf(QStringLiteral("12.hy3、12tp.csv")), -1) << question.toStdString();
    settle(300);
    EXPECT_EQ(testsupport::readFile(dir + "/12tp.csv"), "\"theirs\",0,0\r\n");
    EXPECT_FALSE(fs::exists(dir + "/12.hy3"));
    EXPECT_TRUE(w->document().modified());
}

TEST_F(EditorWindowX, OpensARouteByNumberFromAFolder) {
    for (const char* f : {"1.hy3", "1tp.csv"})
        fs::copy_file(testsupport::sourceDir() + "/samples/routes/" + f, dir + "/" + f);
    // The dialog starts in the folder of the route open now; only the number is typed.
    QTimer::singleShot(500, [] {
        waitFor([] { return QApplication::activeModalWidget() != nullptr; });
        key("ctrl+a");
        type("00001");
        key("Return");
    });
    key("ctrl+r");
    ASSERT_TRUE(waitFor([&] { return w->routeNumberEdit()->text() == "00001"; }));
    EXPECT_EQ(w->document().route().stops.size(), 6u);
    EXPECT_EQ(w->document().route().announcements.size(), 6u);
    EXPECT_NE(w->windowTitle().indexOf("1.hy3"), -1) << w->windowTitle().toStdString();
}

TEST_F(EditorWindowX, AFolderTypedWithTildeIsInTheHomeFolder) {
    testsupport::ScopedEnv home("HOME", dir);
    // A refusal would show its message box.
    testsupport::WhenModalShows noRefusal([](QDialog* d) {
        ADD_FAILURE() << "refused";
        d->done(QDialog::Rejected);
    });
    ASSERT_TRUE(w->openRoute("~/", "12"));
    typeFareAndSave();
    EXPECT_EQ(editor::openFareFile(dir + "/12.hy3").route.stops[1].Cells[1], 165);
}

TEST_F(EditorWindowX, AnnouncementsAreMadeFromTheStopsAndSpoken) {
    w->tabs()->setCurrentIndex(1);
    settle();
    auto* generate = w->findChild<QPushButton*>("generate");
    auto* speak = w->findChild<QPushButton*>("speak");
    ASSERT_TRUE(generate && speak);
    clickCell(w->stopsView(), 8, 1, true);
    type("shinonome");
    key("Escape");  // nothing stored
    EXPECT_EQ(w->document().route().stops[8].Reading, "");
    click(generate);
    ASSERT_EQ(w->document().route().announcements.size(), 22u);
    EXPECT_EQ(w->document().route().announcements[6].Text, "次は、｜百々橋《どどばし》です。");
    EXPECT_EQ(w->document().route().announcements[21].Text, "次は、終点、北部営業所です。");
    clickCell(w->announcementsView(), 6, 0);
    click(speak);
    // Spoken through the program's voice, reading the name as written.
    EXPECT_TRUE(w->lastMessage().startsWith(QString::fromUtf8("読み: "))) << w->lastMessage().toStdString();
    EXPECT_NE(w->lastMessage().indexOf(QString::fromUtf8("ドドバシ")), -1) << w->lastMessage().toStdString();
    key("ctrl+z");
    EXPECT_EQ(w->document().route().announcements.size(), 23u);
}

// A name may hold 65,535 bytes: the grid's row labels stay short, so the
// fares stay in sight and the route opens at once.
TEST_F(EditorWindowX, TheLongestNamesLeaveTheFaresInSight) {
    editor::Opened o = editor::openFareFile(dir + "/12.hy3");
    ASSERT_TRUE(o.ok());
    o.route.stops[3].StopName = std::string(65535, 'x');
    o.route.stops[4].StopName.clear();
    for (int k = 0; k < 65535 / 2; ++k) o.route.stops[4].StopName += "長";  // two bytes each in the file
    ASSERT_EQ(editor::saveRoute(o.route, dir + "/12.hy3", dir + "/12tp.csv"), "");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(w->openPath(QString::fromStdString(dir + "/12.hy3")));
    settle(100);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_LT(w->fareView()->verticalHeader()->width(), w->fareView()->width() / 2);
    for (int row : {3, 4})
        EXPECT_LT(w->fareView()->model()->headerData(row, Qt::Vertical).toString().size(), 40) << row;
    const QFontMetrics fm = w->stopsView()->fontMetrics();
    EXPECT_LE(w->stopsView()->columnWidth(0), fm.horizontalAdvance(QString(16, QChar(0x9577))) + 12)
        << "the name column grows to 16 characters at most";
}

// Every stop name of the sample route is seen whole in the stops table at
// the window's first size, 市立総合医療センター前 too, beside its fare row.
TEST_F(EditorWindowX, TheStopNamesAreSeenWhole) {
    editor::ui::SheetView* stops = w->stopsView();
    const QFontMetrics fm = stops->fontMetrics();
    // The item's text margins on both sides and the grid line.
    const int margins = 2 * (stops->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, stops) + 1) + 1;
    for (int row = 0; row < stops->model()->rowCount(); ++row) {
        const QString name = stops->model()->index(row, 0).data().toString();
        EXPECT_GE(stops->columnWidth(0), fm.horizontalAdvance(name) + margins) << name.toStdString();
    }
    EXPECT_LE(stops->horizontalHeader()->length(), stops->viewport()->width()) << "no column is pushed out of sight";
}

// Try it when the link's folder is open to others: no simulator can be
// reached, and the message names the folder and why instead of saying that
// none is running.
TEST_F(EditorWindowX, TryItNamesALinkFolderThatCannotBeUsed) {
    const std::string runtime = testsupport::makeTempDir();
    testsupport::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime);
    for (mode_t mode : {mode_t(0755), mode_t(0700)}) {
        fs::create_directories(runtime + "/zuv4");
        ::chmod((runtime + "/zuv4").c_str(), mode);
        QString text;
        testsupport::WhenModalShows box([&](QDialog* d) {
            if (auto* m = qobject_cast<QMessageBox*>(d)) text = m->text();
            d->done(QDialog::Accepted);
        });
        ASSERT_TRUE(activate(w.get()));
        key("F5");
        ASSERT_TRUE(waitFor([&] { return !text.isEmpty(); })) << mode;
        if (mode == 0755) {
            EXPECT_TRUE(text.contains(QString::fromStdString(runtime + "/zuv4"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("起動していません"))) << text.toStdString();
        } else {
            EXPECT_EQ(text, QStringLiteral("シミュレーターが起動していません。"));
        }
    }
    fs::remove_all(runtime);
}

TEST_F(EditorWindowX, LooksOfA23StopAndA150TicketRoute) {
    // Route 12: 23 stops, the board's 24 cells hold every ticket.
    EXPECT_EQ(w->fareView()->model()->rowCount(), 23);
    EXPECT_EQ(w->fareView()->model()->columnCount(), 23);
    screenshot("editor-23-stops");

    // 151 stops issuing tickets 1..150, fares 160 + 10 a zone.
    editor::Route big;
    for (int i = 0; i < 151; ++i) {
        editor::Stop s;
        s.StopName = "第" + std::to_string(i + 1) + "停留所";
        s.TicketNumber = static_cast<std::int16_t>(std::min(i + 1, 150));
        big.stops.push_back(s);
    }
    big.soundColumn = 0;
    ASSERT_EQ(editor::saveRoute(big, dir + "/150.hy3", dir + "/150tp.csv"), "");
    ASSERT_TRUE(w->openPath(QString::fromStdString(dir + "/150.hy3")));
    ASSERT_TRUE(activate(w.get()));
    key("ctrl+a");
    ASSERT_TRUE(w->tabs()->currentIndex() == 0);
    // 運賃 > 区間数ごとの運賃で埋める, through the keyboard; the dialog is answered once it is up.
    QTimer::singleShot(600, [] {
        waitFor([] { return QApplication::activeModalWidget() != nullptr; });
        key("ctrl+a");
        type("160 170 180 190 200 210 220 230 240 250");
        key("Return");
    });
    key("alt+a");
    key("z");
    EXPECT_EQ(w->fareView()->model()->columnCount(), 150);
    EXPECT_EQ(fare(150, 1), 250) << "longer trips pay the last fare";
    EXPECT_EQ(fare(150, 149), 170);
    EXPECT_EQ(fare(150, 150), 160) << "stop 151 is in the zone of ticket 150";
    EXPECT_EQ(fare(149, 149), 170);
    EXPECT_EQ(fare(149, 150), 0) << "ticket 150 is not issued before stop 150";
    EXPECT_TRUE(editor::validate(w->document().route()).empty());
    // Where the board's cells end (24 | 25) and the triangle's edge.
    w->fareView()->clearSelection();
    w->fareView()->setCurrentIndex(w->fareView()->model()->index(30, 29));
    w->fareView()->scrollTo(w->fareView()->model()->index(12, 14), QAbstractItemView::PositionAtTop);
    screenshot("editor-150-tickets");
}

TEST_F(EditorWindowX, AStopsReadingGoesIntoTheReadingDictionaryInOneAction) {
    const std::string home = testsupport::makeTempDir();  // the dictionary goes beside the program
    testsupport::ScopedExecutablePath exe(home + "/Zuv4Editor");
    platform::reading::setNameReadings(nullptr);
    const std::string name = w->document().route().stops[0].StopName;
    ASSERT_EQ(w->document().setReading(0, "てすとのよみ"), "");
    clickCell(w->stopsView(), 0, 0);
    key("ctrl+shift+y");
    EXPECT_NE(w->lastMessage().indexOf(QStringLiteral("登録しました")), -1) << w->lastMessage().toStdString();
    EXPECT_NE(testsupport::readFile(home + "/Zuv4.yomi.csv").find(name + ",てすとのよみ"), std::string::npos);

    // Without a reading of its own the stop shows the dictionary's, marked
    // as the dictionary's.
    ASSERT_EQ(w->document().setReading(0, ""), "");
    const QModelIndex reading = w->stopsView()->model()->index(0, 1);
    EXPECT_EQ(reading.data(Qt::DisplayRole).toString(), QStringLiteral("辞書: てすとのよみ"));
    EXPECT_EQ(reading.data(Qt::EditRole).toString(), QString());
    EXPECT_TRUE(reading.data(Qt::ForegroundRole).isValid());
    screenshot("editor-reading-dictionary");

    // A stop without any reading is not added.
    clickCell(w->stopsView(), 1, 0);
    key("ctrl+shift+y");
    EXPECT_NE(w->lastMessage().indexOf(QStringLiteral("読みを入力して")), -1) << w->lastMessage().toStdString();
    platform::reading::setNameReadings(nullptr);
}

// ファイル > 最近使ったファイル, driven by the keyboard as a user would.
TEST_F(EditorWindowX, RecentFilesReopenNewestFirstAndMarkTheGone) {
    const std::string other = testsupport::makeTempDir();
    fs::copy_file(dir + "/12.hy3", other + "/7.hy3");
    ASSERT_TRUE(w->openPath(QString::fromStdString(other + "/7.hy3")));
    ASSERT_TRUE(w->openPath(QString::fromStdString(dir + "/12tp.csv")));
    ASSERT_TRUE(w->openPath(QString::fromStdString(other + "/7.hy3")));
    const std::string conf = testsupport::readFile(home + "/Zuv4.conf");
    EXPECT_NE(
        conf.find("[recent_files]\nfile1=" + other + "/7.hy3\nfile2=" + dir + "/12tp.csv\nfile3=" + dir + "/12.hy3\n"),
        std::string::npos)
        << conf;

    // The menu as the file has it: name and folder, newest first.
    ASSERT_TRUE(activate(w.get()));
    openRecentMenu();
    QStringList texts;
    for (QAction* a : w->recentMenu()->actions()) texts << a->text();
    EXPECT_EQ(texts.value(0), QStringLiteral("&1 7.hy3  (%1)").arg(QString::fromStdString(other)));
    EXPECT_EQ(texts.value(1), QStringLiteral("&2 12tp.csv  (%1)").arg(QString::fromStdString(dir)));
    EXPECT_EQ(texts.last(), QStringLiteral("履歴を消去(&C)"));
    screenshot("editor-recent-files");

    // Choosing one opens it; with unsaved changes it asks as 開く does.
    key("3");
    ASSERT_TRUE(waitFor([&] { return w->windowTitle().contains("12.hy3"); })) << w->windowTitle().toStdString();
    EXPECT_EQ(editor::loadRecentFiles().paths().front(), dir + "/12.hy3");
    ASSERT_EQ(w->document().setCell(2, 1, "180"), "");
    answerNextBox([](QMessageBox* b) { return b->button(QMessageBox::Discard); });
    emit w->recentMenu()->aboutToShow();
    w->recentMenu()->actions().value(2)->trigger();  // 12tp.csv, behind 12.hy3 and 7.hy3
    ASSERT_TRUE(waitFor([&] { return w->windowTitle().contains("12tp.csv"); })) << w->windowTitle().toStdString();
    EXPECT_FALSE(w->document().modified());

    // A file gone since: shown, but not to be chosen.
    fs::remove(other + "/7.hy3");
    emit w->recentMenu()->aboutToShow();
    QAction* gone = w->recentMenu()->actions().value(2);
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->text().contains(QStringLiteral("見つかりません"))) << gone->text().toStdString();
    EXPECT_FALSE(gone->isEnabled());

    // 履歴を消去 empties the list in Zuv4.conf and in the menu.
    w->recentMenu()->actions().last()->trigger();
    ASSERT_TRUE(waitFor([&] { return editor::loadRecentFiles().paths().empty(); }));
    EXPECT_EQ(testsupport::readFile(home + "/Zuv4.conf").find(dir), std::string::npos);
    fs::remove_all(other);
}

// A fare file opened with a broadcast folder of its own (as the simulator
// starts the editor) reopens from the list with it: the announcements are
// there, and a save writes them back there, not beside the fare file.
TEST_F(EditorWindowX, ARecentFareFileReopensWithItsBroadcastFolder) {
    const std::string fares = testsupport::makeTempDir(), bc = testsupport::makeTempDir();
    fs::copy_file(dir + "/12.hy3", fares + "/12.hy3");
    fs::copy_file(dir + "/12tp.csv", bc + "/12tp.csv");
    const std::size_t announcements = w->document().route().announcements.size();
    ASSERT_GT(announcements, 0u);
    ASSERT_TRUE(w->openPath(QString::fromStdString(fares + "/12.hy3"), QString::fromStdString(bc)));
    ASSERT_TRUE(w->openPath(QString::fromStdString(dir + "/12tp.csv")));
    EXPECT_NE(
        testsupport::readFile(home + "/Zuv4.conf").find("file2=" + fares + "/12.hy3\nbroadcast_folder2=" + bc + "\n"),
        std::string::npos)
        << testsupport::readFile(home + "/Zuv4.conf");

    openRecentMenu();
    EXPECT_TRUE(w->recentMenu()->actions().value(1)->toolTip().contains(QString::fromStdString(bc)));
    key("2");
    ASSERT_TRUE(waitFor([&] { return w->windowTitle().contains("12.hy3"); })) << w->windowTitle().toStdString();
    EXPECT_EQ(w->document().route().announcements.size(), announcements);
    typeFareAndSave();
    EXPECT_FALSE(fs::exists(fares + "/12tp.csv")) << "the announcements stay in their own folder";
    EXPECT_EQ(testsupport::readFile(bc + "/12tp.csv"), testsupport::readFile(dir + "/12tp.csv"));
    // Saved, the entry keeps its folder.
    EXPECT_EQ(editor::loadRecentFiles().broadcastFolder(fares + "/12.hy3"), bc);
    fs::remove_all(fares);
    fs::remove_all(bc);
}

// Qt's own texts in Japanese, as the program sets itself up: the standard
// buttons of a question and the file dialog's labels. (Last in the suite:
// the translations stay installed.)
TEST_F(EditorWindowX, QtsOwnDialogTextsAreJapanese) {
    editor::ui::setUpEditorApplication();
    ASSERT_EQ(w->document().setCell(2, 1, "1200"), "");  // a fare to check: the save asks
    QStringList buttons;
    answerNextBox([&](QMessageBox* b) {
        for (QAbstractButton* button : b->buttons()) buttons << button->text();
        screenshot("editor-question-ja");
        return b->button(QMessageBox::No);
    });
    key("ctrl+s");
    ASSERT_TRUE(waitFor([&] { return !buttons.isEmpty(); }));
    EXPECT_TRUE(buttons.contains(QStringLiteral("はい(&Y)"))) << buttons.join(",").toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("いいえ(&N)"))) << buttons.join(",").toStdString();

    QString lookIn, files;
    testsupport::WhenModalShows readDialog([&](QDialog* d) {
        if (auto* label = d->findChild<QLabel*>("lookInLabel")) lookIn = label->text();
        if (auto* label = d->findChild<QLabel*>("fileTypeLabel")) files = label->text();
        screenshot("editor-open-dialog-ja");
        d->done(QDialog::Rejected);
    });
    key("ctrl+o");
    ASSERT_TRUE(waitFor([&] { return readDialog.ran(); }));
    EXPECT_FALSE(lookIn.isEmpty());
    EXPECT_EQ(lookIn.indexOf("Look in"), -1) << lookIn.toStdString();
    EXPECT_EQ(files.indexOf("Files of type"), -1) << files.toStdString();
}

}  // namespace
