#pragma once
// The dot surface of the stop-name strip: a widget that shows a persistent
// image. What is drawn on it stays until it is cleared; the scroll moves the
// whole widget inside the bezel, which clips it.
//
// The image holds at most kImageSpan pixels of the surface's width, from
// imageLeft() on: a surface up to that width is held whole, a wider one
// (a very long name) only around the part on the strip, which its owner
// draws anew as the scroll brings more of it into view. Outside the image
// the surface shows its background.
#include "controls/ChimeiGlyph.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace controls::chimei {

class DotSurface : public QWidget {
public:
    // The widest image held: 40 cells, 2160 × 56 pixels.
    static constexpr int kImageSpan = 2160;

    explicit DotSurface(QWidget* parent = nullptr);

    // Colours are 0x00BBGGRR. Setting the background erases the image.
    void setBackColor(std::int32_t colour);
    std::int32_t backColor() const { return backColor_; }

    // Erases the image to the background.
    void clear();
    // Changes the width; the image keeps what fits and the rest is background.
    void setSurfaceWidth(int width);

    // Moves the image to hold the surface from x = left on, erased to the
    // background.
    void setImageLeft(int left);
    int imageLeft() const { return imageLeft_; }
    // The pixels [from, to) of the surface lie within the image.
    bool holds(int from, int to) const;

    // One LED dot for every black pixel of the raster: a 2 × 2 square at
    // (x + 3i, y + 3j) for raster pixel (i, j), x and y on the surface.
    void plotRaster(const GlyphRaster& raster, int x, int y, std::int32_t colour);

    // The pixels of the surface from imageLeft() on.
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitImage();

    QImage image_;
    int imageLeft_ = 0;
    std::int32_t backColor_ = 0;
};

// 0x00BBGGRR to an opaque pixel value.
QRgb rgbOf(std::int32_t colour);

}  // namespace controls::chimei
