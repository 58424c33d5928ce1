/*
 * Turns one character into black pixels on a small white raster, and chooses the font face it is
 * drawn in. A caller clears the raster, sets face, size and weight, and draws; isBlack then reads
 * the result pixel by pixel. The face can depend on the character's CP932 code, which
 * firstCharCode supplies to faceForFontMode.
 */
#include "controls/ChimeiGlyph.h"

#include "platform/Cp932.h"
#include "platform/Fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace controls::chimei {

// Adding 36, half the divisor, does the rounding: 14 points give (1344 + 36) / 72 = 19, where
// plain division would cut 18.67 to 18.
int emPixels(int points) { return (points * 96 + 36) / 72; }  // rounded: 14 → 19, 12 → 16

std::string substituteGlyph(const std::string& piece) {
    static const std::pair<const char*, const char*> kTable[] = {
        {"丨", "ー"},  // U+4E28 → U+30FC
        {"｜", "－"},  // U+FF5C → U+FF0D
        {"↓", "→"},
        {"↑", "←"},
    };
    // The whole piece has to match; a longer one that merely contains such a character stays as it
    // is.
    for (const auto& [from, to] : kTable)
        if (piece == from) return to;
    return piece;
}

CharCode firstCharCode(const std::string& utf8) {
    const std::string b = platform::cp932::encode(utf8);
    if (b.empty()) return {};
    const auto lead = static_cast<unsigned char>(b[0]);
    // For 「あ」 the bytes 82 A0 combine to 0x82A0. A lead byte with nothing after it is returned as
    // a single-byte code.
    if (b.size() >= 2 && platform::cp932::isLeadByte(lead))
        return {static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(b[1])), true};
    return {lead, false};
}

Face faceForFontMode(std::int16_t fontMode, CharCode q) {
    // 0x889F is the first kanji; double-byte codes below it are symbols,
    // kana and full-width letters. 0x824F..0x829A are ０..９, Ａ..Ｚ, ａ..ｚ.
    const bool belowKanji = q.doubleByte && q.code < 0x889F;
    // Single-byte characters are never belowKanji: in mode 2 a half-width A is Gothic and a
    // full-width Ａ Mincho, and in mode 3 the reverse.
    switch (fontMode) {
    case 1: return Face::Mincho;
    case 2: return belowKanji ? Face::Mincho : Face::Gothic;
    case 3: return belowKanji ? Face::Gothic : Face::Mincho;
    case 4: return (q.doubleByte && q.code >= 0x824F && q.code <= 0x829A) ? Face::Gothic : Face::Mincho;
    default: return Face::Gothic;
    }
}

std::optional<std::pair<Face, Face>> prefixFaces(std::int16_t tsugiwaFontMode) {
    switch (tsugiwaFontMode) {
    case 0: return std::pair{Face::Gothic, Face::Gothic};
    case 1: return std::pair{Face::Gothic, Face::Mincho};
    case 2: return std::pair{Face::Mincho, Face::Mincho};
    case 3: return std::pair{Face::Mincho, Face::Gothic};
    default: return std::nullopt;
    }
}

std::string familyOf(Face face) {
    return platform::fonts::family(face == Face::Mincho ? platform::fonts::kMsMincho : platform::fonts::kMsGothic);
}

GlyphRaster::GlyphRaster() : image_(kRasterSize, kRasterSize, QImage::Format_RGB32) {
    // A new QImage has undefined pixels, so clear() has to follow before anything is read.
    rebuildFont();
    clear();
}

void GlyphRaster::clear() {
    image_.fill(Qt::white);
    // The text row is reset too, so setTextY has to come after clear().
    textY_ = 0;
}

void GlyphRaster::setFace(Face face) {
    if (face == face_) return;
    face_ = face;
    rebuildFont();
}

void GlyphRaster::setPoints(int points) {
    if (points == points_) return;
    points_ = points;
    rebuildFont();
}

void GlyphRaster::setBold(bool bold) {
    if (bold == bold_) return;
    bold_ = bold;
    rebuildFont();
}

void GlyphRaster::rebuildFont() {
    font_ = QFont(QString::fromStdString(familyOf(face_)));
    // Pixel sizes keep the dots the same whatever the screen's resolution.
    font_.setPixelSize(emPixels(points_));
    font_.setBold(bold_);
    // Without smoothing the glyph has no grey edge pixels, which isBlack would not count.
    font_.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font_.setKerning(false);
    // draw() places the baseline by this value, so it is measured again with every new font.
    ascent_ = QFontMetrics(font_).ascent();
}

void GlyphRaster::draw(const std::string& utf8) {
    if (utf8.empty()) return;
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font_);
    p.setPen(Qt::black);
    // The text cell's top sits at the text position; its baseline is the
    // font's ascent below it.
    p.drawText(QPointF(0, textY_ + ascent_), QString::fromStdString(utf8));
}

bool GlyphRaster::isBlack(int i, int j) const {
    // Outside the raster there is no dot, so callers may ask past its edges.
    if (i < 0 || j < 0 || i >= kRasterSize || j >= kRasterSize) return false;
    const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(j));
    return (line[i] & 0x00FFFFFF) == 0;
}

}  // namespace controls::chimei
