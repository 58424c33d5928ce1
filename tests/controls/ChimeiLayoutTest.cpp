#include "controls/ChimeiLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using controls::chimei::cutPieces;
using controls::chimei::Layout;
using controls::chimei::layoutFor;
using controls::chimei::Piece;

namespace {

std::string fullWidth(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "駅";
    return s;
}

struct Row {
    int n;
    bool prefix;
    int x0, pitch, k, width;
    bool scrolls;
};

}  // namespace

TEST(ChimeiLayout, FullWidthNamesFollowTheCellTable) {
    const std::vector<Row> rows = {
        // without the prefix
        {0, false, 0, 0, 0, 432, false},
        {1, false, 188, 0, 2, 432, false},
        {2, false, 81, 216, 4, 432, false},
        {3, false, 54, 135, 6, 432, false},
        {4, false, 27, 108, 8, 432, false},
        {5, false, 27, 81, 10, 432, false},
        {6, false, 0, 75, 12, 432, false},
        {7, false, 0, 62, 14, 432, false},
        {8, false, 0, 54, 16, 432, false},
        {9, false, 0, 54, 18, 486, true},
        {10, false, 0, 54, 20, 540, true},
        // with it: the prefix adds two cells (four bytes)
        {0, true, 0, 0, 0, 432, false},
        {1, true, 242, 0, 6, 432, false},
        {2, true, 162, 162, 8, 432, false},
        {3, true, 135, 108, 10, 432, false},
        {4, true, 135, 71, 12, 432, false},
        {5, true, 108, 67, 14, 432, false},
        {6, true, 108, 54, 16, 432, false},
        {7, true, 108, 54, 18, 486, true},
        {8, true, 108, 54, 20, 540, true},
        {9, true, 108, 54, 22, 594, true},
        {10, true, 108, 54, 24, 648, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "n=" << r.n << " prefix=" << r.prefix);
        Layout l;
        std::vector<Piece> pieces = cutPieces(fullWidth(r.n), r.prefix, &l);
        EXPECT_EQ(l.x0, r.x0);
        EXPECT_EQ(l.pitch, r.pitch);
        EXPECT_EQ(l.pieceCount, r.k);
        EXPECT_EQ(l.surfaceWidth, r.width);
        EXPECT_EQ(l.scrolls, r.scrolls);
        ASSERT_EQ(pieces.size(), static_cast<std::size_t>(r.k));
        // One character per piece at its cell, then empty pieces.
        for (int i = 0; i < r.k; ++i) {
            EXPECT_EQ(pieces[i].x, r.x0 + i * r.pitch);
            EXPECT_EQ(pieces[i].text, i < r.n ? "駅" : "");
        }
    }
}

TEST(ChimeiLayout, HalfWidthBytesAreCutTwoAtATime) {
    // k pieces of two bytes each: the leading ones below, then empty ones.
    struct Case {
        const char* text;
        bool prefix;
        std::size_t k;
        std::vector<Piece> pieces;
    };
    const std::vector<Case> cases = {
        // One half-width character: n = 0, drawn at 0 (over 「次」 with the prefix).
        {"A", false, 1, {{0, "A"}}},
        {"A", true, 1, {{0, "A"}}},
        // Two half-width characters share a cell.
        {"AB駅", false, 4, {{81, "AB"}, {297, "駅"}}},
        // Three: n = 1, pitch 0, so both pieces land in the centre cell.
        {"ABC", false, 3, {{188, "AB"}, {188, "C"}}},
        // A trailing single byte is a piece of its own after the last full cell.
        {"駅駅A", false, 5, {{81, "駅"}, {297, "駅"}, {513, "A"}}},
        // An odd half-width byte splits the next double-byte character: the
        // lone lead byte reads as U+FFFD, its trail byte 0x77 alone as "w".
        {"A駅", false, 3, {{188, "A\xEF\xBF\xBD"}, {188, "w"}}},
        // Out of step, the trail byte of 亜 (0x9F) pairs with the next lead
        // byte (0x88) into an unrelated character.
        {"A亜亜", false, 5, {{81, "A\xEF\xBF\xBD"}, {297, "汕"}, {513, "\xEF\xBF\xBD"}}},
        // Half-width katakana are single bytes too; with the prefix the third
        // piece already falls past the strip.
        {"ｼﾔｸｼｮ", true, 9, {{162, "ｼﾔ"}, {324, "ｸｼ"}, {486, "ｮ"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Piece> got = cutPieces(c.text, c.prefix);
        ASSERT_EQ(got.size(), c.k);
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::string want = i < c.pieces.size() ? c.pieces[i].text : "";
            EXPECT_EQ(got[i].text, want) << "piece " << i;
            if (i < c.pieces.size()) {
                EXPECT_EQ(got[i].x, c.pieces[i].x) << "piece " << i;
            }
        }
    }
}

TEST(ChimeiLayout, HalfWidthBytesCountTowardsScrolling) {
    // Eight full-width and one half-width: 17 bytes, eight cells by k, no
    // scroll; the ninth piece falls just past the strip.
    Layout l = layoutFor(17, false);
    EXPECT_FALSE(l.scrolls);
    EXPECT_EQ(l.surfaceWidth, 432);
    EXPECT_EQ(l.pieceCount, 17);
    EXPECT_EQ(l.pieceX(8), 432);
    // Seventeen half-width characters do scroll, on a surface of n × 54.
    l = layoutFor(18, false);
    EXPECT_TRUE(l.scrolls);
    EXPECT_EQ(l.surfaceWidth, 486);
    // With the prefix 14 bytes scroll (seven cells plus two).
    EXPECT_TRUE(layoutFor(14, true).scrolls);
    EXPECT_FALSE(layoutFor(13, true).scrolls);
}
