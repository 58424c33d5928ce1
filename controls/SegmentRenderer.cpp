#include "controls/SegmentRenderer.h"

#include "controls/DegitText.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace controls::segments {
namespace {

// Where the digit sits in its cell, in face pixels (the cell's top-left is
// 0,0): left edge, width, top, height and stroke of the upright digit. The
// numbers are whole so that the horizontal bars (and the upright designs'
// vertical ones) fall on pixel edges; height minus stroke is even so that
// the middle bar does too.
struct Metrics {
    double left, width, top, height, stroke;
};

Metrics metricsOf(int degitSize) {
    switch (degitSize) {
    case 1: return {2, 12, 3, 21, 3};  // 17 × 26
    case 2: return {2, 14, 2, 25, 3};  // 19 × 29
    case 3: return {1, 8, 1, 12, 2};   // 11 × 15
    default: return {2, 9, 2, 16, 2};  // 13 × 20
    }
}

int normalSize(int degitSize) { return degitSize >= 1 && degitSize <= 3 ? degitSize : 0; }

using Shapes = std::array<QPainterPath, 7>;  // in segment bit order a..g

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    return p;
}

// Pointed bars meeting at mitred corners, leaned like the digits of an LED
// fare board.
Shapes slantedBars(const Metrics& m) {
    const double h = m.stroke / 2;
    const double g = m.stroke <= 2 ? 0.7 : 0.9;  // half the gap at each mitre
    const double xl = m.left + h, xr = m.left + m.width - h;
    const double yt = m.top + h, ym = m.top + m.height / 2, yb = m.top + m.height - h;
    auto horizontal = [&](double y) {
        return polygon({{xl + g, y},
                        {xl + g + h, y - h},
                        {xr - g - h, y - h},
                        {xr - g, y},
                        {xr - g - h, y + h},
                        {xl + g + h, y + h}});
    };
    auto vertical = [&](double x, double y1, double y2) {
        return polygon({{x, y1 + g},
                        {x + h, y1 + g + h},
                        {x + h, y2 - g - h},
                        {x, y2 - g},
                        {x - h, y2 - g - h},
                        {x - h, y1 + g + h}});
    };
    Shapes s = {horizontal(yt),       vertical(xr, yt, ym), vertical(xr, ym, yb), horizontal(yb),
                vertical(xl, ym, yb), vertical(xl, yt, ym), horizontal(ym)};
    // Lean to the right about the digit's middle; horizontal edges stay on
    // their pixel rows.
    const double lean = m.height >= 20 ? 0.12 : 0.1;
    QTransform t(1, 0, -lean, 1, lean * (m.top + m.height / 2), 0);
    for (auto& p : s) p = t.map(p);
    return s;
}

// Upright bars with square outer corners, split at the corners along the
// diagonal like the segments of an LED digit module. Outer edges lie on
// whole pixels.
Shapes uprightBars(const Metrics& m) {
    const double t = m.stroke, h = t / 2;
    const double g = t <= 2 ? 0.6 : 0.75;  // joint gap, measured along x
    const double x0 = m.left, x1 = m.left + m.width;
    const double y0 = m.top, y1 = m.top + m.height, ym = m.top + m.height / 2;
    // The crossbars end in 45-degree cuts at the outer corners and in points
    // towards the middle; the uprights match them with parallel cuts.
    QPainterPath a = polygon({{x0 + g, y0}, {x1 - g, y0}, {x1 - t - g, y0 + t}, {x0 + t + g, y0 + t}});
    QPainterPath d = polygon({{x0 + t + g, y1 - t}, {x1 - t - g, y1 - t}, {x1 - g, y1}, {x0 + g, y1}});
    QPainterPath mid = polygon({{x0 + g, ym},
                                {x0 + t + g, ym - h},
                                {x1 - t - g, ym - h},
                                {x1 - g, ym},
                                {x1 - t - g, ym + h},
                                {x0 + t + g, ym + h}});
    QPainterPath f = polygon({{x0, y0 + g}, {x0 + t, y0 + t + g}, {x0 + t, ym - h - g}, {x0, ym - g}});
    QPainterPath e = polygon({{x0, ym + g}, {x0 + t, ym + h + g}, {x0 + t, y1 - t - g}, {x0, y1 - g}});
    QPainterPath b = polygon({{x1, y0 + g}, {x1, ym - g}, {x1 - t, ym - h - g}, {x1 - t, y0 + t + g}});
    QPainterPath c = polygon({{x1, ym + g}, {x1, y1 - g}, {x1 - t, y1 - t - g}, {x1 - t, ym + h + g}});
    return {a, b, c, d, e, f, mid};
}

// Upright bars with round ends, like the capsules of a lamp display.
Shapes rounded(const Metrics& m) {
    const double h = m.stroke / 2;
    const double gap = m.stroke <= 2 ? 0.8 : 1.0;
    const double xl = m.left + h, xr = m.left + m.width - h;
    const double yt = m.top + h, ym = m.top + m.height / 2, yb = m.top + m.height - h;
    auto capsule = [&](QPointF from, QPointF to) {
        QPainterPath p;
        QRectF r = QRectF(from, to).normalized().adjusted(-h, -h, h, h);
        p.addRoundedRect(r, h, h);
        return p;
    };
    // Each bar stops a stroke and a gap short of the corner point, so round
    // ends never touch.
    const double e = h + gap;
    auto horizontal = [&](double y) { return capsule({xl + e, y}, {xr - e, y}); };
    auto vertical = [&](double x, double y1, double y2) { return capsule({x, y1 + e}, {x, y2 - e}); };
    return {horizontal(yt),       vertical(xr, yt, ym), vertical(xr, ym, yb), horizontal(yb),
            vertical(xl, ym, yb), vertical(xl, yt, ym), horizontal(ym)};
}

// Regular weight: the same skeleton with a thinner stroke.
Metrics weighted(Metrics m, bool bold) {
    if (!bold) {
        m.width -= 1;
        m.stroke *= 0.75;
    }
    return m;
}

const std::vector<std::uint8_t>& noCoverage() {
    static const std::vector<std::uint8_t> none;
    return none;
}

inline std::uint32_t blendChannel(std::uint32_t from, std::uint32_t to, std::uint32_t a) {
    std::uint32_t x = to * a + from * (255 - a) + 128;
    return (x + (x >> 8)) >> 8;  // x / 255, rounded
}

}  // namespace

std::uint8_t segmentsOf(char32_t c) {
    constexpr std::uint8_t a = kSegA, b = kSegB, cc = kSegC, d = kSegD, e = kSegE, f = kSegF, g = kSegG;
    switch (c) {
    case U'0': return a | b | cc | d | e | f;
    case U'1': return b | cc;
    case U'2': return a | b | d | e | g;
    case U'3': return a | b | cc | d | g;
    case U'4': return b | cc | f | g;
    case U'5': return a | cc | d | f | g;
    case U'6': return a | cc | d | e | f | g;
    case U'7': return a | b | cc;
    case U'8': return kAllSegments;
    case U'9': return a | b | cc | d | f | g;
    case U'-': return g;
    case U'A':
    case U'a': return a | b | cc | e | f | g;
    case U'b':
    case U'B': return cc | d | e | f | g;
    case U'C': return a | d | e | f;
    case U'c': return d | e | g;
    case U'd':
    case U'D': return b | cc | d | e | g;
    case U'E':
    case U'e': return a | d | e | f | g;
    case U'F':
    case U'f': return a | e | f | g;
    case U'G': return a | cc | d | e | f;
    case U'H': return b | cc | e | f | g;
    case U'h': return cc | e | f | g;
    case U'J':
    case U'j': return b | cc | d | e;
    case U'L':
    case U'l': return d | e | f;
    case U'n':
    case U'N': return cc | e | g;
    case U'o': return cc | d | e | g;
    case U'P':
    case U'p': return a | b | e | f | g;
    case U'q':
    case U'Q': return a | b | cc | f | g;
    case U'r':
    case U'R': return e | g;
    case U'S':
    case U's': return a | cc | d | f | g;
    case U't':
    case U'T': return d | e | f | g;
    case U'U': return b | cc | d | e | f;
    case U'u': return cc | d | e;
    case U'y':
    case U'Y': return b | cc | d | f | g;
    case U'_': return d;
    default: return 0;
    }
}

CellSize cellSize(int degitSize) {
    switch (degitSize) {
    case 1: return {17, 26};
    case 2: return {19, 29};
    case 3: return {11, 15};
    default: return {13, 20};
    }
}

Design designOf(int degitStyle) {
    switch (degitStyle) {
    case 1: return Design::UprightBars;
    case 2: return Design::Rounded;
    default: return Design::SlantedBars;
    }
}

const DigitFont& DigitFont::get(int degitStyle, int degitSize, bool bold) {
    static std::map<std::tuple<Design, int, bool>, std::unique_ptr<DigitFont>> fonts;
    const Design design = designOf(degitStyle);
    const int size = normalSize(degitSize);
    auto& slot = fonts[{design, size, bold}];
    if (!slot) slot.reset(new DigitFont(design, size, bold));
    return *slot;
}

DigitFont::DigitFont(Design design, int degitSize, bool bold)
    : design_(design),
      size_(degitSize),
      bold_(bold),
      advance_(cellSize(degitSize).width - (bold ? 0 : 1)),
      boxHeight_(cellSize(degitSize).height + 1),
      masks_(128) {}

const std::vector<std::uint8_t>& DigitFont::coverage(std::uint8_t segments) const {
    segments &= kAllSegments;
    if (segments == 0) return noCoverage();
    auto& slot = masks_[segments];
    if (!slot) slot = std::make_unique<std::vector<std::uint8_t>>(render(segments));
    return *slot;
}

// A set of segments is the sum of its segments' coverages: the segments
// never overlap, so within a pixel their areas add up. Summing (rather than
// rasterising the union) keeps every glyph exactly the sum of the same
// segment masks, so lit glyphs cover precisely what the unlit "8" shows.
std::vector<std::uint8_t> DigitFont::render(std::uint8_t segments) const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(advance_) * boxHeight_, 0);
    for (int i = 0; i < 7; ++i) {
        if (!(segments & (1 << i))) continue;
        const auto& one = segmentMask(i);
        for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<std::uint8_t>(std::min(255, out[k] + one[k]));
    }
    return out;
}

const std::vector<std::uint8_t>& DigitFont::segmentMask(int index) const {
    if (segmentMasks_.empty()) {
        const Metrics m = weighted(metricsOf(size_), bold_);
        const Shapes shapes = design_ == Design::UprightBars ? uprightBars(m)
                              : design_ == Design::Rounded   ? rounded(m)
                                                             : slantedBars(m);
        QImage img(advance_, boxHeight_, QImage::Format_ARGB32_Premultiplied);
        for (const QPainterPath& shape : shapes) {
            img.fill(Qt::transparent);
            {
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.translate(0, 1);  // the box starts one pixel above the face
                p.drawPath(shape);
            }
            std::vector<std::uint8_t> mask(static_cast<std::size_t>(advance_) * boxHeight_);
            for (int y = 0; y < boxHeight_; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < advance_; ++x)
                    mask[static_cast<std::size_t>(y) * advance_ + x] = static_cast<std::uint8_t>(qAlpha(line[x]));
            }
            segmentMasks_.push_back(std::move(mask));
        }
    }
    return segmentMasks_[static_cast<std::size_t>(index)];
}

QRgb toRgb(std::int32_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void drawText(QImage& face, int x, int y, const std::string& text, const DigitFont& font, int charExtra, QRgb colour) {
    if (face.isNull() || text.empty()) return;
    if (face.depth() != 32) face.convertTo(QImage::Format_RGB32);
    const std::uint32_t cr = qRed(colour), cg = qGreen(colour), cb = qBlue(colour);
    const int w = font.advance(), h = font.boxHeight();
    const int faceW = face.width(), faceH = face.height();
    const int step = font.advance() + charExtra;

    for (char32_t c : degittext::codePoints(text)) {
        const auto& mask = font.coverage(segmentsOf(c));
        if (!mask.empty() && x < faceW && x + w > 0) {
            const int x0 = std::max(0, -x), x1 = std::min(w, faceW - x);
            const int y0 = std::max(0, -y), y1 = std::min(h, faceH - y);
            for (int row = y0; row < y1; ++row) {
                const std::uint8_t* m = mask.data() + static_cast<std::size_t>(row) * w;
                auto* line = reinterpret_cast<QRgb*>(face.scanLine(y + row)) + x;
                for (int col = x0; col < x1; ++col) {
                    const std::uint32_t a = m[col];
                    if (a == 0) continue;
                    if (a == 255) {
                        line[col] = colour | 0xFF000000u;
                        continue;
                    }
                    const QRgb d = line[col];
                    line[col] = qRgb(blendChannel(qRed(d), cr, a), blendChannel(qGreen(d), cg, a),
                                     blendChannel(qBlue(d), cb, a));
                }
            }
        }
        x += step;
    }
}

int textWidth(std::size_t characters, const DigitFont& font, int charExtra) {
    return static_cast<int>(characters) * (font.advance() + charExtra);
}

void drawFace(QImage& face, int keta, const std::string& litText, const FaceStyle& style) {
    if (face.isNull()) return;
    if (face.depth() != 32) face.convertTo(QImage::Format_RGB32);
    face.fill(toRgb(style.backColor));
    const DigitFont& font = DigitFont::get(style.degitStyle, style.degitSize, style.bold);
    if (keta > 0)
        drawText(face, 0, -1, std::string(static_cast<std::size_t>(keta), '8'), font, style.charExtra,
                 toRgb(style.unlitColor));
    const std::size_t count = degittext::codePoints(litText).size();
    const int w = textWidth(count, font, style.charExtra);
    drawText(face, face.width() - w, -1, litText, font, style.charExtra, toRgb(style.litColor));
}

}  // namespace controls::segments
