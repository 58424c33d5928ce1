#pragma once
// The glyph raster of the stop-name strip and the rules that choose its font.
//
// Each character is drawn black on white into an 18 × 18 raster with an
// ordinary Japanese face, without smoothing; every exactly black pixel then
// becomes one LED dot.
#include <QFont>
#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace controls::chimei {

enum class Face { Gothic, Mincho };

// The raster has 18 × 18 pixels; each becomes a 2 × 2 dot, 3 pixels apart.
inline constexpr int kRasterSize = 18;
inline constexpr int kDotSpacing = 3;
inline constexpr int kDotSize = 2;

// Font sizes of the raster in points and their em in pixels at 96 dpi.
inline constexpr int kNamePoints = 14;   // 19-pixel em
inline constexpr int kSmallPoints = 12;  // 16-pixel em, the small 「は」
int emPixels(int points);

// A piece that is exactly one of 丨 ｜ ↓ ↑ is drawn as ー － → ←; anything
// else is drawn as it is.
std::string substituteGlyph(const std::string& piece);

// The code page 932 code of a text's first character: 0x00..0xFF for a
// single-byte character, lead byte high and trail byte low for a double-byte
// one. A character without a code counts as '?'.
struct CharCode {
    std::uint16_t code = 0;
    bool doubleByte = false;
};
CharCode firstCharCode(const std::string& utf8);

// The face of a stop-name cell for the font mode (0..4; anything else is
// Gothic).
Face faceForFontMode(std::int16_t fontMode, CharCode q);

// The faces of 「次」 and 「は」 for the prefix font mode 0..3; nothing for
// other values (the raster keeps the face it has).
std::optional<std::pair<Face, Face>> prefixFaces(std::int16_t tsugiwaFontMode);

// The installed family that stands for a face.
std::string familyOf(Face face);

class GlyphRaster {
public:
    GlyphRaster();

    // Erases to white and puts the text position back at (0, 0).
    void clear();
    // Draws the text with its cell's top-left corner at the text position,
    // black, without smoothing.
    void draw(const std::string& utf8);

    void setFace(Face face);
    void setPoints(int points);
    void setBold(bool bold);
    void setTextY(int y) { textY_ = y; }

    Face face() const { return face_; }
    int points() const { return points_; }
    bool bold() const { return bold_; }
    int textY() const { return textY_; }

    // Raster pixel (i, j), column i and row j, is exactly black.
    bool isBlack(int i, int j) const;
    const QImage& image() const { return image_; }

private:
    void rebuildFont();

    QImage image_;
    QFont font_;
    int ascent_ = 0;
    Face face_ = Face::Gothic;
    int points_ = kNamePoints;
    bool bold_ = false;
    int textY_ = 0;
};

}  // namespace controls::chimei
