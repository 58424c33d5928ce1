#pragma once
// Where the characters of a stop name go on the dot-matrix strip.
//
// The text is cut by bytes of its code page 932 form, two bytes to a cell,
// so a full-width character fills one cell and two half-width characters
// share one. The start and the pitch of the cells depend only on the number
// of full-width cells and on whether the 「次は」 prefix is shown.
#include <cstdint>
#include <string>
#include <vector>

namespace controls::chimei {

// Strip and cell geometry in pixels.
inline constexpr std::int32_t kStripWidth = 432;
inline constexpr std::int32_t kStripHeight = 56;
inline constexpr std::int32_t kCellWidth = 54;   // 18 dots, 3 pixels apart
// The prefix takes the first two cells.
inline constexpr std::int32_t kPrefixCells = 2;

struct Layout {
    std::int32_t x0 = 0;            // left edge of the first cell
    std::int32_t pitch = 0;         // distance between cells
    std::int32_t pieceCount = 0;    // two-byte pieces to draw (k)
    std::int32_t surfaceWidth = kStripWidth;
    bool scrolls = false;           // the text is longer than the strip

    std::int32_t pieceX(std::int32_t index) const { return x0 + index * pitch; }  // 0-based
};

// The layout for a text of byteLength code page 932 bytes.
Layout layoutFor(std::int32_t byteLength, bool prefix);

struct Piece {
    std::int32_t x = 0;
    std::string text;  // UTF-8; empty past the end of the text
};

// Lays the text out and cuts it into the layout's pieces through the
// companion library (LenB_ASCII, MidB_ASCII). A piece that splits a
// double-byte character holds whatever the code page 932 codec makes of the
// lone byte: a lead byte without its trail becomes U+FFFD, a trail byte alone
// reads as the single-byte character of that code.
std::vector<Piece> cutPieces(const std::string& text, bool prefix, Layout* layout = nullptr);

}  // namespace controls::chimei
