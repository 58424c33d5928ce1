// Where a dialog goes about a control or a window: next to it, on its
// screen, never past the edge of the work area.
#include "platform/Placement.h"

#include <gtest/gtest.h>

namespace place = platform::placement;

namespace {

// Two monitors side by side, each with a 40-px panel at the bottom.
const QRect kLeft(0, 0, 1280, 1024), kRight(1280, 0, 1280, 1024);
const QRect kLeftArea(0, 0, 1280, 984), kRightArea(1280, 0, 1280, 984);

TEST(Placement, ADialogGoesBesideItsControlOnTheFirstSideWhereItFits) {
    const QSize dialog(400, 300);
    struct Case {
        const char* what;
        QRect anchor;
        QRect area;
        QRect expected;
    };
    const Case cases[] = {
        {"right, tops level", QRect(100, 100, 40, 30), kLeftArea, QRect(144, 100, 400, 300)},
        {"left at the right edge", QRect(1200, 100, 40, 30), kLeftArea, QRect(796, 100, 400, 300)},
        {"right, slid up off the bottom", QRect(100, 900, 40, 30), kLeftArea, QRect(144, 684, 400, 300)},
        {"on the second monitor", QRect(2500, 500, 40, 30), kRightArea, QRect(2096, 500, 400, 300)},
        {"right on the second monitor's left edge", QRect(1280, 10, 40, 30), kRightArea, QRect(1324, 10, 400, 300)},
        // A control as wide as the screen (a magnified cell row): below it,
        // else above it, slid along.
        {"below a wide control", QRect(0, 100, 1280, 60), kLeftArea, QRect(0, 164, 400, 300)},
        {"above a wide control at the bottom", QRect(0, 800, 1280, 100), kLeftArea, QRect(0, 496, 400, 300)},
        // Nowhere beside it: at its right, slid inside the area.
        {"over a control filling the screen", QRect(0, 0, 1280, 984), kLeftArea, QRect(880, 0, 400, 300)},
    };
    for (const Case& c : cases) {
        const QRect r = place::beside(dialog, c.anchor, c.area);
        EXPECT_EQ(r, c.expected) << c.what;
        EXPECT_TRUE(c.area.contains(r)) << c.what;
    }
    // A dialog larger than the area keeps its top-left corner in it.
    EXPECT_EQ(place::beside(QSize(1500, 1200), QRect(2000, 100, 40, 30), kRightArea).topLeft(), QPoint(1280, 0));
}

TEST(Placement, ADialogGoesOverItsWindowInsideTheWorkArea) {
    EXPECT_EQ(place::over(QSize(200, 100), QRect(1600, 300, 400, 300), kRightArea), QRect(1700, 400, 200, 100));
    // A window partly off the screen or under the panel: the dialog stays
    // on the work area.
    EXPECT_EQ(place::over(QSize(200, 100), QRect(2400, 900, 400, 300), kRightArea), QRect(2360, 884, 200, 100));
    EXPECT_EQ(place::over(QSize(200, 100), QRect(-300, -200, 400, 300), kLeftArea), QRect(0, 0, 200, 100));
}

TEST(Placement, ARectangleIsOnTheScreenItOverlapsMostOrTheNearest) {
    const QList<QRect> screens{kLeft, kRight};
    EXPECT_EQ(place::screenOf(QRect(100, 100, 40, 30), screens), 0);
    EXPECT_EQ(place::screenOf(QRect(2000, 100, 40, 30), screens), 1);
    EXPECT_EQ(place::screenOf(QRect(1200, 100, 200, 30), screens), 1) << "more of it on the second";
    EXPECT_EQ(place::screenOf(QRect(1200, 100, 140, 30), screens), 0) << "more of it on the first";
    EXPECT_EQ(place::screenOf(QRect(3000, 2000, 40, 30), screens), 1) << "off both: the nearest";
    EXPECT_EQ(place::screenOf(QRect(-500, 100, 40, 30), screens), 0);
    EXPECT_EQ(place::screenOf(QRect(0, 0, 10, 10), {}), -1);
}

}  // namespace
