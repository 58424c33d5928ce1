#include "controls/ChimeiCtl_C2.h"

#include "platform/Wait.h"

#include <QSignalSpy>
#include <QTest>

#include "tests/support/Seams.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <vector>

using controls::ChimeiCtl_C2;
using controls::PropertyBag;
using namespace controls::chimei;

namespace {

constexpr std::int32_t kOrange = 8438015;
constexpr std::int64_t kMs = 1'000'000;

QRgb rgb(std::int32_t colour) { return rgbOf(colour); }

// The pixels of the dot surface that are not background.
std::vector<QPoint> litPixels(const ChimeiCtl_C2& c) {
    const QImage& img = c.Picture1()->image();
    const QRgb back = rgb(c.BackColor());
    std::vector<QPoint> lit;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != back) lit.push_back({x, y});
    return lit;
}

// The dots a raster makes in the cell at (x, y): the top-left pixel of each.
std::set<std::pair<int, int>> dotsOf(const GlyphRaster& r, int x, int y) {
    std::set<std::pair<int, int>> dots;
    for (int i = 0; i < kRasterSize; ++i)
        for (int j = 0; j < kRasterSize; ++j)
            if (r.isBlack(i, j)) dots.insert({x + 3 * i, y + 3 * j});
    return dots;
}

// The dots drawn in a cell, read back from the surface in one colour.
std::set<std::pair<int, int>> dotsIn(const ChimeiCtl_C2& c, int x, int y, std::int32_t colour) {
    const QImage& img = c.Picture1()->image();
    std::set<std::pair<int, int>> dots;
    for (int i = 0; i < kRasterSize; ++i)
        for (int j = 0; j < kRasterSize; ++j) {
            const int px = x + 3 * i, py = y + 3 * j;
            if (px < 0 || px >= img.width() || py >= img.height()) continue;
            if (img.pixel(px, py) == rgb(colour)) dots.insert({px, py});
        }
    return dots;
}

GlyphRaster reference(const char* text, Face face = Face::Gothic, bool bold = false, int points = kNamePoints,
                      int textY = 0) {
    GlyphRaster r;
    r.setFace(face);
    r.setBold(bold);
    r.setPoints(points);
    r.setTextY(textY);
    r.draw(text);
    return r;
}

std::string repeat(const char* ch, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ch;
    return s;
}

// A control on a clock the test moves.
struct Strip : testing::Test {
    std::int64_t now = 0;
    ChimeiCtl_C2 ctl;
    Strip() {
        ctl.setScrollClock([this] { return now; });
    }
    QTimer* frameTimer() { return ctl.findChild<QTimer*>("scrollFrameTimer"); }
};

using ChimeiCtl = Strip;

}  // namespace

// ---- properties ----

TEST(ChimeiCtlProperties, NewControlDefaultsAndStructure) {
    ChimeiCtl_C2 c;
    EXPECT_EQ(c.BackColor(), 8421504);
    EXPECT_EQ(c.ForeColor(), kOrange);
    EXPECT_EQ(c.Speed(), 5);
    EXPECT_EQ(c.ScrollStartWait(), 1500);
    EXPECT_EQ(c.Mode(), 0);
    EXPECT_EQ(c.Appearance(), 1);
    EXPECT_EQ(c.FontMode(), 0);
    EXPECT_FALSE(c.FontBold());
    EXPECT_EQ(c.TsugiwaMode(), 0);
    EXPECT_EQ(c.TsugiwaColor(), 7977471);
    EXPECT_EQ(c.TsugiwaFontMode(), 0);
    EXPECT_FALSE(c.TsugiwaBold());
    EXPECT_EQ(c.size(), QSize(432, 56));
    EXPECT_EQ(c.Picture2()->geometry(), QRect(0, 0, 432, 58));
    EXPECT_EQ(c.Picture1()->geometry(), QRect(0, -1, 432, 56));
    EXPECT_EQ(c.Picture1()->parentWidget(), c.Picture2());
    EXPECT_EQ(c.Picture3().image().size(), QSize(18, 18));
    EXPECT_FALSE(c.isScrolling());
}

TEST(ChimeiCtlProperties, TsugiwaModeOutOfRangeBecomesZero) {
    ChimeiCtl_C2 c;
    for (std::int16_t v : {1, 2}) {
        c.setTsugiwaMode(v);
        EXPECT_EQ(c.TsugiwaMode(), v);
    }
    for (std::int16_t v : {3, -1, 300}) {
        c.setTsugiwaMode(2);
        c.setTsugiwaMode(v);
        EXPECT_EQ(c.TsugiwaMode(), 0) << v;
    }
}

TEST(ChimeiCtlProperties, SettersReportTheirPropertyAndStoreOthersUnchanged) {
    ChimeiCtl_C2 c;
    QSignalSpy spy(&c, &ChimeiCtl_C2::propertyChanged);
    c.setFontMode(9);
    c.setTsugiwaFontMode(-1);
    c.setSpeed(-3);
    c.setScrollStartWait(-10);
    EXPECT_EQ(c.FontMode(), 9);
    EXPECT_EQ(c.TsugiwaFontMode(), -1);
    EXPECT_EQ(c.Speed(), -3);
    EXPECT_EQ(c.ScrollStartWait(), -10);
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0).at(0).toString(), "FontMode");
    EXPECT_EQ(spy.at(3).at(0).toString(), "ScrollStartWait");
}

TEST(ChimeiCtlProperties, PersistedKeysAndTheirDefaults) {
    ChimeiCtl_C2 c;
    PropertyBag empty;
    c.readProperties(empty);
    // A missing key reads as its stored default, which for ForeColor is not
    // the new control's colour.
    EXPECT_EQ(c.ForeColor(), 48895);
    EXPECT_EQ(c.BackColor(), 8421504);
    EXPECT_EQ(c.Speed(), 5);
    PropertyBag out;
    c.writeProperties(out);
    EXPECT_TRUE(out.values().empty());

    PropertyBag bag;
    bag.write("BackColor", 0x202020LL, 0LL);
    bag.write("ForeColor", static_cast<long long>(kOrange), 0LL);
    bag.write("Speed", 40LL, 0LL);
    bag.write("ScrollStartWait", 250LL, 0LL);
    bag.write("Mode", 3LL, 0LL);
    bag.write("Appearance", 0LL, 1LL);
    bag.write("FontMode", 4LL, 0LL);
    bag.write("FontBold", -1LL, 0LL);
    bag.write("TsugiwaMode", 7LL, 0LL);  // read without the setter's check
    bag.write("TsugiwaColor", 255LL, 0LL);
    bag.write("TsugiwaFontMode", 2LL, 0LL);
    bag.write("TsugiwaBold", -1LL, 0LL);
    c.readProperties(bag);
    EXPECT_EQ(c.BackColor(), 0x202020);
    EXPECT_EQ(c.Picture2()->palette().color(QPalette::Window).rgb(), rgb(0x202020));
    EXPECT_EQ(c.ForeColor(), kOrange);
    EXPECT_EQ(c.Speed(), 40);
    EXPECT_EQ(c.ScrollStartWait(), 250);
    EXPECT_EQ(c.Mode(), 3);
    EXPECT_EQ(c.Appearance(), 0);
    EXPECT_EQ(c.FontMode(), 4);
    EXPECT_TRUE(c.FontBold());
    EXPECT_FALSE(c.Picture3().bold());  // the raster follows at the next cell
    EXPECT_EQ(c.TsugiwaMode(), 7);
    EXPECT_EQ(c.TsugiwaColor(), 255);
    EXPECT_EQ(c.TsugiwaFontMode(), 2);
    EXPECT_TRUE(c.TsugiwaBold());

    PropertyBag back;
    c.writeProperties(back);
    EXPECT_EQ(back.values(), bag.values());
}

// ---- layout on the surface ----

TEST_F(ChimeiCtl, RouteSettingTextFillsFourCellsAndNothingElse) {
    ctl.SetChimei("系統設定");
    EXPECT_FALSE(ctl.isScrolling());
    EXPECT_EQ(ctl.Picture1()->width(), 432);
    const int cells[] = {27, 135, 243, 351};
    int perCell[4] = {};
    for (QPoint p : litPixels(ctl)) {
        int cell = -1;
        for (int c = 0; c < 4; ++c)
            if (p.x() >= cells[c] && p.x() < cells[c] + 53 && p.y() < 53) cell = c;
        ASSERT_GE(cell, 0) << "dot outside every cell at " << p.x() << "," << p.y();
        EXPECT_EQ(ctl.Picture1()->image().pixel(p), rgb(kOrange));
        ++perCell[cell];
    }
    for (int c = 0; c < 4; ++c) EXPECT_GT(perCell[c], 40) << "cell " << c;
    // Each cell holds exactly the dots of its character.
    const char* chars[] = {"系", "統", "設", "定"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(dotsIn(ctl, cells[c], 0, kOrange), dotsOf(reference(chars[c]), cells[c], 0));
}

TEST_F(ChimeiCtl, EachBlackRasterPixelIsATwoByTwoDot) {
    std::int32_t x = 60, y = 0;
    std::string text = "口";
    ctl.DrawDot54(x, y, text);
    const GlyphRaster ref = reference("口");
    const QImage& img = ctl.Picture1()->image();
    for (int i = 0; i < kRasterSize; ++i)
        for (int j = 0; j < kRasterSize; ++j) {
            const QRgb want = ref.isBlack(i, j) ? rgb(kOrange) : rgb(ctl.BackColor());
            for (int dx = 0; dx < 3; ++dx)
                for (int dy = 0; dy < 3; ++dy) {
                    const QRgb expect = (dx < 2 && dy < 2) ? want : rgb(ctl.BackColor());
                    ASSERT_EQ(img.pixel(x + 3 * i + dx, y + 3 * j + dy), expect)
                        << i << "," << j << " +" << dx << "," << dy;
                }
        }
}

TEST_F(ChimeiCtl, SurfaceWidthAndScrollByLength) {
    struct Case {
        int n;
        std::int16_t tsugiwa;
        int width;
        bool scrolls;
    };
    for (const Case& c : {Case{6, 1, 432, false}, Case{7, 1, 486, true}, Case{8, 0, 432, false}, Case{9, 0, 486, true},
                          Case{20, 2, 1188, true}}) {
        SCOPED_TRACE(testing::Message() << c.n << " tsugiwa " << c.tsugiwa);
        ctl.setTsugiwaMode(c.tsugiwa);
        ctl.SetChimei(repeat("駅", c.n));
        EXPECT_EQ(ctl.Picture1()->width(), c.width);
        EXPECT_EQ(ctl.Picture1()->image().width(), c.width);
        EXPECT_EQ(ctl.isScrolling(), c.scrolls);
        EXPECT_EQ(frameTimer()->isActive(), c.scrolls);
        EXPECT_EQ(ctl.Picture1()->x(), 0);
    }
    // Six after the prefix: the last cell ends at the strip's edge.
    ctl.setTsugiwaMode(1);
    ctl.SetChimei(repeat("駅", 6));
    EXPECT_EQ(dotsIn(ctl, 378, 0, kOrange), dotsOf(reference("駅"), 378, 0));
}

TEST_F(ChimeiCtl, OneCharacterIsCentredWhetherFullOrHalfWidth) {
    ctl.SetChimei("駅");
    EXPECT_EQ(dotsIn(ctl, 188, 0, kOrange), dotsOf(reference("駅"), 188, 0));
    ctl.setTsugiwaMode(2);
    ctl.SetChimei("駅");
    EXPECT_EQ(dotsIn(ctl, 242, 0, kOrange), dotsOf(reference("駅"), 242, 0));
    // "A" is a cell of its own, beside 「次は」 and not over it.
    ctl.SetChimei("A");
    EXPECT_EQ(dotsIn(ctl, 242, 0, kOrange), dotsOf(reference("A"), 242, 0));
    EXPECT_TRUE(dotsIn(ctl, 0, 0, kOrange).empty());
    EXPECT_FALSE(dotsIn(ctl, 0, 0, ctl.TsugiwaColor()).empty());
}

TEST_F(ChimeiCtl, NamesWithAnOddByteCountAreDrawnToTheLastCharacter) {
    struct Case {
        const char* text;
        std::int16_t tsugiwa;
        std::vector<std::pair<int, const char*>> cells;  // x and what it shows
    };
    const std::vector<Case> cases = {
        {"十二系統1", 0, {{27, "十"}, {108, "二"}, {189, "系"}, {270, "統"}, {351, "1"}}},
        {"十二系統1", 1, {{108, "十"}, {175, "二"}, {242, "系"}, {309, "統"}, {376, "1"}}},
        {"渋谷A", 0, {{54, "渋"}, {189, "谷"}, {324, "A"}}},
        {"ﾄｳｷｮｳｴｷ", 0, {{27, "ﾄｳ"}, {135, "ｷｮ"}, {243, "ｳｴ"}, {351, "ｷ"}}},
        {"駅A", 0, {{81, "駅"}, {297, "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " tsugiwa " << c.tsugiwa);
        ctl.setTsugiwaMode(c.tsugiwa);
        ctl.SetChimei(c.text);
        EXPECT_FALSE(ctl.isScrolling());
        std::size_t dots = 0;
        for (const auto& [x, piece] : c.cells) {
            const auto want = dotsOf(reference(piece), x, 0);
            ASSERT_FALSE(want.empty()) << piece;
            EXPECT_EQ(dotsIn(ctl, x, 0, kOrange), want) << piece << " at " << x;
            dots += want.size();
        }
        // Nothing else in the name's colour: no character drawn over another.
        std::size_t lit = 0;
        for (QPoint p : litPixels(ctl))
            if (ctl.Picture1()->image().pixel(p) == rgb(kOrange)) ++lit;
        EXPECT_EQ(lit, 4 * dots);
    }
}

TEST_F(ChimeiCtl, SplitDoubleByteCharacterDrawsWithoutCrashing) {
    // "A駅": the pieces "A" + lone lead byte and the lone trail byte "w" take
    // the two cells of a three-byte text; nothing is drawn elsewhere.
    ctl.SetChimei("A駅");
    const auto lit = litPixels(ctl);
    ASSERT_FALSE(lit.empty());
    for (QPoint p : lit) {
        const bool inCell = (p.x() >= 81 && p.x() < 81 + 53) || (p.x() >= 297 && p.x() < 297 + 53);
        EXPECT_TRUE(inCell) << p.x();
    }
    EXPECT_EQ(dotsIn(ctl, 297, 0, kOrange), dotsOf(reference("w"), 297, 0));
}

TEST_F(ChimeiCtl, SubstitutionIsDrawnAndWrittenBack) {
    std::int32_t x = 0, y = 0;
    std::string piece = "↓";
    ctl.DrawDot54(x, y, piece);
    EXPECT_EQ(piece, "→");
    EXPECT_EQ(dotsIn(ctl, 0, 0, kOrange), dotsOf(reference("→"), 0, 0));
    // A piece of two such characters is drawn as it is.
    x = 100;
    piece = "丨丨";
    ctl.DrawDot54(x, y, piece);
    EXPECT_EQ(piece, "丨丨");
    EXPECT_EQ(dotsIn(ctl, 100, 0, kOrange), dotsOf(reference("丨丨"), 100, 0));
    // SetChimei cuts a text of them into one-character pieces.
    ctl.SetChimei("丨丨");
    EXPECT_EQ(dotsIn(ctl, 81, 0, kOrange), dotsOf(reference("ー"), 81, 0));
    EXPECT_EQ(dotsIn(ctl, 297, 0, kOrange), dotsOf(reference("ー"), 297, 0));
}

TEST_F(ChimeiCtl, CellsAreDrawnInTheFaceOfTheFontRule) {
    struct Case {
        std::int16_t mode;
        const char* text;
        Face face;
    };
    for (const Case& c : {Case{2, "駅", Face::Gothic}, Case{2, "バ", Face::Mincho}, Case{4, "１", Face::Gothic},
                          Case{4, "駅", Face::Mincho}, Case{9, "バ", Face::Gothic}}) {
        ctl.setFontMode(c.mode);
        ctl.SetChimei(c.text);
        EXPECT_EQ(dotsIn(ctl, 188, 0, kOrange), dotsOf(reference(c.text, c.face), 188, 0)) << c.mode << " " << c.text;
    }
    // Bold cells.
    ctl.setFontMode(0);
    ctl.setFontBold(true);
    ctl.SetChimei("駅");
    EXPECT_EQ(dotsIn(ctl, 188, 0, kOrange), dotsOf(reference("駅", Face::Gothic, true), 188, 0));
}

// ---- the prefix ----

TEST_F(ChimeiCtl, SmallHaSitsFourRowsLowerInModeOne) {
    const std::int32_t tsugiwa = ctl.TsugiwaColor();
    ctl.setTsugiwaMode(1);
    ctl.SetChimei("市役所前");
    EXPECT_EQ(dotsIn(ctl, 0, 0, tsugiwa), dotsOf(reference("次"), 0, 0));
    EXPECT_EQ(dotsIn(ctl, 54, 0, tsugiwa), dotsOf(reference("は", Face::Gothic, false, kSmallPoints, 4), 54, 0));
    // The same small glyph drawn from the top starts 4 rows (12 pixels) higher.
    const auto topRow = [](const std::set<std::pair<int, int>>& dots) {
        int top = 1000;
        for (const auto& d : dots) top = std::min(top, d.second);
        return top;
    };
    const auto fromTop = dotsOf(reference("は", Face::Gothic, false, kSmallPoints, 0), 54, 0);
    ASSERT_FALSE(fromTop.empty());
    EXPECT_EQ(topRow(dotsIn(ctl, 54, 0, tsugiwa)), topRow(fromTop) + 12);
    // Mode 2: both at full size from the top.
    ctl.setTsugiwaMode(2);
    ctl.SetChimei("市役所前");
    EXPECT_EQ(dotsIn(ctl, 54, 0, tsugiwa), dotsOf(reference("は"), 54, 0));
    // The raster is back at full size and the top afterwards.
    EXPECT_EQ(ctl.Picture3().points(), kNamePoints);
    EXPECT_EQ(ctl.Picture3().textY(), 0);
}

TEST_F(ChimeiCtl, PrefixFacesAndTheFaceLeftBehind) {
    const std::int32_t tsugiwa = ctl.TsugiwaColor();
    ctl.setTsugiwaMode(2);
    ctl.setTsugiwaFontMode(1);
    ctl.SetChimei("駅");
    EXPECT_EQ(dotsIn(ctl, 0, 0, tsugiwa), dotsOf(reference("次", Face::Gothic), 0, 0));
    EXPECT_EQ(dotsIn(ctl, 54, 0, tsugiwa), dotsOf(reference("は", Face::Mincho), 54, 0));
    // Out of range: the face the raster has, here Mincho from the last
    // cell of a FontMode 1 name.
    ctl.setFontMode(1);
    ctl.setTsugiwaFontMode(5);
    ctl.SetChimei("駅");
    ctl.SetChimei("駅");
    EXPECT_EQ(dotsIn(ctl, 0, 0, tsugiwa), dotsOf(reference("次", Face::Mincho), 0, 0));
    EXPECT_EQ(dotsIn(ctl, 54, 0, tsugiwa), dotsOf(reference("は", Face::Mincho), 54, 0));
}

TEST_F(ChimeiCtl, PrefixWeightFollowsTheLastNameCellUnlessTsugiwaBold) {
    const std::int32_t tsugiwa = ctl.TsugiwaColor();
    const auto regular = dotsOf(reference("次"), 0, 0);
    const auto bold = dotsOf(reference("次", Face::Gothic, true), 0, 0);
    ASSERT_NE(regular, bold);
    // FontBold read from the bag: the raster is still regular, so the first
    // prefix is regular; the cells drawn after it are bold, and so is every
    // later prefix.
    PropertyBag bag;
    bag.write("FontBold", -1LL, 0LL);
    bag.write("TsugiwaMode", 2LL, 0LL);
    ctl.readProperties(bag);
    ctl.SetChimei("駅");
    EXPECT_EQ(dotsIn(ctl, 0, 0, tsugiwa), regular);
    ctl.SetChimei("駅");
    EXPECT_EQ(dotsIn(ctl, 0, 0, tsugiwa), bold);
    // FontBold set through its setter takes effect at once.
    ChimeiCtl_C2 other;
    other.setTsugiwaMode(2);
    other.setFontBold(true);
    other.SetChimei("駅");
    EXPECT_EQ(dotsIn(other, 0, 0, tsugiwa), bold);
    // TsugiwaBold makes the prefix bold whatever the name.
    ChimeiCtl_C2 third;
    third.setTsugiwaMode(1);
    third.setTsugiwaBold(true);
    third.SetChimei("駅");
    EXPECT_EQ(dotsIn(third, 0, 0, tsugiwa), bold);
    EXPECT_EQ(dotsIn(third, 188 + 54, 0, kOrange), dotsOf(reference("駅"), 188 + 54, 0));  // the name stays regular
}

// ---- colours ----

TEST_F(ChimeiCtl, BackColorBlanksTheStripAndForeColorKeepsOldDots) {
    ctl.SetChimei("系統設定");
    ctl.setBackColor(0x202020);
    for (int y = 0; y < ctl.Picture1()->image().height(); ++y)
        for (int x = 0; x < ctl.Picture1()->image().width(); ++x)
            ASSERT_EQ(ctl.Picture1()->image().pixel(x, y), rgb(0x202020));
    EXPECT_EQ(ctl.Picture2()->palette().color(QPalette::Window).rgb(), rgb(0x202020));

    ctl.SetChimei("駅");
    ctl.setForeColor(0x00FF00);
    EXPECT_FALSE(dotsIn(ctl, 188, 0, kOrange).empty());
    EXPECT_TRUE(dotsIn(ctl, 188, 0, 0x00FF00).empty());
    ctl.SetChimei("駅");
    EXPECT_TRUE(dotsIn(ctl, 188, 0, kOrange).empty());
    EXPECT_FALSE(dotsIn(ctl, 188, 0, 0x00FF00).empty());
}

// ---- the scroll ----

TEST_F(ChimeiCtl, LongNameRestsThenMovesWithTheClock) {
    ctl.setSpeed(0);
    QSignalSpy spy(&ctl, &ChimeiCtl_C2::propertyChanged);
    ctl.SetChimei(repeat("駅", 9));
    EXPECT_TRUE(ctl.isScrolling());
    EXPECT_EQ(ctl.Speed(), 1);  // 0 becomes 1 through the setter
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Speed");
    ctl.setSpeed(5);

    now = 1499 * kMs;
    ctl.advanceScroll();
    EXPECT_EQ(ctl.Picture1()->x(), 0);
    now = 1500 * kMs + 4000 * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    EXPECT_EQ(ctl.Picture1()->x(), -100);
    EXPECT_EQ(ctl.Picture1()->y(), -1);
    // End of the pass at -918: back to 0.
    now = 1500 * kMs + 36720 * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    EXPECT_EQ(ctl.Picture1()->x(), 0);
    EXPECT_EQ(ctl.scrollModel().passes(), 1);
}

TEST_F(ChimeiCtl, SpeedChangeAppliesFromTheNextStep) {
    ctl.setScrollStartWait(0);
    ctl.SetChimei(repeat("駅", 12));
    now = 800 * ScrollModel::kStepPeriodNs;   // 800 steps at 5 = 20 px
    ctl.setSpeed(100);                        // the steps so far keep speed 5
    now += 200 * ScrollModel::kStepPeriodNs;  // 200 steps at 100 = 100 px
    ctl.advanceScroll();
    EXPECT_EQ(ctl.Picture1()->x(), -120);
}

TEST_F(ChimeiCtl, NewTextStopsTheScrollButTheEmptyTextDoesNot) {
    ctl.SetChimei(repeat("駅", 10));
    now = 1500 * kMs + 4000 * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    ASSERT_EQ(ctl.Picture1()->x(), -100);

    // The empty text blanks the surface and leaves it moving.
    ctl.SetChimei("");
    EXPECT_TRUE(ctl.isScrolling());
    EXPECT_TRUE(litPixels(ctl).empty());
    EXPECT_EQ(ctl.Picture1()->width(), 540);
    now += 400 * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    EXPECT_EQ(ctl.Picture1()->x(), -110);

    // A short text stops it and is laid out from the start.
    ctl.SetChimei("市役所前");
    EXPECT_FALSE(ctl.isScrolling());
    EXPECT_FALSE(frameTimer()->isActive());
    EXPECT_EQ(ctl.Picture1()->x(), 0);
    EXPECT_EQ(ctl.Picture1()->width(), 432);
    now += 4000 * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    EXPECT_EQ(ctl.Picture1()->x(), 0);

    // A long text starts a fresh pass with its rest.
    ctl.SetChimei(repeat("駅", 10));
    now += 1499 * kMs;
    ctl.advanceScroll();
    EXPECT_EQ(ctl.Picture1()->x(), 0);
}

// The dots the strip shows (the bezel with the surface in it) in the cell
// whose left edge is at x on the strip, top-left pixel of each.
std::set<std::pair<int, int>> shownDotsAt(ChimeiCtl_C2& c, int x, std::int32_t colour) {
    const QImage shown = c.Picture2()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::set<std::pair<int, int>> dots;
    for (int i = 0; i < kRasterSize; ++i)
        for (int j = 0; j < kRasterSize; ++j) {
            const int px = x + 3 * i, py = 3 * j - 1;  // the surface sits one pixel up
            if (py >= 0 && shown.pixel(px, py) == rgb(colour)) dots.insert({3 * i, 3 * j});
        }
    return dots;
}

TEST_F(ChimeiCtl, LongestNameIsDrawnOnlyWhereItIsSeenAndScrollsToItsLastCharacter) {
    // 65,535 bytes, the longest name a fare file holds: 32,767 full-width
    // characters and a trailing single byte, 32,768 cells.
    const std::string name = repeat("駅", 32767) + "A";
    ctl.setSpeed(2000);  // 10 pixels a step
    const auto started = std::chrono::steady_clock::now();
    ctl.SetChimei(name);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "a human would notice this";
    ASSERT_TRUE(ctl.isScrolling());
    EXPECT_EQ(ctl.Picture1()->width(), 32768 * 54);
    // Only a part the size of a few strips is held as an image.
    EXPECT_EQ(ctl.Picture1()->image().width(), DotSurface::kImageSpan);
    EXPECT_EQ(dotsIn(ctl, 0, 0, kOrange), dotsOf(reference("駅"), 0, 0));
    EXPECT_EQ(shownDotsAt(ctl, 54, kOrange), dotsOf(reference("駅"), 0, 0));

    // Scrolled on until the last cell (at 32,767 × 54) is 118 pixels into
    // the strip: it is drawn, and shown.
    const int lastCell = 32767 * 54;
    now = 1500 * kMs + std::int64_t{(lastCell - 118) / 10} * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    ASSERT_EQ(ctl.Picture1()->x(), -(lastCell - 118));
    EXPECT_EQ(ctl.Picture1()->image().width(), DotSurface::kImageSpan);
    const int inImage = lastCell - ctl.Picture1()->imageLeft();
    EXPECT_EQ(dotsIn(ctl, inImage, 0, kOrange), dotsOf(reference("A"), inImage, 0));
    EXPECT_EQ(shownDotsAt(ctl, 118, kOrange), dotsOf(reference("A"), 0, 0));
    EXPECT_EQ(shownDotsAt(ctl, 118 - 54, kOrange), dotsOf(reference("駅"), 0, 0));

    // The next pass starts from the first cell again.
    now += std::int64_t{(432 + 118 + 54) / 10 + 1} * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    EXPECT_EQ(ctl.scrollModel().passes(), 1);
    EXPECT_EQ(ctl.Picture1()->x(), 0);
    EXPECT_EQ(shownDotsAt(ctl, 0, kOrange), dotsOf(reference("駅"), 0, 0));

    // A later text still stops the scroll and blanks what was held.
    ctl.SetChimei("駅");
    EXPECT_FALSE(ctl.isScrolling());
    EXPECT_EQ(ctl.Picture1()->imageLeft(), 0);
    EXPECT_EQ(dotsIn(ctl, 188, 0, kOrange), dotsOf(reference("駅"), 188, 0));
}

TEST_F(ChimeiCtl, CellsDrawnLaterKeepTheLookTheTextWasLaidOutWith) {
    // ForeColor changed during the scroll: dots already drawn keep their
    // colour, and so do the cells that come into view later.
    ctl.setSpeed(2000);
    ctl.SetChimei(repeat("駅", 200));
    ctl.setForeColor(0x00FF00);
    now = 1500 * kMs + std::int64_t{5000 / 10} * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    ASSERT_EQ(ctl.Picture1()->x(), -5000);
    EXPECT_EQ(shownDotsAt(ctl, 5022 - 5000, kOrange), dotsOf(reference("駅"), 0, 0));  // cell 93 at 5022
    EXPECT_TRUE(shownDotsAt(ctl, 5022 - 5000, 0x00FF00).empty());
    // The empty text blanks what is held and what comes into view.
    ctl.SetChimei("");
    now += std::int64_t{5000 / 10} * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    ASSERT_EQ(ctl.Picture1()->x(), -10000);
    EXPECT_TRUE(litPixels(ctl).empty());
}

TEST(ChimeiCtlAnimation, FrameTimerMovesTheTextWithTheRealClock) {
    ChimeiCtl_C2 c;
    c.show();
    c.setScrollStartWait(0);
    c.setSpeed(20);  // 400 pixels a second: a pass of 30 cells takes about 5 s
    c.SetChimei(repeat("駅", 30));
    QTest::qWait(150);
    EXPECT_LT(c.Picture1()->x(), -10);
    EXPECT_TRUE(c.findChild<QTimer*>("scrollFrameTimer")->isActive());
    c.SetChimei("駅");
    EXPECT_FALSE(c.findChild<QTimer*>("scrollFrameTimer")->isActive());
    EXPECT_EQ(c.Picture1()->x(), 0);
}

TEST(ChimeiCtlAnimation, FewerFramesKeepThePaceOfTheText) {
    // A host that shows the strip at half the rate: frames come half as
    // often, and each moves the text as far as the clock says.
    ChimeiCtl_C2 c;
    c.show();
    c.setScrollStartWait(0);
    c.setSpeed(20);
    c.SetChimei(repeat("駅", 30));
    c.setFrameIntervalMs(2 * ChimeiCtl_C2::kFrameIntervalMs);
    int frames = 0;
    QObject::connect(&c, &ChimeiCtl_C2::scrolled, [&] { ++frames; });
    QTest::qWait(330);
    EXPECT_EQ(c.findChild<QTimer*>("scrollFrameTimer")->interval(), 2 * ChimeiCtl_C2::kFrameIntervalMs);
    EXPECT_LE(frames, 11);
    EXPECT_GE(frames, 3);
    EXPECT_LT(c.Picture1()->x(), -100);  // 400 pixels a second
}

TEST(ChimeiCtlAnimation, RestSleepsInsteadOfTicking) {
    // During a rest the timer is set for the rest's end, not for frames.
    ChimeiCtl_C2 c;
    c.setScrollStartWait(3000);
    c.SetChimei(repeat("駅", 9));
    QTimer* t = c.findChild<QTimer*>("scrollFrameTimer");
    ASSERT_TRUE(t->isActive());
    EXPECT_GT(t->interval(), 2900);
}

// ---- re-entrancy ----

namespace {
// Runs `action` the when-th time the control lets events run.
struct OnDoEvents {
    std::function<void()> action;
    int calls = 0;
    testsupport::ScopedDoEvents seam;
    explicit OnDoEvents(int when, std::function<void()> a)
        : action(std::move(a)), seam([this, when] {
              if (++calls == when) action();
          }) {}
};
}  // namespace

TEST_F(ChimeiCtl, HandlerRunAfterDrawingMayLayOutANewerText) {
    ChimeiCtl_C2 expected;
    expected.SetChimei("市役所前");
    {
        // The second let-run of the outer call (after its drawing) runs a
        // handler that shows a short name: that name stands, and the outer
        // long text does not start its scroll.
        OnDoEvents hook(2, [this] { ctl.SetChimei("市役所前"); });
        ctl.SetChimei(repeat("駅", 12));
    }
    EXPECT_FALSE(ctl.isScrolling());
    EXPECT_EQ(ctl.Picture1()->image(), expected.Picture1()->image());
    {
        // A nested long name scrolls on its own.
        OnDoEvents hook(2, [this] { ctl.SetChimei(repeat("駅", 11)); });
        ctl.SetChimei("市役所前");
    }
    EXPECT_TRUE(ctl.isScrolling());
    EXPECT_EQ(ctl.Picture1()->width(), 594);
}

TEST_F(ChimeiCtl, HandlerRunBeforeDrawingIsDrawnOver) {
    ChimeiCtl_C2 expected;
    expected.SetChimei("系統設定");
    {
        OnDoEvents hook(1, [this] { ctl.SetChimei(repeat("駅", 12)); });
        ctl.SetChimei("系統設定");
    }
    EXPECT_FALSE(ctl.isScrolling());
    EXPECT_EQ(ctl.Picture1()->image(), expected.Picture1()->image());
}
