#pragma once
// Seven-segment digits drawn by the program itself, in three designs.
//
// Each design gives one glyph per character, all with the same advance,
// made of up to seven antialiased segments: "8" lights all seven, every
// other character a subset of the same shapes at the same place. Glyphs are
// made once per design, size and weight as coverage masks and then only
// blended, so a redraw costs a few microseconds.
//
// Characters: "0" to "9", "-" (the middle segment) and the space (nothing).
// Letters that have a usual seven-segment form light that form (A b C c d E
// F G H h J L n o P q r S t U u y, either case where the form exists, and
// "_"); every other character lights nothing but still takes one advance.
//
// Plain drawing code on QImage (no widgets), shared by the digit control
// and the digit settings dialog of the companion library.
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace controls::segments {

// Segment bits: a top, b upper right, c lower right, d bottom, e lower left,
// f upper left, g middle.
enum Segment : std::uint8_t {
    kSegA = 1 << 0,
    kSegB = 1 << 1,
    kSegC = 1 << 2,
    kSegD = 1 << 3,
    kSegE = 1 << 4,
    kSegF = 1 << 5,
    kSegG = 1 << 6,
    kAllSegments = 0x7F,
};

// The segments a character lights (0: none).
std::uint8_t segmentsOf(char32_t c);

// The digit cell of a DegitSize: 0 (and every value other than 1..3) 13 × 20,
// 1 17 × 26, 2 19 × 29, 3 11 × 15 pixels.
struct CellSize {
    int width;
    int height;
};
CellSize cellSize(int degitSize);

// DegitStyle: 0 (and every other value) slanted LED bars with pointed ends,
// 1 upright bars with square corners and diagonal joints, 2 upright bars
// with round ends.
enum class Design { SlantedBars, UprightBars, Rounded };
Design designOf(int degitStyle);

// The glyphs of one design, size and weight. A glyph box is advance() wide
// and boxHeight() = cell height + 1 tall; it is drawn with its top at y = -1
// of the face, as the digit fonts were, so the segments sit inside the cell.
// The bold glyph advances by the cell width; the regular one is a pixel
// narrower, for the extra character spacing of one pixel it was made for.
class DigitFont {
public:
    static const DigitFont& get(int degitStyle, int degitSize, bool bold);

    int advance() const { return advance_; }
    int boxHeight() const { return boxHeight_; }
    Design design() const { return design_; }

    // Coverage (0..255) of a set of segments, advance() × boxHeight()
    // values row by row; empty for no segments.
    const std::vector<std::uint8_t>& coverage(std::uint8_t segments) const;

private:
    DigitFont(Design design, int degitSize, bool bold);
    std::vector<std::uint8_t> render(std::uint8_t segments) const;
    const std::vector<std::uint8_t>& segmentMask(int index) const;

    Design design_;
    int size_;
    bool bold_;
    int advance_;
    int boxHeight_;
    mutable std::vector<std::vector<std::uint8_t>> segmentMasks_;  // a..g
    mutable std::vector<std::unique_ptr<std::vector<std::uint8_t>>> masks_;
};

// 0x00BBGGRR as an opaque Qt colour (the top byte is ignored).
QRgb toRgb(std::int32_t colour);

// Blends text (UTF-8) onto a 32-bit face: each character's glyph box at x,
// y, then x moves on by advance() + charExtra. Parts outside the face are
// cut off.
void drawText(QImage& face, int x, int y, const std::string& text, const DigitFont& font, int charExtra, QRgb colour);
// The width drawText takes for a text of that many characters.
int textWidth(std::size_t characters, const DigitFont& font, int charExtra);

// One whole face of a digit control: erased to the background, keta unlit
// "8"s from x = 0, then the lit text right-aligned, both from y = -1.
struct FaceStyle {
    int degitStyle = 0;
    int degitSize = 0;
    bool bold = true;
    int charExtra = 0;
    std::int32_t backColor = 8421504;
    std::int32_t unlitColor = 9868950;
    std::int32_t litColor = 7525112;
};
void drawFace(QImage& face, int keta, const std::string& litText, const FaceStyle& style);

}  // namespace controls::segments
