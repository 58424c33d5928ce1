/*
 * Keeps the display's settings and renders them into face_; painting copies that image to the
 * widget. Setters store a value, sometimes corrected, and note its name in changed_. Most then go
 * through redraw() to DrawDegit, which turns value_ into text and draws it. FillZero, ZeroMode and
 * Shift do not, so a caller changing them has to follow with something that redraws, such as
 * setValue. Set Keta before FillZero and Shift, as both are clamped against it.
 */
#include "controls/Y_Degit.h"

#include "companion/Companion.h"
#include "controls/DegitText.h"
#include "controls/SegmentRenderer.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls {
namespace {

constexpr std::int32_t kDefaultBaseForeColor = 9868950;   // grey 150
constexpr std::int32_t kDefaultDegitForeColor = 7525112;  // amber 248,210,114
constexpr std::int32_t kDefaultBackColor = 8421504;       // grey 128
constexpr std::int16_t kDefaultKeta = 4;

}  // namespace

Y_Degit::Y_Degit(QWidget* parent) : QWidget(parent) {
    // Qt then does not clear the widget before paintEvent, which has to cover every pixel itself,
    // hence the strips it fills beside the face.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The old systems drew the digit fonts regular with one pixel of extra
    // spacing where their font rasteriser needed it, bold without spacing
    // elsewhere. Our segment glyphs are made so that the bold glyph advances
    // by exactly one cell, so this platform takes spacing 0 and bold.
    degitCharExtra_ = 0;
    degitBold_ = true;

    // The defaults of a new control. None of them draws: until the first
    // redraw the face is plain background.
    baseForeColor_ = kDefaultBaseForeColor;
    degitForeColor_ = kDefaultDegitForeColor;
    backColor_ = kDefaultBackColor;
    fillZero_ = 0;
    zeroMode_ = 0;
    shift_ = 0;
    keta_ = kDefaultKeta;
    degitSize_ = 0;
    degitStyle_ = 0;
    value_ = 0LL;
    userSet_ = true;
    // Needs keta_ and degitSize_ from above: 4 cells of 13 × 20 give 52 × 20. fitFace is called
    // directly because Qt holds back the resize event of a hidden widget.
    resizeToPreset();
    fitFace();
    face_.fill(segments::toRgb(backColor_));
}

void Y_Degit::setBaseForeColor(std::int32_t New_BaseForeColor) {
    baseForeColor_ = New_BaseForeColor;
    markChanged("BaseForeColor");
    redraw();
}

void Y_Degit::setDegitForeColor(std::int32_t New_DegitForeColor) {
    degitForeColor_ = New_DegitForeColor;
    markChanged("DegitForeColor");
    redraw();
}

void Y_Degit::setBackColor(std::int32_t New_BackColor) {
    backColor_ = New_BackColor;
    markChanged("BackColor");
    fitFace();
    face_.fill(segments::toRgb(backColor_));
    redraw();
}

void Y_Degit::setFillZero(std::int16_t New_FillZero) {
    // Only the top is limited: with keta_ 4, 6 becomes 4, while a negative number stays.
    fillZero_ = New_FillZero > keta_ ? keta_ : New_FillZero;
    markChanged("FillZero");
}

void Y_Degit::setZeroMode(std::int16_t New_ZeroMode) {
    zeroMode_ = New_ZeroMode < 4 ? New_ZeroMode : 0;
    markChanged("ZeroMode");
}

void Y_Degit::setShift(std::int16_t New_Shift) {
    int s = New_Shift;
    // The lower limit is applied last. With keta_ 4, 9 becomes 3 and -2 becomes 0; with keta_ 0,
    // which readProperties can store, the upper limit of -1 is still raised to 0.
    if (s > keta_ - 1) s = keta_ - 1;
    if (s < 0) s = 0;
    shift_ = static_cast<std::int16_t>(s);
    markChanged("Shift");
}

void Y_Degit::setKeta(std::int16_t New_Keta) {
    keta_ = New_Keta;
    markChanged("Keta");
    if (keta_ <= 0 || keta_ >= 16) keta_ = kDefaultKeta;
    resizeToPreset();
    redraw();
}

void Y_Degit::setDegitSize(std::int16_t New_DegitSize) {
    degitSize_ = New_DegitSize;
    markChanged("DegitSize");
    if (degitSize_ < 1 || degitSize_ > 3) degitSize_ = 0;
    resizeToPreset();
    redraw();
}

void Y_Degit::setDegitStyle(std::int16_t New_DegitStyle) {
    degitStyle_ = New_DegitStyle;
    markChanged("DegitStyle");
    redraw();
}

void Y_Degit::setValue(const DegitValue& New_Value) {
    value_ = New_Value;
    markChanged("Value");
    redraw();
}

void Y_Degit::setUserSet(bool New_UserSet) {
    userSet_ = New_UserSet;
    markChanged("UserSet");
}

platform::handles::Handle Y_Degit::hwnd() const { return platform::handles::forObject(const_cast<Y_Degit*>(this)); }

void Y_Degit::ResetDegit(std::int16_t nMode) {
    const std::int16_t shift = shift_, zeroMode = zeroMode_, fillZero = fillZero_;
    // All three are 0 while setValue draws, so mode -1 with keta_ 4 lights a plain 8888. Their
    // setters do not redraw, so restoring them leaves that picture on the face. The previous
    // value_ is not restored.
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    setValue(nMode == -1 ? std::string(static_cast<std::size_t>(keta_), '8') : std::string());
    // Back through the setters, so their clamps apply again.
    setShift(shift);
    setZeroMode(zeroMode);
    setFillZero(fillZero);
}

std::int32_t Y_Degit::ShowSetDlg() {
    std::int16_t zeroMode = zeroMode_, shift = shift_, fillZero = fillZero_;
    const std::int32_t result = companion::Call_dlg100(hwnd(), keta_, zeroMode, shift, fillZero);
    // Taken as the dialog leaves them (it leaves them alone on cancel),
    // without the setters' clamps.
    zeroMode_ = zeroMode;
    shift_ = shift;
    fillZero_ = fillZero;
    redraw();
    return result;
}

void Y_Degit::readProperties(const PropertyBag& bag) {
    auto i16 = [&](const char* key, long long def) { return static_cast<std::int16_t>(bag.readInt(key, def)); };
    auto i32 = [&](const char* key, long long def) { return static_cast<std::int32_t>(bag.readInt(key, def)); };
    baseForeColor_ = i32("BaseForeColor", kDefaultBaseForeColor);
    degitForeColor_ = i32("DegitForeColor", kDefaultDegitForeColor);
    fillZero_ = i16("FillZero", 0);
    zeroMode_ = i16("ZeroMode", 0);
    shift_ = i16("Shift", 0);
    keta_ = i16("Keta", kDefaultKeta);
    degitSize_ = i16("DegitSize", 0);
    degitStyle_ = i16("DegitStyle", 0);
    value_ = bag.read("Value", 0LL);
    // True is stored as -1, but anything other than 0 reads as true.
    userSet_ = bag.readInt("UserSet", -1) != 0;
    backColor_ = i32("BackColor", kDefaultBackColor);
    // backColor_ has to be read by now, as the fitting and the fill both use it. The digits are
    // gone until the next redraw.
    fitFace();
    face_.fill(segments::toRgb(backColor_));
    update();
}

void Y_Degit::writeProperties(PropertyBag& bag) const {
    // The last argument is the property's default and has to match the one readProperties uses for
    // the same key.
    bag.write("BaseForeColor", static_cast<long long>(baseForeColor_), static_cast<long long>(kDefaultBaseForeColor));
    bag.write("DegitForeColor", static_cast<long long>(degitForeColor_),
              static_cast<long long>(kDefaultDegitForeColor));
    bag.write("FillZero", static_cast<long long>(fillZero_), 0LL);
    bag.write("ZeroMode", static_cast<long long>(zeroMode_), 0LL);
    bag.write("Shift", static_cast<long long>(shift_), 0LL);
    bag.write("Keta", static_cast<long long>(keta_), static_cast<long long>(kDefaultKeta));
    bag.write("DegitSize", static_cast<long long>(degitSize_), 0LL);
    bag.write("DegitStyle", static_cast<long long>(degitStyle_), 0LL);
    bag.write("Value", value_, 0LL);
    bag.write("UserSet", userSet_ ? -1LL : 0LL, -1LL);
    bag.write("BackColor", static_cast<long long>(backColor_), static_cast<long long>(kDefaultBackColor));
}

QSize Y_Degit::sizeHint() const {
    const auto cell = segments::cellSize(degitSize_);
    // readProperties can leave a negative keta_, which counts here as no cells.
    return {cell.width * std::max<int>(keta_, 0), cell.height};
}

void Y_Degit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A null face has width and height 0, so the first strip below then covers the whole widget.
    p.drawImage(0, 0, face_);
    // Only while a resize has not reached the face yet.
    if (face_.width() < width())
        p.fillRect(face_.width(), 0, width() - face_.width(), height(), QColor(segments::toRgb(backColor_)));
    if (face_.height() < height())
        p.fillRect(0, face_.height(), width(), height() - face_.height(), QColor(segments::toRgb(backColor_)));
}

void Y_Degit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The digits are not drawn again here, so until the next redraw they keep their distance from
    // the left edge.
    fitFace();
}

void Y_Degit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit DblClick();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void Y_Degit::DrawDegit(const DegitValue& value, std::int32_t unlitColor, std::int32_t litColor) {
    // After setKeta or setDegitSize the resize event may still be pending, and the drawing needs
    // the final size.
    fitFace();
    // The braces fill the rules by position. All four values are 16-bit integers, so a swapped
    // pair would still compile.
    const std::string lit = degittext::litText(value, {zeroMode_, fillZero_, shift_, keta_});
    segments::FaceStyle style;
    style.degitStyle = degitStyle_;
    style.degitSize = degitSize_;
    style.bold = degitBold_;
    style.charExtra = degitCharExtra_;
    style.backColor = backColor_;
    style.unlitColor = unlitColor;
    style.litColor = litColor;
    segments::drawFace(face_, keta_, lit, style);
    update();
}

void Y_Degit::redraw() { DrawDegit(value_, baseForeColor_, degitForeColor_); }

void Y_Degit::resizeToPreset() { resize(sizeHint()); }

// Keeps the face the size of the control; what was drawn stays, new area
// shows the background.
void Y_Degit::fitFace() {
    const QSize s = size();
    if (face_.size() == s) return;
    // A QPainter cannot draw on an image without pixels, so an empty size becomes a null image.
    if (s.isEmpty()) {
        face_ = QImage();
        return;
    }
    QImage next(s, QImage::Format_RGB32);
    next.fill(segments::toRgb(backColor_));
    if (!face_.isNull()) {
        // The painter has to end with this block, before next is moved from. Growing from 52 to 65
        // pixels keeps the old 52 columns at the left; shrinking cuts off the right and bottom.
        QPainter p(&next);
        p.drawImage(0, 0, face_);
    }
    face_ = std::move(next);
}

}  // namespace controls
