// The simulator's windows driven as a user drives them: keypad and list
// entry, リセット, stepping, 表示消去, the sliders, the entry switch, the
// preview panel and the exit question.
#include "app/ui/Simulator.h"
#include "app/ui/Twips.h"
#include "settings/SettingsFile.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

using app::Simulator;
using testsupport::MessageRecorder;

namespace {

std::string routesDir() { return testsupport::sourceDir() + "/samples/routes"; }

// What a strip shows for a text, drawn by a control of its own with the same
// look as the display's.
QImage stripFor(const controls::ChimeiCtl_C2& shown, const std::string& text, std::int16_t tsugiwa) {
    // Fonts and bold are not copied, so the comparison holds while the display's strip has the
    // font settings of a new control. The prefix mode comes from the caller, which lets a test
    // state whether 「次は」 is expected.
    controls::ChimeiCtl_C2 ref;
    ref.setBackColor(shown.BackColor());
    ref.setForeColor(shown.ForeColor());
    ref.setTsugiwaMode(tsugiwa);
    ref.SetChimei(text);
    return ref.Picture1()->image();
}

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test is a first start; the exit of another saved a file.
        std::remove(settings::settingsFilePath().c_str());
        // Created after the old settings file is gone, because the start-up would read it.
        sim = std::make_unique<Simulator>();
        sim->start();
        sim->options().setText2(0, routesDir());
        sim->options().setText2(1, routesDir());
    }
    void TearDown() override {
        // The simulator goes first and the file after it, so that nothing it saved on the way out
        // reaches the next test.
        sim.reset();
        std::remove(settings::settingsFilePath().c_str());
    }

    app::FrmCtl& c() { return sim->console(); }
    app::Form1& d() { return sim->display(); }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(12, 10)); }
    void key(int k) { click(c().CommandButton1(k)); }
    // Key 10 empties the route field and directs the digits to it; key 11 does the same for the
    // section. Both texts must consist of digits, since each character is turned into a key number
    // by subtracting '0'.
    void typeRoute(const std::string& route, const std::string& section) {
        key(10);
        for (char ch : route) key(ch - '0');
        key(11);
        for (char ch : section) key(ch - '0');
    }
    // Valid while the cell holds a number. A cleared cell holds an empty string, and std::get
    // would throw.
    long long cell(int i) { return std::get<long long>(d().Degit(i)->Value()); }

    MessageRecorder messages;
    std::unique_ptr<Simulator> sim;
};

TEST_F(SimulatorTest, KeypadFillsItsFieldsWithinTheirLengths) {
    key(1);  // before 系統 the digits go to the section
    EXPECT_EQ(c().Label2(2)->text(), "1");
    key(10);
    for (int k : {1, 2, 3, 4, 5, 6}) key(k);
    EXPECT_EQ(c().Label2(0)->text(), "12345");  // the sixth digit is ignored
    key(11);
    // Choosing the section field drops the "1" typed at the start.
    EXPECT_EQ(c().Label2(2)->text(), "");
    for (int k : {9, 8, 7, 6}) key(k);
    // The section takes three digits, so the 6 is ignored.
    EXPECT_EQ(c().Label2(2)->text(), "987");
    key(10);
    EXPECT_EQ(c().Label2(0)->text(), "");
    // Going back to the route empties that field alone.
    EXPECT_EQ(c().Label2(2)->text(), "987");
}

TEST_F(SimulatorTest, ResetShowsTheStartStopAndSteppingReachesBothEnds) {
    typeRoute("12", "1");
    click(c().Command1(1));
    ASSERT_TRUE(messages.messages().empty()) << messages.texts().front();
    EXPECT_EQ(sim->logic().state().RecordCount, 23);
    EXPECT_TRUE(c().Command2(1)->isEnabled());
    EXPECT_TRUE(c().Check1()->isEnabled());
    // Row 1: no fares yet; the first stop shows without 「次は」.
    EXPECT_EQ(cell(1), 0);
    EXPECT_EQ(d().ChimeiCtl()->Picture1()->image(), stripFor(*d().ChimeiCtl(), "中央駅前", 0));

    click(c().Command2(1));
    EXPECT_EQ(sim->logic().state().CurrentIndex, 1);
    EXPECT_EQ(cell(1), 170);
    EXPECT_EQ(d().ChimeiCtl()->Picture1()->image(), stripFor(*d().ChimeiCtl(), "本町一丁目", 0));

    // 40 clicks are more than the 22 steps from index 0 to index 22, so the surplus ones show that
    // stepping stops at the end. The way back is tested the same way.
    for (int i = 0; i < 40; ++i) click(c().Command2(1));
    EXPECT_EQ(sim->logic().state().CurrentIndex, 22);  // stops at the last row
    // row() counts from 1 and CurrentIndex from 0, so row 23 is the one at index 22.
    const fare::StopRow& last = sim->logic().table().row(23);
    for (int i = 1; i <= 24; ++i) EXPECT_EQ(cell(i), last.Cells[static_cast<size_t>(i)]) << i;
    for (int i = 0; i < 40; ++i) click(c().Command2(0));
    EXPECT_EQ(sim->logic().state().CurrentIndex, 0);
}

TEST_F(SimulatorTest, ListEntryReadsTheSelectedDigits) {
    // Route 00001, section 2, chosen in the digit lists.
    c().Frame1_DblClick(1);  // the lists come to the front
    // Each list gives one digit of the route: row 0 in the first four and row 1 in the last make
    // "00001".
    for (int i = 0; i < 5; ++i) c().List2(i)->setCurrentRow(i == 4 ? 1 : 0);
    c().List3(2)->setCurrentRow(2);
    // Button 0 takes its entry from the lists, where button 1 takes the keypad's fields.
    click(c().Command1(0));
    ASSERT_TRUE(messages.messages().empty());
    // The leading zeros are kept, so the route number is a text and not a value. Section 2 starts
    // at row 2, which is index 1.
    EXPECT_EQ(sim->logic().state().RouteNumber, "00001");
    EXPECT_EQ(sim->logic().state().StartSection, 2);
    EXPECT_EQ(sim->logic().state().CurrentIndex, 1);
}

TEST_F(SimulatorTest, MissingRouteShowsTheMessageAndKeepsTheBoard) {
    typeRoute("999", "1");
    click(c().Command1(1));
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(messages.texts()[0],
              "指定した系統のデータがありません...\r\n  系統 999： " + routesDir() + "/999.hy3 を探しました.");
    // No route has been loaded yet, so there is nothing to step through.
    EXPECT_FALSE(c().Command2(1)->isEnabled());
}

TEST_F(SimulatorTest, AMissingRouteInTheCurrentFolderNamesThatFolder) {
    // An empty folder option makes the program look in the current folder, and the message must
    // spell that folder out.
    sim->options().setText2(0, "");
    typeRoute("77", "1");
    click(c().Command1(1));
    ASSERT_EQ(messages.texts().size(), 1u);
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(messages.texts()[0],
              "指定した系統のデータがありません...\r\n  系統 77： " + here + "/77.hy3 を探しました.");
}

TEST_F(SimulatorTest, ClearDisplayLocksTheEntryAndStepping) {
    typeRoute("12", "1");
    click(c().Command1(1));
    for (int i = 0; i < 3; ++i) click(c().Command2(1));
    click(c().Check1());
    EXPECT_TRUE(c().Check1()->isChecked());
    EXPECT_FALSE(c().Frame1(1)->isEnabled());
    EXPECT_FALSE(c().Command2(1)->isEnabled());
    EXPECT_FALSE(c().Frame6()->isEnabled());
    EXPECT_TRUE(c().Option4(1)->isEnabled());  // the backlight stays usable
    // The cell now holds an empty text and no number, which is why it is read as a string here and
    // not through cell().
    EXPECT_EQ(std::get<std::string>(d().Degit(1)->Value()), "");
    // The expected face comes from a fresh cell with the same digit count and size, blanked by its
    // own reset. Comparing images catches a cell whose value is empty while its digits are still
    // lit.
    EXPECT_EQ(d().Degit(1)->face(), [] {
        controls::Y_Degit blank;
        blank.setKeta(3);
        blank.setDegitSize(2);
        blank.ResetDegit(0);
        return blank.face();
    }());
    // The button is disabled, so the click must not move the row: the index is still 3 here and
    // after the display returns.
    click(c().Command2(1));
    EXPECT_EQ(sim->logic().state().CurrentIndex, 3);
    click(c().Check1());
    EXPECT_TRUE(c().Frame1(1)->isEnabled());
    EXPECT_TRUE(c().Command2(1)->isEnabled());
    EXPECT_EQ(sim->logic().state().CurrentIndex, 3);
    EXPECT_EQ(cell(3), 170);  // the board is shown again
}

TEST_F(SimulatorTest, KeyboardDoesWhatTheButtonsDo) {
    QWidget* w = &c();
    w->activateWindow();
    // The keys act as shortcuts of the console, and shortcuts work in the active window. Without
    // this wait the first keys could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_R);
    QTest::keyClick(w, Qt::Key_1);
    QTest::keyClick(w, Qt::Key_2);
    QTest::keyClick(w, Qt::Key_S);
    QTest::keyClick(w, Qt::Key_1);
    EXPECT_EQ(c().Label2(0)->text(), "12");
    EXPECT_EQ(c().Label2(2)->text(), "1");
    QTest::keyClick(w, Qt::Key_Right);  // nothing loaded: disabled, nothing happens
    EXPECT_EQ(sim->logic().state().CurrentIndex, 0);
    // Return does what リセット does: it loads the route typed with R and the section typed with S.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(sim->logic().state().RecordCount, 23);
    QTest::keyClick(w, Qt::Key_PageDown);
    QTest::keyClick(w, Qt::Key_Right);
    // Page Down and → each go one row forward, from 0 to 2.
    EXPECT_EQ(sim->logic().state().CurrentIndex, 2);
    QTest::keyClick(w, Qt::Key_Left);
    EXPECT_EQ(sim->logic().state().CurrentIndex, 1);
}

TEST_F(SimulatorTest, SlidersUpdateTheirOwnLabelAndSendBothValues) {
    c().HScroll1(0)->setValue(400);
    EXPECT_EQ(c().Label1(0)->text(), "400");
    EXPECT_EQ(c().Label1(1)->text(), "0");
    // Moving one slider sends both values, so the wait is checked here as 0 and the speed again
    // after the second slider has moved.
    EXPECT_EQ(d().ChimeiCtl()->Speed(), 400);
    EXPECT_EQ(d().ChimeiCtl()->ScrollStartWait(), 0);
    c().HScroll1(1)->setValue(2500);
    EXPECT_EQ(c().Label1(0)->text(), "400");
    EXPECT_EQ(c().Label1(1)->text(), "2500");
    EXPECT_EQ(d().ChimeiCtl()->Speed(), 400);
    EXPECT_EQ(d().ChimeiCtl()->ScrollStartWait(), 2500);
}

TEST_F(SimulatorTest, SliderKeysAndWheelMoveTheThumbTheWayTheyPoint) {
    // Values fall from the left end to the right end: a step to the right
    // lowers the value. The window-system tests drive arrows and trough.
    auto wheel = [](QWidget* w, QPoint delta) {
        // The pixel delta is left empty and the movement goes in as the angle delta, where 120 is
        // one notch of a common wheel.
        QWheelEvent e(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    struct Case {
        const char* what;
        std::function<void(QScrollBar*)> act;
        // Expected values for the two sliders after one action. A single step is 1 on the first
        // and 10 on the second, while End and Home go to the limits: 1 and 2000 for the first, 0
        // and 3000 for the second.
        int speed, rest;  // from 1000 and 1500
    };
    // One notch moves as many steps as the desktop's setting says, so it is read instead of
    // assumed. With 3 lines, wheel down gives 997 and 1470.
    const int lines = QApplication::wheelScrollLines();
    const Case cases[] = {
        {"Down", [](QScrollBar* s) { QTest::keyClick(s, Qt::Key_Down); }, 999, 1490},
        {"Up", [](QScrollBar* s) { QTest::keyClick(s, Qt::Key_Up); }, 1001, 1510},
        {"End", [](QScrollBar* s) { QTest::keyClick(s, Qt::Key_End); }, 1, 0},
        {"Home", [](QScrollBar* s) { QTest::keyClick(s, Qt::Key_Home); }, 2000, 3000},
        {"wheel down", [&](QScrollBar* s) { wheel(s, QPoint(0, -120)); }, 1000 - lines, 1500 - 10 * lines},
        {"wheel up", [&](QScrollBar* s) { wheel(s, QPoint(0, 120)); }, 1000 + lines, 1500 + 10 * lines},
        {"wheel right", [&](QScrollBar* s) { wheel(s, QPoint(-120, 0)); }, 1000 - lines, 1500 - 10 * lines},
    };
    c().show();
    c().activateWindow();
    for (const Case& k : cases) {
        for (int i = 0; i < 2; ++i) {
            QScrollBar* s = c().HScroll1(i);
            // Each action starts again from the same middle value, far enough from both limits
            // that a step or a notch is not cut short.
            s->setValue(i == 0 ? 1000 : 1500);
            s->setFocus(Qt::TabFocusReason);
            k.act(s);
            EXPECT_EQ(s->value(), i == 0 ? k.speed : k.rest) << k.what << " on slider " << i;
        }
    }
    // With a slider in focus ← and → are still the console's data steps.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c()));
    const int before = c().HScroll1(0)->value();
    QTest::keyClick(c().HScroll1(0), Qt::Key_Right);
    // The slider has the focus, yet → must not move it: the key belongs to the console.
    EXPECT_EQ(c().HScroll1(0)->value(), before);
    // A click does not take the keyboard from the console's shortcuts.
    EXPECT_EQ(c().HScroll1(0)->focusPolicy(), Qt::TabFocus);
}

TEST_F(SimulatorTest, EntryFrameSwitchAndPreviewPanel) {
    EXPECT_EQ(c().HiddenEntryFrame(), 0);  // keypad in front at first start
    QTest::mouseDClick(c().Frame1(1), Qt::LeftButton, {}, QPoint(5, 150));
    // The value names the frame that is hidden, so it changes to 1 when frame 1 is double-clicked
    // and back to 0 when frame 0 is.
    EXPECT_EQ(c().HiddenEntryFrame(), 1);
    QTest::mouseDClick(c().Frame1(0), Qt::LeftButton, {}, QPoint(5, 150));
    EXPECT_EQ(c().HiddenEntryFrame(), 0);

    EXPECT_EQ(c().width(), app::px(5295));
    click(c().Check4());
    // Widths are given in twips and turned into pixels by px. The open console is 8910 wide;
    // closing it gives 5385 - 90 = 5295, the width it started with.
    EXPECT_EQ(c().width(), app::px(9000 - 90));
    EXPECT_EQ(c().Check4()->text(), "<<");
    // rfind with start position 0 can match at the very beginning alone, so this tests how the
    // tool tip begins and leaves the rest of its text open.
    EXPECT_EQ(c().Check4()->toolTip().toStdString().rfind("整理券プレビューを隠します", 0), 0u);
    click(c().Check4());
    EXPECT_EQ(c().width(), app::px(5385 - 90));
    EXPECT_EQ(c().Check4()->text(), ">>");
}

TEST_F(SimulatorTest, CopyPutsThePreviewOnTheClipboard) {
    // A known size and colour are put in directly, so the test needs no ticket plug-in.
    c().picSeirikenPrev()->setPictureSize(40, 30);
    c().picSeirikenPrev()->image().fill(Qt::red);
    c().MnuHideCopy()->trigger();
    QImage copied = QApplication::clipboard()->image();
    // Asserted before the pixel is read, because an empty clipboard gives a null image without a
    // pixel at (5, 5).
    ASSERT_EQ(copied.size(), QSize(40, 30));
    EXPECT_EQ(copied.pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(SimulatorTest, ExitQuestion) {
    typeRoute("12", "2");
    click(c().Command1(1));
    messages.clear();
    // The recorder answers in place of the user, so the answer has to be set before the question
    // is asked.
    messages.setAnswer(platform::MsgResult::No);
    EXPECT_FALSE(sim->QueryUnload());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "カルネードを終了しますか？");
    EXPECT_EQ(messages.messages()[0].title, "カルネードの終了確認");
    EXPECT_EQ(messages.messages()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(messages.messages()[0].icon, platform::MsgIcon::Question);
    EXPECT_TRUE(c().isVisible());
    // After No everything goes on as before: section 2 had put the route at index 1, and it is
    // still there.
    EXPECT_EQ(sim->logic().state().CurrentIndex, 1);

    messages.setAnswer(platform::MsgResult::Yes);
    // Yes makes the call return true, and both windows are hidden by the time it returns.
    EXPECT_TRUE(sim->QueryUnload());
    EXPECT_FALSE(c().isVisible());
    EXPECT_FALSE(d().isVisible());
    // The strip was cleared before the end.
    QImage blank = stripFor(*d().ChimeiCtl(), "", 0);
    EXPECT_EQ(d().ChimeiCtl()->Picture1()->image(), blank);
}

}  // namespace
