#include "controls/ChimeiLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using controls::chimei::cutPieces;
using controls::chimei::CutText;
using controls::chimei::cutText;
using controls::chimei::kCellWidth;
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
        // One half-width character is a cell of its own, centred like one
        // full-width character.
        {"A", false, 1, {{188, "A"}}},
        {"A", true, 5, {{242, "A"}}},
        // Two half-width characters share a cell.
        {"AB駅", false, 4, {{81, "AB"}, {297, "駅"}}},
        // A trailing single byte takes the cell after the last full one.
        {"ABC", false, 3, {{81, "AB"}, {297, "C"}}},
        {"駅駅A", false, 5, {{54, "駅"}, {189, "駅"}, {324, "A"}}},
        {"十二系統1", false, 9, {{27, "十"}, {108, "二"}, {189, "系"}, {270, "統"}, {351, "1"}}},
        {"ﾄｳｷｮｳｴｷ", false, 7, {{27, "ﾄｳ"}, {135, "ｷｮ"}, {243, "ｳｴ"}, {351, "ｷ"}}},
        {"ｼﾔｸｼｮ", true, 9, {{135, "ｼﾔ"}, {243, "ｸｼ"}, {351, "ｮ"}}},
        // An odd half-width byte splits the next double-byte character: the
        // lone lead byte reads as U+FFFD, its trail byte 0x77 alone as "w".
        {"A駅", false, 3, {{81, "A\xEF\xBF\xBD"}, {297, "w"}}},
        // Out of step, the trail byte of 亜 (0x9F) pairs with the next lead
        // byte (0x88) into an unrelated character.
        {"A亜亜", false, 5, {{54, "A\xEF\xBF\xBD"}, {189, "汕"}, {324, "\xEF\xBF\xBD"}}},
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

TEST(ChimeiLayout, AnOddByteCountLaysOutLikeTheNextEvenOne) {
    // 2n - 1 bytes take n cells: the same start, pitch, surface and scroll
    // as 2n bytes, so the trailing byte is on the strip or scrolls into view.
    for (bool prefix : {false, true}) {
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " prefix=" << prefix);
            const Layout odd = layoutFor(2 * n - 1, prefix), even = layoutFor(2 * n, prefix);
            EXPECT_EQ(odd.x0, even.x0);
            EXPECT_EQ(odd.pitch, even.pitch);
            EXPECT_EQ(odd.textCells, n);
            EXPECT_EQ(odd.surfaceWidth, even.surfaceWidth);
            EXPECT_EQ(odd.scrolls, even.scrolls);
            EXPECT_EQ(odd.pieceCount, even.pieceCount - 1);
            // The last cell ends on the strip, or on the surface that scrolls.
            EXPECT_LE(odd.pieceX(n - 1) + kCellWidth - 1, odd.surfaceWidth);
        }
    }
    // Eight full-width and one half-width character scroll on 486 pixels.
    EXPECT_TRUE(layoutFor(17, false).scrolls);
    EXPECT_EQ(layoutFor(17, false).surfaceWidth, 486);
}

TEST(ChimeiLayout, PiecesInARangeOfTheSurface) {
    // 駅 × 20 without the prefix: cells at 54i.
    const CutText c = cutText(fullWidth(20), false);
    ASSERT_EQ(c.layout.textCells, 20);
    EXPECT_EQ(c.piecesIn(0, 432), (std::pair<std::int32_t, std::int32_t>{0, 8}));
    EXPECT_EQ(c.piecesIn(53, 54), (std::pair<std::int32_t, std::int32_t>{0, 1}));
    EXPECT_EQ(c.piecesIn(54, 108), (std::pair<std::int32_t, std::int32_t>{1, 2}));
    EXPECT_EQ(c.piecesIn(1000, 5000), (std::pair<std::int32_t, std::int32_t>{18, 20}));
    EXPECT_EQ(c.piecesIn(5000, 6000).first, c.piecesIn(5000, 6000).second);
    EXPECT_EQ(c.piece(19), "駅");
    EXPECT_EQ(c.piece(20), "");
    // Pitch 0: the single cell, where it is.
    const CutText one = cutText("駅", false);
    EXPECT_EQ(one.piecesIn(0, 432), (std::pair<std::int32_t, std::int32_t>{0, 1}));
    EXPECT_EQ(one.piecesIn(0, 188), (std::pair<std::int32_t, std::int32_t>{0, 0}));
}
