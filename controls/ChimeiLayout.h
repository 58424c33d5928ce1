#pragma once
// Where the characters of a stop name go on the dot-matrix strip.
//
// The text is cut by bytes of its code page 932 form, two bytes to a cell,
// so a full-width character fills one cell and two half-width characters
// share one; a trailing single byte takes a cell of its own. The start and
// the pitch of the cells depend only on the number of cells and on whether
// the 「次は」 prefix is shown.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace controls::chimei {

// Strip and cell geometry in pixels.
inline constexpr std::int32_t kStripWidth = 432;
inline constexpr std::int32_t kStripHeight = 56;
inline constexpr std::int32_t kCellWidth = 54;  // 18 dots, 3 pixels apart
// The prefix takes the first two cells.
inline constexpr std::int32_t kPrefixCells = 2;

struct Layout {
    std::int32_t x0 = 0;          // left edge of the first cell
    std::int32_t pitch = 0;       // distance between cells
    std::int32_t pieceCount = 0;  // two-byte pieces to draw (k)
    std::int32_t textCells = 0;   // pieces that hold text: the leading ones
    std::int32_t surfaceWidth = kStripWidth;
    bool scrolls = false;  // the text is longer than the strip

    std::int32_t pieceX(std::int32_t index) const { return x0 + index * pitch; }  // 0-based
};

// The layout for a text of byteLength code page 932 bytes. The cells of the
// text are its bytes two by two, a trailing single byte counting as one.
Layout layoutFor(std::int32_t byteLength, bool prefix);

// English text: every byte (a Latin letter) takes a half-width cell of 9
// dots, kHalfCellWidth apart, so two of them share one raster cell. The
// text sits in the middle of the strip (or of what is right of "Next" and
// one blank letter after it); one wider than that scrolls on a surface of
// whole cells.
inline constexpr std::int32_t kHalfCellWidth = kCellWidth / 2;
Layout englishLayoutFor(std::int32_t byteLength, bool prefix);

struct Piece {
    std::int32_t x = 0;
    std::string text;  // UTF-8; empty past the end of the text
};

// A text laid out, ready to be cut into pieces one at a time.
struct CutText {
    std::string bytes;  // the code page 932 form, LenB_ASCII bytes long
    Layout layout;

    // Piece i (0-based): the bytes 2i + 1 and 2i + 2 as MidB_ASCII gives
    // them, in UTF-8; empty past the end of the text. A piece that splits a
    // double-byte character holds whatever the code page 932 codec makes of
    // the lone byte: a lead byte without its trail becomes U+FFFD, a trail
    // byte alone reads as the single-byte character of that code.
    std::string piece(std::int32_t index) const;
    // The indices [first, last) of the text's pieces whose cell overlaps the
    // pixels [from, to) of the dot surface.
    std::pair<std::int32_t, std::int32_t> piecesIn(std::int32_t from, std::int32_t to) const;
};

// Lays the text out. Its byte length comes from the companion library
// (LenB_ASCII), so a missing library raises its error; the bytes are
// converted once, and each piece is a slice of them.
CutText cutText(const std::string& text, bool prefix);

// The same for an English text: the pieces of englishLayoutFor.
CutText cutEnglishText(const std::string& text, bool prefix);

// Every one of the layout's k pieces, the empty ones included.
std::vector<Piece> cutPieces(const std::string& text, bool prefix, Layout* layout = nullptr);

}  // namespace controls::chimei
