/*
 * Works out where the two-byte cells of a text go and slices the text into them. cutText takes the
 * length from the companion library, encodes the text once and asks layoutFor for start, pitch and
 * width. The CutText it returns then decodes single cells or finds those that touch a pixel range.
 * cutPieces follows the same path but decodes all the text's cells at once.
 */
#include "controls/ChimeiLayout.h"

#include "companion/ByteString.h"
#include "companion/Companion.h"
#include "platform/Cp932.h"

#include <algorithm>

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
    // A trailing single byte is a cell of its own, after the last full one.
    const std::int32_t n = byteLength / 2 + byteLength % 2;
    const Row& row = kRows[static_cast<std::size_t>(n < 8 ? n : 8)];
    l.x0 = prefix ? row.prefixX0 : row.x0;
    l.pitch = prefix ? row.prefixPitch : row.pitch;
    l.textCells = n;
    // With the prefix its two cells (four bytes) count towards the length.
    l.pieceCount = (prefix && n >= 1) ? byteLength + 2 * kPrefixCells : byteLength;
    // pieceCount follows the bytes, not the cells, so it runs past the text. Five bytes with the
    // prefix give 3 text cells, 9 pieces and 5 cells in all.
    const std::int32_t cells = l.pieceCount / 2 + l.pieceCount % 2;
    // Eight cells without the prefix fill the strip exactly, 8 × 54 = 432, and stand still. Seven
    // with it make nine, 486 pixels, and scroll.
    if (prefix && n >= 7)
        l.surfaceWidth = cells * kCellWidth;
    else if (!prefix && n >= 8)
        l.surfaceWidth = n * kCellWidth;
    else
        l.surfaceWidth = kStripWidth;
    l.scrolls = cells >= 9;
    return l;
}

std::string CutText::piece(std::int32_t index) const {
    // Byte positions count from 1, so piece 3 starts at byte 7. Widening the index first keeps the
    // doubling from overflowing 32 bits.
    return platform::cp932::decode(companion::midB(bytes, 2 * static_cast<std::int64_t>(index) + 1, 2));
}

std::pair<std::int32_t, std::int32_t> CutText::piecesIn(std::int32_t from, std::int32_t to) const {
    const std::int32_t count = layout.textCells;
    if (count == 0 || to <= from) return {0, 0};
    const auto overlaps = [&](std::int32_t x) { return x + kCellWidth > from && x < to; };
    // A single cell has pitch 0, which must not reach the divisions below.
    if (layout.pitch <= 0) return overlaps(layout.x0) ? std::pair{0, count} : std::pair{0, 0};
    // Cell i covers [x0 + i * pitch, x0 + i * pitch + kCellWidth).
    const std::int64_t p = layout.pitch;
    // This is an estimate that the loops below trim. With x0 0, pitch 54 and pixels [100, 200) it
    // gives [0, 4); cell 0 ends at 54 and is dropped, leaving [1, 4).
    std::int64_t first = (static_cast<std::int64_t>(from) - kCellWidth - layout.x0) / p;
    std::int64_t last = (static_cast<std::int64_t>(to) - 1 - layout.x0) / p + 1;
    first = std::clamp<std::int64_t>(first, 0, count);
    // Using first as the lower bound makes a range outside the text come out empty, not reversed.
    last = std::clamp<std::int64_t>(last, first, count);
    while (first < last && !overlaps(layout.pieceX(static_cast<std::int32_t>(first)))) ++first;
    while (last > first && !overlaps(layout.pieceX(static_cast<std::int32_t>(last - 1)))) --last;
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

CutText cutText(const std::string& text, bool prefix) {
    CutText c;
    const std::int32_t length = std::max(companion::LenB_ASCII(text), 0);
    c.bytes = platform::cp932::encode(text);
    // The layout is built from length, so surplus encoded bytes are cut to agree with it.
    if (c.bytes.size() > static_cast<std::size_t>(length)) c.bytes.resize(static_cast<std::size_t>(length));
    c.layout = layoutFor(length, prefix);
    return c;
}

std::vector<Piece> cutPieces(const std::string& text, bool prefix, Layout* layout) {
    const CutText c = cutText(text, prefix);
    if (layout) *layout = c.layout;
    std::vector<Piece> pieces;
    pieces.reserve(static_cast<std::size_t>(c.layout.pieceCount));
    for (std::int32_t i = 0; i < c.layout.pieceCount; ++i)
        pieces.push_back({c.layout.pieceX(i), i < c.layout.textCells ? c.piece(i) : std::string()});
    return pieces;
}

}  // namespace controls::chimei
