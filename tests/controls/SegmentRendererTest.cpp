#include "controls/SegmentRenderer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

namespace seg = controls::segments;

namespace {

// Colours chosen so that each shows in a channel of its own: black
// background, blue unlit, red lit (0x00BBGGRR).
constexpr std::int32_t kBack = 0x000000;
constexpr std::int32_t kUnlit = 0xFF0000;
constexpr std::int32_t kLit = 0x0000FF;

struct Variant {
    int style;
    int size;
};

std::string name(const Variant& v) { return "style " + std::to_string(v.style) + " size " + std::to_string(v.size); }

const std::vector<Variant>& everyVariant() {
    static const std::vector<Variant> all = [] {
        std::vector<Variant> v;
        for (int style : {0, 1, 2})
            for (int size : {0, 1, 2, 3}) v.push_back({style, size});
        return v;
    }();
    return all;
}

QImage face(const Variant& v, int keta, const std::string& lit) {
    const auto cell = seg::cellSize(v.size);
    QImage img(cell.width * keta, cell.height, QImage::Format_RGB32);
    seg::FaceStyle s;
    s.degitStyle = v.style;
    s.degitSize = v.size;
    s.backColor = kBack;
    s.unlitColor = kUnlit;
    s.litColor = kLit;
    seg::drawFace(img, keta, lit, s);
    return img;
}

// Pixels that the lit colour reached.
bool lit(QRgb p) { return qRed(p) > 0; }

}  // namespace

TEST(SegmentRenderer, EveryGlyphAdvancesByOneCellAndFitsTheControlHeight) {
    const std::vector<std::pair<int, seg::CellSize>> cells = {{0, {13, 20}}, {1, {17, 26}}, {2, {19, 29}},
                                                              {3, {11, 15}}, {7, {13, 20}}, {-1, {13, 20}}};
    for (auto [size, expected] : cells) {
        auto cell = seg::cellSize(size);
        EXPECT_EQ(cell.width, expected.width) << size;
        EXPECT_EQ(cell.height, expected.height) << size;
    }
    for (const Variant& v : everyVariant()) {
        const auto cell = seg::cellSize(v.size);
        const auto& font = seg::DigitFont::get(v.style, v.size, true);
        EXPECT_EQ(font.advance(), cell.width) << name(v);
        EXPECT_EQ(seg::textWidth(3, font, 0), 3 * cell.width) << name(v);
        // Drawn from y = -1: the box's first row (above the face) must stay
        // empty, or the top of the digits would be cut off.
        const auto& eight = font.coverage(seg::kAllSegments);
        ASSERT_EQ(eight.size(), static_cast<std::size_t>(cell.width * (cell.height + 1)));
        for (int x = 0; x < cell.width; ++x) EXPECT_EQ(eight[x], 0) << name(v) << " x " << x;
        // The digit keeps a margin at the bottom of the control as well.
        const std::size_t lastRow = static_cast<std::size_t>(cell.height) * cell.width;
        for (int x = 0; x < cell.width; ++x) EXPECT_EQ(eight[lastRow + x], 0) << name(v) << " x " << x;
    }
}

// On real pixels: every character lights only where "8" lights, "8" and
// "0" differ by exactly the middle segment, and the segments are crisp.
TEST(SegmentRenderer, CharactersAreSubsetsOfEightAtTheSamePlace) {
    const std::string chars = "0123456789- AbCcdEFGHhJLnoPqrStUuy_";
    for (const Variant& v : everyVariant()) {
        const QImage eight = face(v, 1, "8");
        for (char c : chars) {
            const QImage one = face(v, 1, std::string(1, c));
            int litPixels = 0;
            for (int y = 0; y < one.height(); ++y)
                for (int x = 0; x < one.width(); ++x) {
                    const bool here = lit(one.pixel(x, y));
                    litPixels += here;
                    if (here) {
                        EXPECT_TRUE(lit(eight.pixel(x, y))) << name(v) << " '" << c << "' at " << x << "," << y;
                    }
                }
            EXPECT_EQ(litPixels > 0, c != ' ') << name(v) << " '" << c << "'";
        }

        const QImage zero = face(v, 1, "0"), minus = face(v, 1, "-");
        for (int y = 0; y < eight.height(); ++y)
            for (int x = 0; x < eight.width(); ++x)
                EXPECT_EQ(eight.pixel(x, y) != zero.pixel(x, y), lit(minus.pixel(x, y)))
                    << name(v) << " at " << x << "," << y;
    }
}

TEST(SegmentRenderer, SegmentsAreSeparateAndCrisp) {
    for (const Variant& v : everyVariant()) {
        const auto& font = seg::DigitFont::get(v.style, v.size, true);
        const int w = font.advance(), h = font.boxHeight();
        const auto& eight = font.coverage(seg::kAllSegments);
        std::vector<int> owners(eight.size(), 0);
        for (int s = 0; s < 7; ++s) {
            const auto& one = font.coverage(static_cast<std::uint8_t>(1 << s));
            int solid = 0;
            std::vector<int> rowInk(static_cast<std::size_t>(h), 0), columnInk(static_cast<std::size_t>(w), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const auto a = one[static_cast<std::size_t>(y * w + x)];
                    if (a == 0) continue;
                    solid += a == 255;
                    ++owners[static_cast<std::size_t>(y * w + x)];
                    rowInk[static_cast<std::size_t>(y)] += a;
                    columnInk[static_cast<std::size_t>(x)] += a;
                }
            EXPECT_GT(solid, 0) << name(v) << " segment " << s;
            // Bars sit on whole pixels: across the fullest part of a crossbar
            // (and of an upright in the upright designs) a pixel is either
            // fully covered or not at all, never smeared over a half pixel.
            const bool crossbar = s == 0 || s == 3 || s == 6;
            if (crossbar) {
                const int x =
                    static_cast<int>(std::max_element(columnInk.begin(), columnInk.end()) - columnInk.begin());
                for (int y = 0; y < h; ++y) {
                    const auto a = one[static_cast<std::size_t>(y * w + x)];
                    EXPECT_TRUE(a == 0 || a == 255) << name(v) << " segment " << s << " row " << y << ": " << int(a);
                }
            } else if (v.style != 0) {
                const int y = static_cast<int>(std::max_element(rowInk.begin(), rowInk.end()) - rowInk.begin());
                for (int x = 0; x < w; ++x) {
                    const auto a = one[static_cast<std::size_t>(y * w + x)];
                    EXPECT_TRUE(a == 0 || a == 255) << name(v) << " segment " << s << " column " << x << ": " << int(a);
                }
            }
        }
        // Neighbouring segments may share an antialiased edge pixel, never a
        // solid one: a lit segment must not light its unlit neighbour.
        int shared = 0;
        for (std::size_t i = 0; i < eight.size(); ++i) shared += owners[i] > 1 && eight[i] == 255;
        EXPECT_EQ(shared, 0) << name(v);
    }
}

TEST(SegmentRenderer, BlankShowsOnlyUnlitSegmentsAndTheLampTestLightsThemAll) {
    for (const Variant& v : everyVariant()) {
        const QImage blank = face(v, 3, "");
        const QImage spaces = face(v, 3, "   ");
        const QImage lamp = face(v, 3, "888");
        EXPECT_EQ(blank, spaces) << name(v);
        int unlitSolid = 0;
        for (int y = 0; y < blank.height(); ++y)
            for (int x = 0; x < blank.width(); ++x) {
                const QRgb b = blank.pixel(x, y), l = lamp.pixel(x, y);
                EXPECT_EQ(qRed(b), 0) << name(v);
                EXPECT_EQ(qGreen(b), 0) << name(v);
                if (qBlue(b) == 255) {
                    ++unlitSolid;
                    EXPECT_EQ(l, qRgb(255, 0, 0)) << name(v) << " at " << x << "," << y;
                }
                // The lit "8"s lie exactly on the unlit ones: at most an
                // antialiased edge lets a little of the unlit colour through.
                EXPECT_LE(qBlue(l), 64) << name(v) << " at " << x << "," << y;
                EXPECT_EQ(qBlue(b) > 0, qRed(l) > 0) << name(v) << " at " << x << "," << y;
            }
        EXPECT_GT(unlitSolid, 0) << name(v);
    }
}

TEST(SegmentRenderer, LitTextIsRightAlignedCellByCell) {
    const Variant v{0, 2};
    const int w = seg::cellSize(v.size).width;
    const QImage five = face(v, 3, "5");
    const QImage fiveShifted = face(v, 3, "5 ");
    const QImage blank = face(v, 3, "");
    const QImage single = face(v, 1, "5");
    auto sameCell = [&](const QImage& a, int cellA, const QImage& b, int cellB) {
        return a.copy(cellA * w, 0, w, a.height()) == b.copy(cellB * w, 0, w, b.height());
    };
    EXPECT_TRUE(sameCell(five, 2, single, 0));
    EXPECT_TRUE(sameCell(five, 0, blank, 0));
    EXPECT_TRUE(sameCell(five, 1, blank, 1));
    EXPECT_TRUE(sameCell(fiveShifted, 1, single, 0));
    EXPECT_TRUE(sameCell(fiveShifted, 2, blank, 2));
    // A character without a form lights nothing but still takes its cell.
    const QImage unknown = face(v, 3, "あ5x");
    EXPECT_TRUE(sameCell(unknown, 0, blank, 0));
    EXPECT_TRUE(sameCell(unknown, 1, single, 0));
    EXPECT_TRUE(sameCell(unknown, 2, blank, 2));
    // Longer texts run off the left edge rather than wrapping.
    const QImage longer = face(v, 1, "45");
    EXPECT_EQ(longer, single);
}

TEST(SegmentRenderer, TheThreeDesignsDifferAndOtherStylesFallBackToTheFirst) {
    for (int size : {0, 1, 2, 3}) {
        const QImage a = face({0, size}, 1, "8"), b = face({1, size}, 1, "8"), c = face({2, size}, 1, "8");
        EXPECT_NE(a, b) << size;
        EXPECT_NE(b, c) << size;
        EXPECT_NE(a, c) << size;
        EXPECT_EQ(face({5, size}, 1, "8"), a) << size;
        EXPECT_EQ(face({-1, size}, 1, "8"), a) << size;
    }
}

// The regular weight is a pixel narrower and made for one pixel of extra
// spacing: together they keep the cell width.
TEST(SegmentRenderer, RegularWeightWithExtraSpacingKeepsTheCells) {
    for (int size : {0, 1, 2, 3}) {
        const auto& regular = seg::DigitFont::get(0, size, false);
        EXPECT_EQ(seg::textWidth(4, regular, 1), 4 * seg::cellSize(size).width) << size;
        const auto& bold = seg::DigitFont::get(0, size, true);
        int regularInk = 0, boldInk = 0;
        for (auto a : regular.coverage(seg::kAllSegments)) regularInk += a;
        for (auto a : bold.coverage(seg::kAllSegments)) boldInk += a;
        EXPECT_LT(regularInk, boldInk) << size;
    }
}

TEST(SegmentRenderer, ColoursAreReadAsBlueGreenRed) {
    EXPECT_EQ(seg::toRgb(7525112), qRgb(248, 210, 114));
    EXPECT_EQ(seg::toRgb(8421504), qRgb(128, 128, 128));
    EXPECT_EQ(seg::toRgb(static_cast<std::int32_t>(0x80FF0000)), qRgb(0, 0, 255));
}
