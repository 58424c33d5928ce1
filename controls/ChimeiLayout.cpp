#include "controls/ChimeiLayout.h"

#include "companion/Companion.h"

#include <array>

namespace controls::chimei {
namespace {

struct Row {
    std::int32_t x0, pitch;              // without the prefix
    std::int32_t prefixX0, prefixPitch;  // with it
};

// By the number of full-width cells n; the last row holds for 8 and more.
constexpr std::array<Row, 9> kRows = {{
    {0, 0, 0, 0},
    {188, 0, 242, 0},
    {81, 216, 162, 162},
    {54, 135, 135, 108},
    {27, 108, 135, 71},
    {27, 81, 108, 67},
    {0, 75, 108, 54},
    {0, 62, 108, 54},
    {0, 54, 108, 54},
}};

}  // namespace

Layout layoutFor(std::int32_t byteLength, bool prefix) {
    Layout l;
    if (byteLength < 0) byteLength = 0;
    const std::int32_t n = byteLength / 2;
    const Row& row = kRows[static_cast<std::size_t>(n < 8 ? n : 8)];
    l.x0 = prefix ? row.prefixX0 : row.x0;
    l.pitch = prefix ? row.prefixPitch : row.pitch;
    // With the prefix its two cells (four bytes) count towards the length.
    l.pieceCount = (prefix && n >= 1) ? byteLength + 2 * kPrefixCells : byteLength;
    const std::int32_t cells = l.pieceCount / 2;
    if (prefix && n >= 7)
        l.surfaceWidth = cells * kCellWidth;
    else if (!prefix && n >= 8)
        l.surfaceWidth = n * kCellWidth;
    else
        l.surfaceWidth = kStripWidth;
    l.scrolls = cells >= 9;
    return l;
}

std::vector<Piece> cutPieces(const std::string& text, bool prefix, Layout* layout) {
    const Layout l = layoutFor(companion::LenB_ASCII(text), prefix);
    if (layout) *layout = l;
    std::vector<Piece> pieces;
    pieces.reserve(static_cast<std::size_t>(l.pieceCount));
    for (std::int32_t i = 0; i < l.pieceCount; ++i)
        pieces.push_back({l.pieceX(i), companion::MidB_ASCII(text, 2 * i + 1, 2)});
    return pieces;
}

}  // namespace controls::chimei
