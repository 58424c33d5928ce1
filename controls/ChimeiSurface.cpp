/*
 * Keeps the strip's dots in an off-screen image and copies them to the widget when Qt asks for a
 * repaint. Plotting takes surface coordinates and subtracts imageLeft_ to reach image pixels,
 * while update() and the paint rectangle stay in surface coordinates. Moving the image or changing
 * the background erases the dots, so the owner has to plot them again afterwards.
 */
#include "controls/ChimeiSurface.h"

#include "controls/ChimeiLayout.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace controls::chimei {

QRgb rgbOf(std::int32_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

DotSurface::DotSurface(QWidget* parent) : QWidget(parent) {
    // The image covers every pixel, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kStripWidth, kStripHeight);
    fitImage();
}

void DotSurface::setBackColor(std::int32_t colour) {
    backColor_ = colour;
    clear();
}

void DotSurface::clear() {
    image_.fill(rgbOf(backColor_));
    update();
}

void DotSurface::setSurfaceWidth(int width) {
    resize(std::max(width, 1), height());
    fitImage();  // a hidden widget gets its resize event only when shown
}

void DotSurface::resizeEvent(QResizeEvent*) { fitImage(); }

void DotSurface::fitImage() {
    const QSize wanted(std::min(width(), kImageSpan), height());
    if (imageLeft_ > width() - wanted.width()) imageLeft_ = std::max(0, width() - wanted.width());
    if (image_.size() == wanted) return;
    // New pixels get the background first; the old image then goes back to the same top-left
    // corner, and whatever no longer fits is cut off.
    QImage next(wanted, QImage::Format_RGB32);
    next.fill(rgbOf(backColor_));
    if (!image_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(next);
    update();
}

void DotSurface::setImageLeft(int left) {
    // A 3000-pixel surface with a 2160-pixel image allows left edges from 0 to 840.
    imageLeft_ = std::clamp(left, 0, std::max(0, width() - image_.width()));
    image_.fill(rgbOf(backColor_));
    update();
}

bool DotSurface::holds(int from, int to) const { return from >= imageLeft_ && to <= imageLeft_ + image_.width(); }

void DotSurface::plotRaster(const GlyphRaster& raster, int x, int y, std::int32_t colour) {
    const QRgb dot = rgbOf(colour);
    const int w = image_.width(), h = image_.height();
    // With imageLeft_ at 840, surface x 1000 is image column 160. A raster whose 54-pixel span
    // misses the image is skipped.
    const int ix = x - imageLeft_;
    if (ix >= w || ix + kRasterSize * kDotSpacing <= 0) return;
    bool any = false;
    for (int i = 0; i < kRasterSize; ++i) {
        for (int j = 0; j < kRasterSize; ++j) {
            if (!raster.isBlack(i, j)) continue;
            const int left = ix + kDotSpacing * i, top = y + kDotSpacing * j;
            for (int py = std::max(top, 0); py < std::min(top + kDotSize, h); ++py) {
                // The RGB32 format chosen in fitImage lets a row be written as an array of QRgb.
                auto* line = reinterpret_cast<QRgb*>(image_.scanLine(py));
                for (int px = std::max(left, 0); px < std::min(left + kDotSize, w); ++px) line[px] = dot;
            }
            any = true;
        }
    }
    if (any) update(x, y, kRasterSize * kDotSpacing, kRasterSize * kDotSpacing);
}

void DotSurface::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect r = event->rect();
    const QRect held(imageLeft_, 0, image_.width(), image_.height());
    const QRect shown = r & held;
    // Qt does not erase an opaque widget, so the part the image does not cover has to be filled
    // here.
    if (shown != r) p.fillRect(r, QColor::fromRgb(rgbOf(backColor_)));
    if (!shown.isEmpty()) p.drawImage(shown.topLeft(), image_, shown.translated(-imageLeft_, 0));
}

}  // namespace controls::chimei
