// Driving the route like on a real bus, through the simulator's windows:
// the route list into both entry frames, where the bus is, the timed run
// with a trip's times, the stop request, the magnified display and the
// choices kept in Zuv4.conf.
#include "app/ui/BusRun.h"
#include "app/ui/DisplayZoom.h"
#include "app/ui/RouteListDialog.h"
#include "app/ui/Simulator.h"
#include "app/ui/StopLamp.h"
#include "fare/FareFile.h"
#include "media/SndAPI.h"
#include "settings/ExtraKeys.h"
#include "settings/SettingsFile.h"
#include "tests/app/logic/ConsoleDoubles.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

using testsupport::writeFile;

// Drives a started simulator through its own widgets over a temporary folder holding the sample
// files of routes 1 and 12. A test clicks console buttons, which change the logic state, the
// display and the timed run, and then reads the outcome back from labels, state and pictures.
// Sound commands end up in a list that tests count instead of being played. Settings left on disk
// would change the starting state, so they are deleted around each test, and the simulator is
// built after that deletion.
class BusRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(settings::settingsFilePath().c_str());
        std::remove(settings::extraLocation().path.c_str());
        folder = testsupport::makeTempDir();
        const std::string samples = testsupport::sourceDir() + "/samples/routes/";
        for (const char* f : {"12.hy3", "12tp.csv", "1.hy3", "1tp.csv"})
            std::filesystem::copy_file(samples + f, folder + "/" + f);
        // The recorder is in place before the simulator is built, so commands sent during its
        // start are caught too. The lambda writes to the fixture's own list and answers 0 to each
        // command.
        sender =
            std::make_unique<testsupport::Scoped<&media::mdlSndAPI::setCommandSender>>([this](const std::string& c) {
                commands.push_back(c);
                return 0;
            });
        sim = std::make_unique<app::Simulator>();
        sim->start();
        // Both folder settings name the same temporary folder, so a test can put a fare file, a
        // tape list or a timetable there and reach it by keying in the route number.
        sim->options().setText2(0, folder);
        sim->options().setText2(1, folder);
    }
    void TearDown() override {
        // The simulator goes first, while the recorder still stands. The settings files are
        // deleted after it is gone, so the next test starts from defaults.
        sim.reset();
        sender.reset();
        std::remove(settings::settingsFilePath().c_str());
        std::remove(settings::extraLocation().path.c_str());
    }

    app::FrmCtl& c() { return sim->console(); }
    app::BusRun& bus() { return sim->busRun(); }
    // The point is fixed, not the button's centre, so it must lie inside the button. Qt drops
    // mouse input to a disabled widget, so a click there does nothing and reports nothing.
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 8)); }
    // Keys in a route the way an operator does: pad button 10, one button for each digit, button
    // 11, then 1 as the start section, and Command1(1) to take the entry over. The digit is
    // computed as ch - '0', so the route may hold decimal digits alone. "12" presses buttons 10,
    // 1, 2, 11 and 1.
    void setRoute(const std::string& route) {
        click(c().CommandButton1(10));
        for (char ch : route) click(c().CommandButton1(ch - '0'));
        click(c().CommandButton1(11));
        click(c().CommandButton1(1));
        click(c().Command1(1));
    }
    // Counts the recorded commands that begin with "play " and hold the channel followed by a
    // space. The space ends the alias, so asking for S4 does not count an alias ending in S41, and
    // other kinds of command for the same alias are passed over.
    int plays(const std::string& channel) const {
        int n = 0;
        // "play <program>S4 ...": the alias is the program's name and the channel.
        for (const auto& cmd : commands)
            n += cmd.rfind("play ", 0) == 0 && cmd.find(channel + " ") != std::string::npos ? 1 : 0;
        return n;
    }
    // Opens the route list, types `filter`, checks what is shown and
    // chooses the first line shown.
    void chooseFromList(const QString& filter, int expectShown) {
        // Must be set up before the click below: the list is modal, so the click does not return
        // until the dialog has closed, and the typing has to happen from inside it.
        testsupport::WhenModalShows act([&](QDialog* d) {
            auto* list = qobject_cast<app::RouteListDialog*>(d);
            ASSERT_NE(list, nullptr);
            list->filterBox()->insert(filter);  // as an input method commits a text
            EXPECT_EQ(list->shownCount(), expectShown);
            QTest::keyClick(list->filterBox(), Qt::Key_Return);
        });
        // Returns once the Return key has closed the list, so whether the handler ran can be
        // checked straight afterwards.
        click(c().cmdRouteList());
        EXPECT_TRUE(act.ran());
    }

    std::string folder;
    std::vector<std::string> commands;
    // The sound commands, recorded instead of played.
    std::unique_ptr<testsupport::Scoped<&media::mdlSndAPI::setCommandSender>> sender;
    // Declared after the recorder and its list, so that it is destroyed before them even where
    // TearDown does not run.
    std::unique_ptr<app::Simulator> sim;
};

// A choice from the list goes to whichever entry frame is in front, and it is an entry like a
// typed one: the labels or digit lists are filled, and the route is set by the frame's own
// Command1 button afterwards.
TEST_F(BusRunTest, RouteListFillsTheEntryFrameInFront) {
    // The keypad is in front at a first start.
    chooseFromList(QString::fromUtf8("ほくぶ"), 1);  // 北部営業所 is a stop of route 12 only
    EXPECT_EQ(c().Label2(0)->text(), "12");
    EXPECT_EQ(c().Label2(2)->text(), "1");
    click(c().Command1(1));
    EXPECT_EQ(sim->logic().state().RecordCount, 23);

    c().Frame1_DblClick(1);  // the digit lists in front
    chooseFromList("1", 2);  // 1 and 12
    click(c().Command1(0));
    // The digit lists supply all five places, so route 1 arrives with its leading zeros, unlike a
    // number keyed in on the pad.
    EXPECT_EQ(sim->logic().state().RouteNumber, "00001");
    EXPECT_EQ(sim->logic().state().StartSection, 1);
}

// Checks the layout against the real font and style: each choice must fit its box, and the row of
// run button, speed, interval and stop request must not overlap. previous walks along that row
// from left to right.
TEST_F(BusRunTest, EveryChoiceOfTheRunsBoxesIsShownWhole) {
    QWidget* previous = c().cmdRun();
    for (QComboBox* box : {c().cboRunSpeed(), c().cboRunInterval()}) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        // initFrom fills the general fields such as rectangle, state and font metrics, but not
        // those particular to a combo box, so the frame is copied by hand. It affects the width
        // left for the text.
        option.frame = box->hasFrame();
        // The edit field leaves out the arrow and the frame. Comparing with the width of the whole
        // box would pass texts that run under the arrow.
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
            EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->itemText(i)))
                << box->itemText(i).toStdString() << " is cut off";
        // QRect::right() is the last column inside the rectangle, so strictly less means no shared
        // column. A control at x 10 and 20 wide ends at 29: a neighbour starting at 30 passes, one
        // at 29 fails.
        EXPECT_LT(previous->geometry().right(), box->geometry().left()) << "overlaps the control before it";
        previous = box;
    }
    EXPECT_LT(previous->geometry().right(), c().cmdStopRequest()->geometry().left());
    EXPECT_LE(c().cmdStopRequest()->geometry().right(), c().width());
}

// The index has a row for route 1 and none for route 12, yet both must be listed: the index adds
// details and does not replace the fare files found in the folder.
TEST_F(BusRunTest, RouteListReadsIndexCsvAndHalfWidthNames) {
    writeFile(folder + "/index.csv",
              "number,route_id,pattern,direction_id,first_stop,last_stop,stops,tickets,warnings,route_long_name,"
              "headsign,via\n"
              "1,LOOP_A,1,0,ﾅﾝﾌﾞﾀｰﾐﾅﾙ,ｼﾝﾃﾞﾝ,18,18,0,南部循環線,ｼﾝﾃﾞﾝ,中央公園\n");
    const auto routes = app::loadRouteCatalog(folder);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].firstStop, "ﾅﾝﾌﾞﾀｰﾐﾅﾙ");
    testsupport::WhenModalShows act([&](QDialog* d) {
        auto* list = static_cast<app::RouteListDialog*>(d);
        EXPECT_EQ(list->table()->item(0, 1)->text(), QString::fromUtf8("ﾅﾝﾌﾞﾀｰﾐﾅﾙ"));
        EXPECT_EQ(list->table()->item(0, 3)->text(), "18");
        // The via stop, the headsign and the long name tell routes of the same ends apart.
        EXPECT_EQ(list->table()->item(0, 4)->text(), QString::fromUtf8("中央公園"));
        EXPECT_EQ(list->table()->item(0, 5)->text(), QString::fromUtf8("ｼﾝﾃﾞﾝ"));
        EXPECT_EQ(list->table()->item(0, 6)->text(), QString::fromUtf8("南部循環線"));
        // The stop is stored in half-width katakana and searched in hiragana. The stored name has
        // nine characters and the typed one eight, because half-width ﾌﾞ is two characters and ぶ
        // is one, so a match needs both sides brought to a common form.
        list->filterBox()->insert(QString::fromUtf8("なんぶたーみなる"));
        EXPECT_EQ(list->shownCount(), 1);
        list->reject();
    });
    click(c().cmdRouteList());
    EXPECT_TRUE(act.ran());
    EXPECT_EQ(c().Label2(0)->text(), "") << "a cancelled list changes nothing";
}

// Follows the position line from no route, through the first row and the terminal, to a cleared
// display, together with the controls that depend on it.
TEST_F(BusRunTest, PositionAfterResetStepsEndsAndClearedDisplay) {
    EXPECT_TRUE(c().lblPosition()->text().isEmpty());
    EXPECT_FALSE(c().cmdRun()->isEnabled());
    setRoute("12");
    EXPECT_EQ(c().lblPosition()->text(), QString::fromUtf8("系統12  1 / 23  中央駅前 ▸ 本町一丁目"));
    click(c().Command2(1));
    EXPECT_EQ(c().lblPosition()->text(), QString::fromUtf8("系統12  2 / 23  本町一丁目 ▸ 本町三丁目"));
    // From row 2 it takes 21 steps to reach row 23, so the last nine clicks find no further row
    // and must leave the position at the terminal.
    for (int i = 0; i < 30; ++i) click(c().Command2(1));
    EXPECT_EQ(c().lblPosition()->text(), QString::fromUtf8("系統12  23 / 23  北部営業所（終点）"));
    click(c().Check1());
    EXPECT_TRUE(c().lblPosition()->text().endsWith(QString::fromUtf8("表示消去中")));
    EXPECT_FALSE(c().cmdRun()->isEnabled());
    EXPECT_FALSE(c().cmdStopRequest()->isEnabled());
    EXPECT_FALSE(c().cmdRouteList()->isEnabled());
}

// When the line is too narrow, the stop names give way while the route, the position and the
// closing state text stay. The tool tip still carries the unshortened line.
TEST_F(BusRunTest, PositionLineShortensLongNamesAndKeepsItsEnd) {
    const std::string first = "市立総合医療センター前南口第二バスターミナル東",
                      second = "県立こども科学館入口西通り商店街中央";
    writeFile(folder + "/7.hy3", consoletest::fareFileBytes({{first, 1, {}}, {second, 2, {}}}));
    setRoute("7");
    click(c().Check1());
    const QLabel* line = c().lblPosition();
    const QString full = QString::fromStdString("系統7  1 / 2  " + first + " ▸ " + second + "  表示消去中");
    EXPECT_TRUE(line->text().startsWith(QString::fromUtf8("系統7  1 / 2  市立"))) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QString::fromUtf8(" ▸ 県立")));
    EXPECT_TRUE(line->text().endsWith(QString::fromUtf8("表示消去中")));
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
    EXPECT_EQ(line->toolTip(), full);
    // Restoring the display takes the closing text away, which leaves more room for the names. The
    // line is fitted anew and must still not exceed the label.
    click(c().Check1());
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());

    // Running on a timetable, the run's state takes much of the line: rather
    // than two names cut to a character or two, the stop the bus is at keeps
    // the room.
    writeFile(folder + "/7tt.csv", "stop,arrival,departure\r\n1,23:58:00,23:59:30\r\n2,24:10:00,24:10:00\r\n");
    // Keyed in again now that the timetable is on disk. Departure at 23:59:30 and arrival at
    // 24:10:00 are 630 seconds apart, as hours count on past midnight, so the bus is still at the
    // first stop during the checks below.
    setRoute("7");
    click(c().cmdRun());
    ASSERT_TRUE(c().cmdRun()->isChecked());
    EXPECT_TRUE(line->text().contains(QString::fromUtf8("［運行中"))) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QString::fromUtf8("市立総合医療"))) << line->text().toStdString();
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
    EXPECT_TRUE(line->toolTip().contains(QString::fromStdString(" ▸ " + second)));
    click(c().cmdRun());
}

// Route 1 with no tape entries and a timetable of one second from stop to
// stop: the run steps itself, a stop a second.
void setRouteOneSecondApart(const std::string& folder, const std::function<void(const std::string&)>& setRoute) {
    writeFile(folder + "/1tp.csv", "");
    std::string times = "stop,arrival,departure\r\n";
    std::vector<fare::StopRow> rows;
    std::string bytes;
    // A failed ASSERT leaves this helper and not the calling test, so callers check the run itself
    // afterwards. The fare file is read just to learn how many rows need a timetable line.
    ASSERT_EQ(fare::readFareFileBytes(folder + "/1.hy3", bytes).status, fare::LoadStatus::Loaded);
    ASSERT_EQ(fare::readFareFile(bytes, rows).status, fare::LoadStatus::Loaded);
    for (size_t i = 0; i < rows.size(); ++i)
        times += std::to_string(i + 1) + ",08:00:0" + std::to_string(i) + ",08:00:0" + std::to_string(i) + "\r\n";
    // The seconds are written as a 0 followed by the index. Index 3 gives 08:00:03, but index 10
    // would give 08:00:010, so the rows must stay below ten.
    ASSERT_LT(rows.size(), 10u);
    writeFile(folder + "/1tt.csv", times);
    // Comes last, after both files are written, so the route is set with them in place.
    setRoute("1");
}

// A step made by hand takes the run out of its own stepping until it is started again, and
// reaching the last stop ends it for good unless the operator steps back.
TEST_F(BusRunTest, TimedRunOnTheTripsTimesPausesOnAManualStep) {
    setRouteOneSecondApart(folder, [this](const std::string& r) { setRoute(r); });
    ASSERT_TRUE(bus().run().timing().trip);
    EXPECT_FALSE(c().cboRunInterval()->isEnabled()) << "the timetable gives the times";
    click(c().cmdRun());
    EXPECT_TRUE(bus().run().running());
    EXPECT_TRUE(c().cmdRun()->isChecked());
    // One second of travel between stops: stepping a stop a second.
    QTest::qWait(1500);
    // One and a half seconds cover at least one step. More are tolerated, since a slow machine may
    // wait longer than asked.
    EXPECT_GE(sim->logic().state().CurrentIndex, 1);
    const int at = sim->logic().state().CurrentIndex;
    click(c().Command2(0));  // the operator steps back: the run pauses
    EXPECT_FALSE(bus().run().running());
    EXPECT_FALSE(c().cmdRun()->isChecked());
    // Longer than the second between two stops, so a run that had not paused would have moved on
    // by now.
    QTest::qWait(1200);
    EXPECT_EQ(sim->logic().state().CurrentIndex, at - 1);

    // Resumed, it runs to the terminal and stops there.
    c().cboRunSpeed()->setCurrentIndex(9);  // x10
    click(c().cmdRun());
    // At ten times the speed a stop lasts a tenth of a second, so fewer than ten stops take under
    // a second. The limit is there for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(!bus().run().running(), 10000);
    EXPECT_EQ(sim->logic().state().CurrentIndex, sim->logic().state().RecordCount - 1);
    EXPECT_FALSE(c().cmdRun()->isEnabled()) << "nowhere left to run to";
    click(c().Command2(0));
    EXPECT_TRUE(c().cmdRun()->isEnabled()) << "stepped back from the terminal";
}

// The dialog holds the run without pausing it: the run still counts as running, the position
// stands still, and nobody has to press the run button again afterwards.
TEST_F(BusRunTest, TheOptionsDialogHoldsTheTimedRunUntilItCloses) {
    setRouteOneSecondApart(folder, [this](const std::string& r) { setRoute(r); });
    click(c().cmdRun());
    ASSERT_TRUE(bus().run().running());
    int heldAt = -1;
    testsupport::WhenModalShows options([&](QDialog* d) {
        // Read inside the dialog, because the run may already have made a step before it opened.
        heldAt = sim->logic().state().CurrentIndex;
        // qWait keeps the event loop turning, so timers go on firing. The position stands still
        // because the run holds back, not because events are blocked.
        QTest::qWait(2500);  // two stops' time behind the dialog
        EXPECT_TRUE(bus().run().running());
        EXPECT_EQ(sim->logic().state().CurrentIndex, heldAt) << "the board is not stepped behind the dialog";
        d->accept();
    });
    click(c().Command4());
    ASSERT_TRUE(options.ran());
    // Closed, the run goes on to the terminal.
    c().cboRunSpeed()->setCurrentIndex(9);  // x10
    QTRY_VERIFY_WITH_TIMEOUT(!bus().run().running(), 10000);
    // A paused run is not running either, so the state is what shows that it came to its end.
    EXPECT_EQ(bus().run().state(), app::TimedRun::State::Ended);
    EXPECT_EQ(sim->logic().state().CurrentIndex, sim->logic().state().RecordCount - 1);
}

// The lamp stays lit until the bus moves on, and while it is lit a further request adds no chime.
// Two clicks at the first stop give one play, and one click after the step brings the total to
// two.
TEST_F(BusRunTest, StopRequestLampAndOneChimePerStop) {
    click(c().cmdStopRequest());  // no route: nothing
    EXPECT_EQ(plays("S4"), 0);
    setRoute("12");
    app::StopLamp* lamp = sim->display().stopLamp();
    EXPECT_FALSE(lamp->isVisible());
    click(c().cmdStopRequest());
    click(c().cmdStopRequest());
    EXPECT_TRUE(lamp->isVisible());
    EXPECT_EQ(plays("S4"), 1);
    ASSERT_FALSE(bus().stopRequestSound().empty());
    EXPECT_TRUE(std::filesystem::exists(bus().stopRequestSound())) << bus().stopRequestSound();
    click(c().Command2(1));
    EXPECT_FALSE(lamp->isVisible());
    click(c().cmdStopRequest());
    EXPECT_EQ(plays("S4"), 2);
    EXPECT_TRUE(lamp->isVisible());
}

// Grabs the unit once at its own size and compares the magnified window with that picture
// enlarged. Fast transformation picks the nearest pixel without blending, so at a whole factor it
// repeats each pixel n by n.
TEST_F(BusRunTest, MagnifiedDisplayIsTheUnitPixelsRepeated) {
    setRoute("12");
    const QImage one = sim->display().grab().toImage();
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        bus().setDisplayScale(n);
        app::DisplayZoom& z = bus().zoom();
        EXPECT_TRUE(z.isVisible());
        EXPECT_EQ(z.size(), sim->display().size() * n);
        // QImage comparison also takes the pixel format into account, so both sides are brought to
        // the same one first.
        const QImage shown = z.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = one.scaled(one.size() * n, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_EQ(shown, expected);
    }
    // A double-click on a magnified cell reaches that cell: its dialog opens.
    int clicked = 0;
    QObject::connect(sim->display().Degit(5), &controls::Y_Degit::DblClick, [&] { ++clicked; });
    testsupport::WhenModalShows dialog([](QDialog* d) { d->reject(); });
    // The loop above left the scale at 3, so a point of the unit lies at three times its
    // coordinates: (100, 40) is found at (300, 120).
    const QPoint cell = sim->display().Degit(5)->geometry().center() * 3;
    QTest::mouseDClick(&bus().zoom(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(dialog.ran());
    bus().setDisplayScale(1);
    EXPECT_FALSE(bus().zoom().isVisible());
}

TEST_F(BusRunTest, MagnifiedDisplayIsDrawnAgainOnlyWhenTheUnitChanges) {
    setRoute("12");
    bus().setDisplayScale(2);
    app::DisplayZoom& z = bus().zoom();
    // Lets the paints caused by opening the window finish before the counter is installed, or they
    // would be counted as needless ones.
    QTest::qWait(200);
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            // Returning false passes the event on, so the window still paints while it is being
            // counted.
            return false;
        }
    } counter;
    z.installEventFilter(&counter);
    // The first stop's name fits the strip: nothing moves, nothing is drawn.
    QTest::qWait(400);
    EXPECT_EQ(counter.paints, 0);

    sim->display().Degit(5)->setValue(fare::DegitValue(987.0));
    QTest::qWait(200);
    // Qt may merge or split updates, so the exact number of paints is left open.
    EXPECT_GE(counter.paints, 1);
    const QImage one = sim->display().grab().toImage();
    EXPECT_EQ(z.grab().toImage().convertToFormat(QImage::Format_RGB32),
              one.scaled(one.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .convertToFormat(QImage::Format_RGB32));
}

// Goes through two restarts: the first must bring the choices back, and the second meets an
// unreadable Zuv4.conf and must fall back to defaults without touching the other settings file.
TEST_F(BusRunTest, ChoicesSurviveARestartAndADamagedFileGivesDefaults) {
    c().cboRunSpeed()->setCurrentIndex(4);
    c().cboRunInterval()->setCurrentIndex(0);
    bus().setDisplayScale(3);
    {
        // Answers Yes to what QueryUnload asks. The choices have to be on disk before the next
        // simulator starts and reads them.
        testsupport::MessageRecorder yes(platform::MsgResult::Yes);
        sim->QueryUnload();
    }
    const std::string in4 = testsupport::readFile(settings::settingsFilePath());
    // Destroys the old simulator before the new one is built. Assigning directly would construct
    // the second while the first was still alive.
    sim.reset();
    sim = std::make_unique<app::Simulator>();
    sim->start();
    // The stored value is the item's data, not its place in the list: index 4 of the speeds stands
    // for 5, and index 0 of the intervals also for 5.
    EXPECT_EQ(c().cboRunSpeed()->currentData().toInt(), 5);
    EXPECT_EQ(c().cboRunInterval()->currentData().toInt(), 5);
    EXPECT_EQ(bus().zoom().scale(), 3);
    EXPECT_TRUE(bus().zoom().isVisible());

    // A damaged Zuv4.conf: defaults, and Zuv4.in4 read as before.
    {
        testsupport::MessageRecorder yes(platform::MsgResult::Yes);
        sim->QueryUnload();
    }
    sim.reset();
    // The length is given because the text holds a zero byte. Without it the string would end
    // after two bytes instead of ten.
    writeFile(settings::extraLocation().path, std::string("\xff\xfe\0garbage", 10));
    sim = std::make_unique<app::Simulator>();
    sim->start();
    EXPECT_EQ(c().cboRunSpeed()->currentData().toInt(), 1);
    EXPECT_EQ(c().cboRunInterval()->currentData().toInt(), 20);
    EXPECT_FALSE(bus().zoom().isVisible());
    EXPECT_EQ(testsupport::readFile(settings::settingsFilePath()), in4);
}

}  // namespace
