#pragma once
// The dot surface of the stop-name strip: a widget that shows a persistent
// image. What is drawn on it stays until it is cleared; the scroll moves the
// whole widget inside the bezel, which clips it.
#include "controls/ChimeiGlyph.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace controls::chimei {

class DotSurface : public QWidget {
public:
    explicit DotSurface(QWidget* parent = nullptr);

    // Colours are 0x00BBGGRR. Setting the background erases the image.
    void setBackColor(std::int32_t colour);
    std::int32_t backColor() const { return backColor_; }

    // Erases the image to the background.
    void clear();
    // Changes the width; the image keeps what fits and the rest is background.
    void setSurfaceWidth(int width);

    // One LED dot for every black pixel of the raster: a 2 × 2 square at
    // (x + 3i, y + 3j) for raster pixel (i, j).
    void plotRaster(const GlyphRaster& raster, int x, int y, std::int32_t colour);

    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitImage();

    QImage image_;
    std::int32_t backColor_ = 0;
};

// 0x00BBGGRR to an opaque pixel value.
QRgb rgbOf(std::int32_t colour);

}  // namespace controls::chimei
