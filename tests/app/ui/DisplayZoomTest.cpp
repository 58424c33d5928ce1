// The magnified display: what it draws again when the unit changes, which
// sizes fit the screen, and the sizes its menu offers.
#include "app/ui/BusRun.h"
#include "app/ui/DisplayZoom.h"
#include "app/ui/Simulator.h"
#include "app/ui/StopLamp.h"
#include "settings/SettingsFile.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Compares a black picture with copies in which a few pixels were turned red. The result must
// enclose all of them and nothing more, be empty when nothing differs, and cover the whole new
// picture when there is no earlier one of the same size.
TEST(ChangedRectTest, IsTheSmallestRectangleAroundEveryChangedPixel) {
    QImage base(40, 20, QImage::Format_RGB32);
    base.fill(Qt::black);
    struct Case {
        const char* what;
        std::vector<QPoint> changed;
        // A QRect built from two points includes both of them, so (5, 2) to (30, 15) is 26 wide
        // and 14 high.
        QRect expected;
    };
    const Case cases[] = {
        {"nothing", {}, QRect()},
        {"one pixel", {{7, 3}}, QRect(7, 3, 1, 1)},
        {"the corners", {{0, 0}, {39, 19}}, QRect(0, 0, 40, 20)},
        // The left and right ends come from different rows.
        {"a diagonal", {{30, 2}, {5, 9}, {12, 15}}, QRect(QPoint(5, 2), QPoint(30, 15))},
        {"the last row only", {{20, 19}, {21, 19}}, QRect(20, 19, 2, 1)},
    };
    for (const Case& k : cases) {
        QImage now = base.copy();
        for (const QPoint& p : k.changed) now.setPixel(p, qRgb(255, 0, 0));
        EXPECT_EQ(app::changedRect(base, now), k.expected) << k.what;
    }
    // The wider picture is never filled, so its pixels are undefined. The answer has to come from
    // the sizes alone.
    EXPECT_EQ(app::changedRect(base, QImage(41, 20, QImage::Format_RGB32)), QRect(0, 0, 41, 20)) << "resized";
    EXPECT_EQ(app::changedRect(QImage(), base), base.rect()) << "nothing before";
}

TEST(RepeatPixelsTest, MakesEachPixelOfThePartAnNByNBlock) {
    QImage from(9, 5, QImage::Format_RGB32);
    // Red grows with x and green with y, so no two pixels share a colour and one taken from the
    // wrong place shows up.
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x) from.setPixel(x, y, qRgb(x * 20, y * 40, (x * y) % 256));
    QImage block;
    // A large part first, so that the smaller ones reuse its memory.
    for (const auto& [part, n] : {std::pair{QRect(0, 0, 9, 5), 4}, std::pair{QRect(2, 1, 3, 2), 3},
                                  std::pair{QRect(8, 4, 1, 1), 2}, std::pair{QRect(1, 0, 4, 5), 1}}) {
        ASSERT_TRUE(app::repeatPixels(from, part, n, block));
        const QImage expected = from.copy(part).scaled(part.size() * n, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // The block may be larger than this part needs, since it is kept from turn to turn: 36 x
        // 20 pixels first, then 9 x 6, 2 x 2 and 4 x 5. What counts is the top left corner of the
        // part's size times n.
        EXPECT_EQ(block.copy(QRect(QPoint(0, 0), part.size() * n)), expected)
            << n << "x of " << part.x() << "," << part.y();
    }
    // A picture in another pixel format is refused with false.
    EXPECT_FALSE(app::repeatPixels(from.convertToFormat(QImage::Format_RGB16), QRect(0, 0, 2, 2), 2, block));
}

// The tighter side decides. In 1280 x 1024 the unit fits twice across and three times down, which
// gives 2.
TEST(LargestFittingTest, IsTheLargestWholeSizeInsideTheArea) {
    const QSize unit(559, 283);
    struct Case {
        QSize area;
        int expected;
    };
    // Three times the unit is exactly 1677 x 849, and one pixel less on either side drops the
    // answer to 2. In 3840 x 2160 six would fit, but kMaxScale holds it at 4. An area smaller than
    // the unit still gives 1.
    const Case cases[] = {
        {{1280, 1024}, 2}, {{1280, 800}, 2}, {{1920, 1080}, 3}, {{2560, 1440}, 4}, {{3840, 2160}, 4},
        {{1677, 849}, 3},  {{1676, 849}, 2}, {{1677, 848}, 2},  {{800, 600}, 1},   {{300, 200}, 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(app::largestFitting(unit, k.area, app::DisplayZoom::kMaxScale), k.expected)
            << k.area.width() << "x" << k.area.height();
}

// Runs the simulator on a screen of known size, because which magnifications fit depends on it.
// The settings files are deleted before the start so that no stored magnification is taken up, and
// again at the end.
class DisplayZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(settings::settingsFilePath().c_str());
        std::remove(settings::extraLocation().path.c_str());
        sim = std::make_unique<app::Simulator>();
        sim->start();
        // The size is in logical pixels, so a 3840 x 2160 screen at a scale factor of 2 also
        // measures 1920 x 1080. The sizes expected below hold for both, while pictures grabbed
        // there have twice the pixels each way.
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080))
            << "run with screen-1920x1080.json (or screen-3840x2160.json and QT_SCALE_FACTOR=2)";
    }
    void TearDown() override {
        sim.reset();
        std::remove(settings::settingsFilePath().c_str());
        std::remove(settings::extraLocation().path.c_str());
    }
    app::BusRun& bus() { return sim->busRun(); }
    app::DisplayZoom& zoom() { return bus().zoom(); }

    // The display's menu as its right button opens it: each size entry's
    // text and whether it can be chosen.
    std::vector<std::pair<QString, bool>> sizeEntries() {
        // The magnified window stands in for the unit while it is shown, so the request goes to
        // whichever of the two the user sees.
        QWidget& shown = zoom().isVisible() ? static_cast<QWidget&>(zoom()) : sim->display();
        emit shown.customContextMenuRequested(QPoint(10, 10));
        // The menu opens without waiting for a choice, so it can be picked up as the active popup
        // right after the signal.
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        std::vector<std::pair<QString, bool>> entries;
        if (!menu) {
            // ASSERT needs a function returning void, so the failure is recorded by hand and an
            // empty list returned. The caller's check of the count then stops the test.
            ADD_FAILURE() << "no menu";
            return entries;
        }
        for (QAction* a : menu->actions())
            if (a->text().contains(QString::fromUtf8("倍"))) entries.emplace_back(a->text(), a->isEnabled());
        // An open popup keeps taking the mouse and keyboard input, so it is closed before the test
        // goes on.
        menu->close();
        return entries;
    }

    std::unique_ptr<app::Simulator> sim;
};

// With a unit of 559 x 283, three times is 1677 x 849 and fits 1920 x 1080, while four times is
// 2236 x 1132 and does not. The fourth entry stays in the menu, greyed and with the reason in its
// text.
TEST_F(DisplayZoomTest, SizesThatDoNotFitTheScreenAreGreyedAndGiveWayToTheLargestThatFits) {
    const auto entries = sizeEntries();
    ASSERT_EQ(entries.size(), 4u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(entries[n - 1].second) << n;
        EXPECT_FALSE(entries[n - 1].first.contains(QString::fromUtf8("入りません"))) << n;
    }
    EXPECT_FALSE(entries[3].second);
    EXPECT_TRUE(entries[3].first.contains(QString::fromUtf8("（画面に入りません）"))) << entries[3].first.toStdString();

    // 4x gives 3x, inside the screen's work area.
    bus().setDisplayScale(4);
    EXPECT_EQ(zoom().scale(), 3);
    EXPECT_EQ(zoom().size(), sim->display().size() * 3);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(zoom().frameGeometry()));
    // Full screen is offered on any screen.
    bus().toggleFullScreen();
    EXPECT_TRUE(zoom().isFullScreenView());
    EXPECT_EQ(zoom().effectiveScale(), 3);
}

// Collects the painted regions after one cell has changed and checks both where the window was
// painted and what is there now.
TEST_F(DisplayZoomTest, ARedrawTouchesOnlyWhatChangedInTheUnit) {
    bus().setDisplayScale(3);
    QTest::qWait(200);
    struct PaintRegions : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } regions;
    // Installed after the wait, so the painting of the whole window at its opening is not
    // collected.
    zoom().installEventFilter(&regions);
    controls::Y_Degit* cell = sim->display().Degit(10);
    cell->setValue(controls::DegitValue(987.0));
    QTest::qWait(200);
    ASSERT_FALSE(regions.painted.isEmpty());
    // Within the cell, magnified; nothing of the rest of the unit.
    const QRect cellShown(cell->geometry().topLeft() * 3, cell->size() * 3);
    // The bounding rectangle stretches to take in even a single stray paint elsewhere, so
    // containing it proves that nothing outside the cell was touched.
    EXPECT_TRUE(cellShown.contains(regions.painted.boundingRect()))
        << regions.painted.boundingRect().x() << "," << regions.painted.boundingRect().y() << " "
        << regions.painted.boundingRect().width() << "x" << regions.painted.boundingRect().height();
    // And what is on screen there is the cell's pixels, each 3 x 3.
    // (In device pixels: 2 of them to a logical one on a desktop scaled 200 %.)
    const int dpr = static_cast<int>(sim->display().devicePixelRatio());
    const QImage unit = sim->display().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = zoom().grab(cellShown).toImage().convertToFormat(QImage::Format_RGB32);
    // A grabbed picture is cut in device pixels, while grab() takes a logical rectangle. At a
    // ratio of 2 a cell 10 wide is 20 pixels here and 60 when enlarged, which matches 30 logical
    // pixels of the magnified window.
    const QRect cellPixels(cell->geometry().topLeft() * dpr, cell->size() * dpr);
    const QImage expected =
        unit.copy(cellPixels).scaled(cellPixels.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(shown, expected);
}

TEST_F(DisplayZoomTest, EveryChangeOfTheUnitShowsMagnifiedAtOnce) {
    // Each change, made while the unit is hidden behind the magnified
    // display, is on screen there within a few frames, pixel for pixel.
    bus().setDisplayScale(3);
    QTest::qWait(100);
    app::Form1& unit = sim->display();
    QPixmap night(unit.size());
    night.fill(QColor(20, 30, 60));
    QPalette red = unit.lblSeiriNum(7)->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    // The changes run in this order on the same unit and add up: a label hidden by one entry is
    // still hidden in the later ones. Each comparison takes in the whole unit.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"fare cell", [&] { unit.Degit(4)->setValue(controls::DegitValue(1230.0)); }},
        {"cells cleared",
         [&] {
             for (int i = 1; i <= 24; ++i) unit.Degit(i)->ResetDegit(0);
         }},
        {"ticket label text", [&] { unit.lblSeiriNum(3)->setText(QStringLiteral("88")); }},
        {"ticket label hidden", [&] { unit.lblSeiriNum(5)->hide(); }},
        {"ticket label colour", [&] { unit.lblSeiriNum(7)->setPalette(red); }},
        {"lamp", [&] { unit.stopLamp()->setLit(true); }},
        {"backlight", [&] { unit.setPicture(night); }},
        {"strip colour", [&] { unit.ChimeiCtl()->setBackColor(0x203040); }},
        {"scrolling name",
         [&] {
             // Without a wait at the start the name is already moving when the pictures are taken.
             unit.ChimeiCtl()->setScrollStartWait(0);
             unit.ChimeiCtl()->SetChimei("市立総合医療センター前");
             QTest::qWait(400);
         }},
    };
    for (const auto& [what, change] : changes) {
        change();
        QTest::qWait(100);
        const QImage expected = unit.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Checks the picture the window keeps of the unit before checking what it draws from it,
        // so a failure shows which of the two went wrong. No event loop runs between the grabs, so
        // the scrolling name stands still meanwhile.
        ASSERT_EQ(zoom().unitPicture().convertToFormat(QImage::Format_RGB32), expected) << what;
        const QImage shown = zoom().grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, expected.scaled(expected.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)) << what;
    }
}

}  // namespace
