/*
 * Drives a digit display control through its setters, its property bag and simulated mouse input,
 * and checks both the stored values and the pixels of its face image. Faces are compared cell by
 * cell or against a second control brought to the same state another way, so no reference pictures
 * are needed. Settings fall into two groups: some setters redraw at once, while the zero rule, the
 * fill and the shift take effect only at the next redraw. That is why tests often set the value
 * last. Loading from a bag skips the setters' range checks and the digit drawing.
 */
#include "controls/SegmentRenderer.h"
#include "controls/Y_Degit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using controls::PropertyBag;
using controls::Y_Degit;
using fare::DegitValue;

namespace {

// The default BackColor 8421504 is 0x808080, which gives 128 in each channel.
constexpr QRgb kBackRgb = qRgb(128, 128, 128);

// The face of one cell of the control.
QImage cell(const Y_Degit& d, int index) {
    // Cells run from left to right, so the units digit of a three-digit control is index 2. The
    // width follows the stored DegitSize, so the face must already have been resized to it.
    const int w = controls::segments::cellSize(d.DegitSize()).width;
    return d.face().copy(index * w, 0, w, d.face().height());
}

// The face a control of the same settings shows when blank.
QImage blankLike(const Y_Degit& d) {
    // ResetDegit(0) comes last so that the empty value is drawn with the copied settings. Colours
    // are not copied, so the result only matches controls that still have the default ones.
    Y_Degit other;
    other.setKeta(d.Keta());
    other.setDegitSize(d.DegitSize());
    other.setDegitStyle(d.DegitStyle());
    other.ResetDegit(0);
    return other.face();
}

bool allBackground(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xFF000000u) != kBackRgb) return false;
    return true;
}

// Whether any pixel shows the amber lit colour's red over green margin.
bool showsLit(const QImage& img) {
    // The default lit colour is red 248, green 210, a margin of 38. The default unlit and
    // background colours are greys with red equal to green, so they never pass the margin of 5.
    // With other colours this test means nothing.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qRed(img.pixel(x, y)) > qGreen(img.pixel(x, y)) + 5) return true;
    return false;
}

}  // namespace

TEST(DegitControl, NewControlHasTheDefaultsAndAPlainFace) {
    Y_Degit d;
    EXPECT_EQ(d.BaseForeColor(), 9868950);
    EXPECT_EQ(d.DegitForeColor(), 7525112);
    EXPECT_EQ(d.BackColor(), 8421504);
    EXPECT_EQ(d.FillZero(), 0);
    EXPECT_EQ(d.ZeroMode(), 0);
    EXPECT_EQ(d.Shift(), 0);
    EXPECT_EQ(d.Keta(), 4);
    EXPECT_EQ(d.DegitSize(), 0);
    EXPECT_EQ(d.DegitStyle(), 0);
    EXPECT_EQ(d.Value(), DegitValue(0LL));
    EXPECT_TRUE(d.UserSet());
    EXPECT_EQ(d.DegitCharExtra(), 0);
    EXPECT_TRUE(d.DegitBold());
    EXPECT_EQ(d.size(), QSize(52, 20));
    // Nothing is drawn until the first redraw.
    EXPECT_TRUE(allBackground(d.face()));
    EXPECT_EQ(d.face().size(), d.size());
}

TEST(DegitControl, KetaAndDegitSizeResizeByThePresetTable) {
    struct Case {
        int keta, size;
        int storedKeta, storedSize;
        QSize pixels;
    };
    // A Keta outside 1 to 15 falls back to 4 instead of the nearest limit, and an unknown size
    // falls back to 0. So {0, 2} is stored as 4 cells of 19 pixels, 76 wide, and {1, 5} as one
    // cell of 13.
    const Case cases[] = {
        {3, 2, 3, 2, {57, 29}},  // a fare cell: 855 × 435 twips
        {4, 0, 4, 0, {52, 20}},  // the hidden information cell: 780 × 300
        {2, 0, 2, 0, {26, 20}},  // a clock pair: 390 × 300
        {3, 1, 3, 1, {51, 26}},  {3, 3, 3, 3, {33, 15}},  {15, 2, 15, 2, {285, 29}}, {0, 2, 4, 2, {76, 29}},
        {16, 0, 4, 0, {52, 20}}, {-3, 0, 4, 0, {52, 20}}, {1, 5, 1, 0, {13, 20}},    {2, -1, 2, 0, {26, 20}},
    };
    for (const Case& c : cases) {
        Y_Degit d;
        d.setDegitSize(static_cast<std::int16_t>(c.size));
        d.setKeta(static_cast<std::int16_t>(c.keta));
        EXPECT_EQ(d.Keta(), c.storedKeta) << c.keta;
        EXPECT_EQ(d.DegitSize(), c.storedSize) << c.size;
        EXPECT_EQ(d.size(), c.pixels) << c.keta << "/" << c.size;
        EXPECT_EQ(d.face().size(), c.pixels) << c.keta << "/" << c.size;
        // Both setters redraw: the unlit "8"s show.
        EXPECT_FALSE(allBackground(d.face()));
    }
}

TEST(DegitControl, SettersClampAsTheirRangesSay) {
    Y_Degit d;
    d.setKeta(3);
    // The largest shift is Keta - 1, so at Keta 3 an input of 9 becomes 2 and one cell can still
    // be lit. The fill below may reach Keta itself.
    const std::pair<int, int> shifts[] = {{9, 2}, {2, 2}, {1, 1}, {0, 0}, {-2, 0}};
    for (auto [in, out] : shifts) {
        d.setShift(static_cast<std::int16_t>(in));
        EXPECT_EQ(d.Shift(), out) << in;
    }
    // No lower bound for the fill.
    const std::pair<int, int> fills[] = {{5, 3}, {3, 3}, {2, 2}, {0, 0}, {-1, -1}};
    for (auto [in, out] : fills) {
        d.setFillZero(static_cast<std::int16_t>(in));
        EXPECT_EQ(d.FillZero(), out) << in;
    }
    // 4 and above are stored as 0; a negative mode is kept and applies no rule.
    const std::pair<int, int> modes[] = {{7, 0}, {4, 0}, {3, 3}, {0, 0}, {-1, -1}};
    for (auto [in, out] : modes) {
        d.setZeroMode(static_cast<std::int16_t>(in));
        EXPECT_EQ(d.ZeroMode(), out) << in;
    }
    // The style has no range check here; the renderer draws an unknown style as the first design.
    d.setDegitStyle(9);
    EXPECT_EQ(d.DegitStyle(), 9);
    d.setUserSet(false);
    EXPECT_FALSE(d.UserSet());
}

TEST(DegitControl, ValueIsKeptAsSetWhileTheFaceShowsItsRule) {
    Y_Degit d;
    d.setKeta(3);
    d.setDegitSize(2);
    d.setValue(0LL);
    EXPECT_EQ(d.Value(), DegitValue(0LL));
    // Zero mode 0 hides a 0 on the face only; Value() still returns it.
    EXPECT_EQ(d.face(), blankLike(d));

    d.setValue(std::string(" 0"));
    EXPECT_EQ(d.Value(), DegitValue(std::string(" 0")));
    d.setValue(7.0);
    EXPECT_EQ(d.Value(), DegitValue(7.0));
    EXPECT_TRUE(showsLit(cell(d, 2)));
    EXPECT_FALSE(showsLit(cell(d, 1)));
}

TEST(DegitControl, ZeroRuleAndShiftWaitForTheNextRedraw) {
    Y_Degit d;
    d.setKeta(3);
    d.setDegitSize(2);
    d.setValue(0LL);
    const QImage blank = d.face();
    d.setZeroMode(1);
    EXPECT_EQ(d.face(), blank);
    // Setting an equal value must still redraw. A setter that returned early when nothing changed
    // would leave the 0 hidden after the mode change.
    d.setValue(d.Value());
    EXPECT_TRUE(showsLit(cell(d, 2)));

    // 5 with a shift of one: lit in the middle cell, the right one unlit.
    d.setValue(5LL);
    const QImage rightFive = cell(d, 2);
    d.setShift(1);
    // With fill 3 and shift 1 the text 5 becomes "005", then "05 " once moved left and cut to
    // three cells. The face must stay as it was until the value is set again.
    d.setFillZero(3);
    EXPECT_EQ(cell(d, 2), rightFive);
    d.setValue(5LL);
    EXPECT_EQ(cell(d, 1), rightFive);
    EXPECT_EQ(cell(d, 2), blankLike(d).copy(38, 0, 19, 29));
    EXPECT_TRUE(showsLit(cell(d, 0)));  // the fill's second zero
}

TEST(DegitControl, ColourSettersRedrawAndBackColorErases) {
    Y_Degit d;
    d.setKeta(2);
    d.setValue(8LL);
    d.setDegitForeColor(0x00FF00);  // green
    bool green = false;
    for (int y = 0; y < d.face().height(); ++y)
        for (int x = 0; x < d.face().width(); ++x) green |= d.face().pixel(x, y) == qRgb(0, 255, 0);
    EXPECT_TRUE(green);

    d.setBackColor(0x000000);
    EXPECT_EQ(d.face().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(d.face().pixel(d.width() - 1, d.height() - 1), qRgb(0, 0, 0));
    d.setBaseForeColor(0xFF0000);  // blue unlit
    // The second control gets its colours before the value, the first one after it. Equal faces
    // show that a colour setter redraws the digits with all current colours, whatever the order of
    // the calls.
    EXPECT_EQ(d.face(), [&] {
        Y_Degit e;
        e.setKeta(2);
        e.setBackColor(0);
        e.setBaseForeColor(0xFF0000);
        e.setDegitForeColor(0x00FF00);
        e.setValue(8LL);
        return e.face();
    }());
}

TEST(DegitControl, LampTestLightsEveryCellAndKeepsTheSettings) {
    Y_Degit d;
    d.setKeta(3);
    d.setDegitSize(2);
    d.setZeroMode(1);
    d.setShift(1);
    d.setFillZero(3);
    // The lamp test bypasses the shift: applied to "888", a shift of 1 would leave the right cell
    // unlit.
    d.ResetDegit(-1);
    EXPECT_EQ(d.Value(), DegitValue(std::string("888")));
    EXPECT_EQ(d.ZeroMode(), 1);
    EXPECT_EQ(d.Shift(), 1);
    EXPECT_EQ(d.FillZero(), 3);
    Y_Degit eights;
    eights.setKeta(3);
    eights.setDegitSize(2);
    eights.setValue(std::string("888"));
    EXPECT_EQ(d.face(), eights.face());

    // Only exactly -1 is the lamp test; anything else blanks.
    for (std::int16_t mode : {0, 1, -2}) {
        // Blanking bypasses the zero rule too. Under mode 1 an empty value would otherwise read as
        // 0, and the fill would light further zeros.
        d.ResetDegit(mode);
        EXPECT_EQ(d.Value(), DegitValue(std::string())) << mode;
        EXPECT_EQ(d.face(), blankLike(d)) << mode;
        EXPECT_EQ(d.Shift(), 1);
    }
}

TEST(DegitControl, ResetDegitClampsSettingsThatCameInUnchecked) {
    Y_Degit d;
    d.setKeta(3);
    PropertyBag bag;
    // Written first so that the bag carries Keta 3, on which the limits checked below depend: fill
    // 9 becomes 3 and shift 5 becomes 2.
    d.writeProperties(bag);
    bag.write("FillZero", 9LL, 0LL);
    bag.write("ZeroMode", 6LL, 0LL);
    bag.write("Shift", 5LL, 0LL);
    d.readProperties(bag);
    EXPECT_EQ(d.FillZero(), 9);
    d.ResetDegit(0);
    EXPECT_EQ(d.FillZero(), 3);
    EXPECT_EQ(d.ZeroMode(), 0);
    EXPECT_EQ(d.Shift(), 2);
}

TEST(DegitControl, PersistedPropertiesRoundTripUnderTheirKeys) {
    Y_Degit d;
    PropertyBag defaults;
    d.writeProperties(defaults);
    // A property equal to its default is not stored, so an untouched control leaves the bag empty.
    EXPECT_TRUE(defaults.values().empty());

    d.setKeta(3);
    d.setDegitSize(2);
    d.setDegitStyle(1);
    d.setZeroMode(2);
    d.setShift(1);
    d.setFillZero(2);
    d.setBackColor(0x102030);
    d.setBaseForeColor(0x405060);
    d.setDegitForeColor(0x708090);
    d.setUserSet(false);
    d.setValue(std::string("00012"));
    PropertyBag bag;
    d.writeProperties(bag);
    EXPECT_EQ(bag.readInt("Keta", 4), 3);
    EXPECT_EQ(bag.readInt("DegitSize", 0), 2);
    EXPECT_EQ(bag.readInt("DegitStyle", 0), 1);
    EXPECT_EQ(bag.readInt("ZeroMode", 0), 2);
    EXPECT_EQ(bag.readInt("Shift", 0), 1);
    EXPECT_EQ(bag.readInt("FillZero", 0), 2);
    EXPECT_EQ(bag.readInt("BackColor", 8421504), 0x102030);
    EXPECT_EQ(bag.readInt("BaseForeColor", 9868950), 0x405060);
    EXPECT_EQ(bag.readInt("DegitForeColor", 7525112), 0x708090);
    // The fallback of -1 tells a stored false from a missing key.
    EXPECT_EQ(bag.readInt("UserSet", -1), 0);
    // Held as text, the value keeps its leading zeros; as a number it would come back as 12.
    EXPECT_EQ(bag.read("Value", 0LL), PropertyBag::Value(std::string("00012")));

    Y_Degit e;
    e.readProperties(bag);
    PropertyBag again;
    e.writeProperties(again);
    EXPECT_EQ(again.values(), bag.values());
    EXPECT_FALSE(e.UserSet());
    EXPECT_EQ(e.Value(), DegitValue(std::string("00012")));
}

TEST(DegitControl, ReadingTakesValuesAsStoredWithoutResizingOrDrawing) {
    PropertyBag bag;
    bag.write("Keta", 20LL, 4LL);
    bag.write("DegitSize", 9LL, 0LL);
    bag.write("FillZero", 30LL, 0LL);
    bag.write("Value", 7.0, 0LL);
    bag.write("BackColor", 0x000000LL, 8421504LL);
    Y_Degit d;
    const QSize before = d.size();
    d.readProperties(bag);
    EXPECT_EQ(d.Keta(), 20);
    EXPECT_EQ(d.DegitSize(), 9);
    EXPECT_EQ(d.FillZero(), 30);
    EXPECT_EQ(d.Value(), DegitValue(7.0));
    // Keta 20 and size 9 are taken over, yet the widget keeps the size of a new control until
    // something else resizes it.
    EXPECT_EQ(d.size(), before);
    // Only the background is applied.
    for (int y = 0; y < d.face().height(); ++y)
        for (int x = 0; x < d.face().width(); ++x) ASSERT_EQ(d.face().pixel(x, y), qRgb(0, 0, 0));
}

TEST(DegitControl, SettersMarkTheirPropertyAsChanged) {
    Y_Degit d;
    d.clearChangedProperties();
    d.setKeta(3);
    d.setValue(1LL);
    d.setZeroMode(1);
    d.setBackColor(0);
    // The exact set also shows that a setter marks no property besides its own, even when it
    // redraws or resizes.
    EXPECT_EQ(d.changedProperties(), (std::set<std::string>{"Keta", "Value", "ZeroMode", "BackColor"}));
    PropertyBag bag;
    d.clearChangedProperties();
    d.readProperties(bag);
    EXPECT_TRUE(d.changedProperties().empty());
}

TEST(DegitControl, DoubleClickRaisesDblClick) {
    QWidget host;
    // The host owns the control and deletes it at the end of the test.
    auto* d = new Y_Degit(&host);
    d->setKeta(3);
    d->setDegitSize(2);
    host.show();
    QSignalSpy spy(d, &Y_Degit::DblClick);
    QTest::mouseDClick(d, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseDClick(d, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    // The spy's count is cumulative, so 1 here means that the right button added nothing.
    EXPECT_EQ(spy.count(), 1);
}

TEST(DegitControl, HwndNamesTheControlForTheCompanionLibrary) {
    Y_Degit d;
    const auto h = d.hwnd();
    EXPECT_NE(h, 0u);
    // The handle has to stay the same between calls, since other code finds the control again
    // through it.
    EXPECT_EQ(d.hwnd(), h);
    EXPECT_EQ(platform::handles::as<Y_Degit>(h), &d);
}

TEST(DegitControl, PaintingCopiesTheFace) {
    Y_Degit d;
    d.setKeta(3);
    d.setDegitSize(2);
    d.setValue(120LL);
    // QImage equality also depends on the pixel format, hence the conversion before comparing with
    // the face.
    const QImage shown = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, d.face());
}
