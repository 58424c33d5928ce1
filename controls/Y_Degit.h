#pragma once
// Y_Degit: one LED seven-segment number display of the fare board.
//
// Keta digit cells, each always showing a dim unlit "8" in BaseForeColor,
// with the value drawn over them right-aligned in DegitForeColor on
// BackColor. The face is a persistent image that every redraw replaces and
// paintEvent only copies, so what was drawn stays until the next drawing.
#include "fare/DegitValue.h"
#include "controls/PropertyBag.h"
#include "platform/Handles.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <set>
#include <string>

namespace controls {

using fare::DegitValue;

class Y_Degit : public QWidget {
    Q_OBJECT

public:
    explicit Y_Degit(QWidget* parent = nullptr);

    // Colours are 0x00BBGGRR. Setting one redraws; BackColor first erases
    // the face to the new colour.
    std::int32_t BaseForeColor() const { return baseForeColor_; }
    void setBaseForeColor(std::int32_t New_BaseForeColor);
    std::int32_t DegitForeColor() const { return degitForeColor_; }
    void setDegitForeColor(std::int32_t New_DegitForeColor);
    std::int32_t BackColor() const { return backColor_; }
    void setBackColor(std::int32_t New_BackColor);

    // Leading zeros of a numeric value; above Keta is stored as Keta. No
    // redraw.
    std::int16_t FillZero() const { return fillZero_; }
    void setFillZero(std::int16_t New_FillZero);
    // How 0, -1 and the empty value show (0..3); 4 and above are stored as 0,
    // a negative mode is kept and applies no rule. No redraw.
    std::int16_t ZeroMode() const { return zeroMode_; }
    void setZeroMode(std::int16_t New_ZeroMode);
    // Cells left unlit at the right, clamped to 0..Keta-1. No redraw.
    std::int16_t Shift() const { return shift_; }
    void setShift(std::int16_t New_Shift);

    // Number of cells, 1..15 (anything else is stored as 4); resizes and
    // redraws.
    std::int16_t Keta() const { return keta_; }
    void setKeta(std::int16_t New_Keta);
    // Size preset 0..3 (anything else is stored as 0); resizes and redraws.
    std::int16_t DegitSize() const { return degitSize_; }
    void setDegitSize(std::int16_t New_DegitSize);
    // Digit design: 0 (and any other value) slanted bars, 1 upright blocks,
    // 2 rounded bars. Stored as given; redraws.
    std::int16_t DegitStyle() const { return degitStyle_; }
    void setDegitStyle(std::int16_t New_DegitStyle);

    // What the caller set, returned exactly as set; redraws.
    const DegitValue& Value() const { return value_; }
    void setValue(const DegitValue& New_Value);

    // Whether the host opens the settings dialog on a double-click; no
    // effect inside the control.
    bool UserSet() const { return userSet_; }
    void setUserSet(bool New_UserSet);

    // The handle the companion library knows this control by.
    platform::handles::Handle hwnd() const;

    // Fixed at creation (see the constructor).
    std::int32_t DegitCharExtra() const { return degitCharExtra_; }
    bool DegitBold() const { return degitBold_; }

    // nMode -1: lamp test, every cell lit as "8"; any other value: blank.
    // ZeroMode, Shift and FillZero are kept.
    void ResetDegit(std::int16_t nMode);

    // Opens the digit settings dialog of the companion library and takes
    // the three values it leaves as they are; returns the dialog's result
    // (1: apply to every fare cell).
    std::int32_t ShowSetDlg();

    // Persisted design values. Reading assigns the fields as stored, without
    // the setters' checks, resizing or drawing; writing stores the current
    // ones.
    void readProperties(const PropertyBag& bag);
    void writeProperties(PropertyBag& bag) const;

    // Properties set through a setter since the last clear, by name.
    const std::set<std::string>& changedProperties() const { return changed_; }
    void clearChangedProperties() { changed_.clear(); }

    // The face as last drawn.
    const QImage& face() const { return face_; }

    QSize sizeHint() const override;

signals:
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void DrawDegit(const DegitValue& value, std::int32_t unlitColor, std::int32_t litColor);
    void redraw();
    void resizeToPreset();
    void fitFace();
    void markChanged(const char* name) { changed_.insert(name); }

    std::int32_t baseForeColor_ = 0;
    std::int32_t degitForeColor_ = 0;
    std::int32_t backColor_ = 0;
    std::int16_t fillZero_ = 0;
    std::int16_t zeroMode_ = 0;
    std::int16_t shift_ = 0;
    std::int16_t keta_ = 0;
    std::int16_t degitSize_ = 0;
    std::int16_t degitStyle_ = 0;
    DegitValue value_ = 0LL;
    bool userSet_ = true;
    std::int32_t degitCharExtra_ = 0;
    bool degitBold_ = true;

    QImage face_;
    std::set<std::string> changed_;
};

}  // namespace controls
