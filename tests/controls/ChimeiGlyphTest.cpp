#include "controls/ChimeiGlyph.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <vector>

using namespace controls::chimei;

namespace {

int blackCount(const GlyphRaster& r) {
    int n = 0;
    for (int i = 0; i < kRasterSize; ++i)
        for (int j = 0; j < kRasterSize; ++j) n += r.isBlack(i, j);
    return n;
}

// First and last rows with a black pixel.
std::pair<int, int> inkRows(const GlyphRaster& r) {
    int top = -1, bottom = -1;
    for (int j = 0; j < kRasterSize; ++j)
        for (int i = 0; i < kRasterSize; ++i)
            if (r.isBlack(i, j)) {
                if (top < 0) top = j;
                bottom = j;
            }
    return {top, bottom};
}

GlyphRaster drawn(const char* text, Face face = Face::Gothic, bool bold = false) {
    GlyphRaster r;
    r.setFace(face);
    r.setBold(bold);
    r.draw(text);
    return r;
}

}  // namespace

TEST(ChimeiGlyph, SingleCharacterPiecesAreSubstituted) {
    EXPECT_EQ(substituteGlyph("丨"), "ー");
    EXPECT_EQ(substituteGlyph("｜"), "－");
    EXPECT_EQ(substituteGlyph("↓"), "→");
    EXPECT_EQ(substituteGlyph("↑"), "←");
    // Only a piece that is exactly the character.
    EXPECT_EQ(substituteGlyph("丨丨"), "丨丨");
    EXPECT_EQ(substituteGlyph("↓A"), "↓A");
    EXPECT_EQ(substituteGlyph("ー"), "ー");
    EXPECT_EQ(substituteGlyph(""), "");
}

TEST(ChimeiGlyph, CodeOfTheFirstCharacter) {
    EXPECT_EQ(firstCharCode("駅").code, 0x8977);
    EXPECT_TRUE(firstCharCode("駅").doubleByte);
    EXPECT_EQ(firstCharCode("A駅").code, 0x41);
    EXPECT_FALSE(firstCharCode("A駅").doubleByte);
    EXPECT_EQ(firstCharCode("ｱ").code, 0xB1);  // half-width katakana: one byte
    EXPECT_FALSE(firstCharCode("ｱ").doubleByte);
    EXPECT_EQ(firstCharCode("\xEF\xBF\xBD").code, '?');  // no code: written as '?'
    EXPECT_EQ(firstCharCode("").code, 0);
}

TEST(ChimeiGlyph, FontModeChoosesTheFaceByCode) {
    struct Case {
        std::int16_t mode;
        const char* text;
        Face face;
    };
    const Face G = Face::Gothic, M = Face::Mincho;
    const std::vector<Case> cases = {
        // 2: kanji Gothic, everything else Mincho — but single bytes Gothic.
        {2, "駅", G},
        {2, "バ", M},
        {2, "Ａ", M},
        {2, "１", M},
        {2, "A", G},
        {2, "亜", G},
        {2, "ー", M},
        // 3: the reverse.
        {3, "駅", M},
        {3, "バ", G},
        {3, "A", M},
        // 4: full-width digits and letters Gothic, the rest Mincho.
        {4, "Ａ", G},
        {4, "１", G},
        {4, "ｚ", G},
        {4, "駅", M},
        {4, "バ", M},
        {4, "A", M},
        {4, "1", M},
        // 0 and 1, and every value out of range.
        {0, "駅", G},
        {1, "A", M},
        {1, "駅", M},
        {9, "駅", G},
        {9, "バ", G},
        {5, "Ａ", G},
        {-1, "Ａ", G},
        {-1, "A", G},
    };
    for (const Case& c : cases)
        EXPECT_EQ(faceForFontMode(c.mode, firstCharCode(c.text)), c.face) << "mode " << c.mode << " " << c.text;
}

TEST(ChimeiGlyph, PrefixFontModes) {
    const Face G = Face::Gothic, M = Face::Mincho;
    EXPECT_EQ(prefixFaces(0), std::pair(G, G));
    EXPECT_EQ(prefixFaces(1), std::pair(G, M));
    EXPECT_EQ(prefixFaces(2), std::pair(M, M));
    EXPECT_EQ(prefixFaces(3), std::pair(M, G));
    EXPECT_FALSE(prefixFaces(4).has_value());
    EXPECT_FALSE(prefixFaces(-1).has_value());
}

TEST(ChimeiGlyph, FacesAreTheInstalledStandIns) {
    EXPECT_EQ(familyOf(Face::Gothic), "IPAGothic");
    EXPECT_EQ(familyOf(Face::Mincho), "IPAMincho");
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains("IPAGothic"));
    EXPECT_TRUE(families.contains("IPAMincho"));
    EXPECT_EQ(emPixels(kNamePoints), 19);
    EXPECT_EQ(emPixels(kSmallPoints), 16);
}

TEST(ChimeiGlyph, RasterIsPureBlackOnWhite) {
    // Smoothing off: every pixel is exactly black or exactly white, in both
    // faces and weights, so no edge pixel is lost to the black test.
    for (Face face : {Face::Gothic, Face::Mincho})
        for (bool bold : {false, true}) {
            GlyphRaster r = drawn("駅", face, bold);
            for (int y = 0; y < kRasterSize; ++y)
                for (int x = 0; x < kRasterSize; ++x) {
                    QRgb c = r.image().pixel(x, y) & 0xFFFFFF;
                    ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y;
                }
        }
}

TEST(ChimeiGlyph, FullWidthGlyphFillsTheRasterFromTheCellTop) {
    // The text cell's top is the raster's top, so a kanji spans nearly all
    // 18 rows: it starts within the first three and reaches the last.
    for (const char* text : {"駅", "国", "前"}) {
        auto [top, bottom] = inkRows(drawn(text));
        EXPECT_LE(top, 2) << text;
        EXPECT_GE(top, 0) << text;
        EXPECT_EQ(bottom, kRasterSize - 1) << text;
    }
    // A long bar sits in the middle rows.
    auto [top, bottom] = inkRows(drawn("ー"));
    EXPECT_GE(top, 7);
    EXPECT_LE(bottom, 10);
}

TEST(ChimeiGlyph, TextPositionMovesTheGlyphDown) {
    GlyphRaster r;
    r.setPoints(kSmallPoints);
    r.draw("は");
    const auto at0 = inkRows(r);
    r.clear();
    EXPECT_EQ(blackCount(r), 0);
    r.setTextY(4);
    r.draw("は");
    const auto at4 = inkRows(r);
    EXPECT_EQ(at4.first, at0.first + 4);
    // clear() puts the text position back at the top.
    r.clear();
    EXPECT_EQ(r.textY(), 0);
}

TEST(ChimeiGlyph, WeightFaceAndSizeChangeTheDots) {
    const int regular = blackCount(drawn("駅"));
    EXPECT_GT(blackCount(drawn("駅", Face::Gothic, true)), regular);
    EXPECT_NE(drawn("駅", Face::Mincho).image(), drawn("駅").image());
    GlyphRaster small;
    small.setPoints(kSmallPoints);
    small.draw("駅");
    EXPECT_LT(blackCount(small), regular);
}
