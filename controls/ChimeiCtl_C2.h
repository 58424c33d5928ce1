#pragma once
// The stop-name control: an LED dot-matrix strip, 432 pixels wide, on which
// a text is drawn as coarse dots, one character per cell of 18 × 18 dots,
// optionally after the prefix 「次は」 in its own colour. A text longer than
// the strip scrolls from right to left, pass after pass, until the next text.
//
// Pictures: Picture2 is the bezel (432 × 58, the control's 56-pixel height
// cuts its lowest rows), Picture1 the dot surface inside it (moved by the
// scroll and clipped by the bezel), Picture3 the 18 × 18 glyph raster.
//
// The scroll is an animation on the user-interface thread: SetChimei returns
// at once, and a frame timer moves the surface while, and only while, a text
// scrolls. A text wider than the dot surface's image (DotSurface::kImageSpan)
// is drawn only around the part on the strip, cell by cell as it scrolls into
// view, in the look it was laid out with; so a name of any length costs the
// same time and memory as one of a few dozen cells.
//
// SetChimeiWithEnglish shows a stop name and its English name by turns; a
// second timer ends the turn of a text that fits, the end of a pass that of
// one that scrolls. SetChimei alone draws exactly as it always has.
#include "controls/ChimeiGlyph.h"
#include "controls/ChimeiLayout.h"
#include "controls/ChimeiScroll.h"
#include "controls/ChimeiSurface.h"
#include "controls/PropertyBag.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

namespace controls {

class ChimeiCtl_C2 : public QWidget {
    Q_OBJECT

public:
    // Values of a new control.
    static constexpr std::int32_t kDefaultBackColor = 8421504;  // grey 128
    static constexpr std::int32_t kDefaultForeColor = 8438015;  // orange
    static constexpr std::int32_t kStoredForeColor = 48895;     // default of the stored key
    static constexpr std::int16_t kDefaultSpeed = 5;
    static constexpr std::int32_t kDefaultScrollStartWait = 1500;
    static constexpr std::int16_t kDefaultAppearance = 1;
    static constexpr std::int32_t kDefaultTsugiwaColor = 7977471;
    // The frame timer of the scroll, about one frame of a 60 Hz display.
    static constexpr int kFrameIntervalMs = 16;
    // How long a name that fits stays before the other language.
    static constexpr std::int32_t kDefaultEnglishSwitchMs = 4000;

    explicit ChimeiCtl_C2(QWidget* parent = nullptr);
    ~ChimeiCtl_C2() override;

    std::int32_t BackColor() const;
    void setBackColor(std::int32_t New_BackColor);
    std::int32_t ForeColor() const { return foreColor_; }
    void setForeColor(std::int32_t New_ForeColor);
    std::int16_t Speed() const { return speed_; }
    void setSpeed(std::int16_t New_Speed);
    std::int32_t ScrollStartWait() const { return scrollStartWait_; }
    void setScrollStartWait(std::int32_t New_ScrollStartWait);
    std::int16_t Mode() const { return mode_; }
    void setMode(std::int16_t New_Mode);
    std::int16_t Appearance() const { return appearance_; }
    void setAppearance(std::int16_t New_Appearance);
    std::int16_t FontMode() const { return fontMode_; }
    void setFontMode(std::int16_t New_FontMode);
    bool FontBold() const { return fontBold_; }
    void setFontBold(bool New_FontBold);
    std::int16_t TsugiwaMode() const { return tsugiwaMode_; }
    void setTsugiwaMode(std::int16_t New_TsugiwaMode);
    std::int32_t TsugiwaColor() const { return tsugiwaColor_; }
    void setTsugiwaColor(std::int32_t New_TsugiwaColor);
    std::int16_t TsugiwaFontMode() const { return tsugiwaFontMode_; }
    void setTsugiwaFontMode(std::int16_t New_TsugiwaFontMode);
    bool TsugiwaBold() const { return tsugiwaBold_; }
    void setTsugiwaBold(bool New_TsugiwaBold);

    // Persisted design values. Reading assigns them without the setters'
    // checks and draws nothing.
    void readProperties(const PropertyBag& bag);
    void writeProperties(PropertyBag& bag) const;

    // Lays the text (UTF-8) out on the strip; the empty text blanks it. A
    // non-empty text stops a running scroll; a long one starts a new scroll.
    // Returns at once. The text is cut through the companion library, so a
    // missing library raises its numbered error to the caller.
    void SetChimei(const std::string& strText);
    // The stop name and its English name by turns. The Japanese one is laid
    // out as SetChimei lays it out; after each scroll pass, or for a text
    // that fits after EnglishSwitchMs, the other one follows. The English
    // text takes a half-width cell per letter, and "Next" stands in the
    // place and colour of 「次は」 when the prefix is on. Both keep the look
    // of this call (TsugiwaMode included). An empty English name is plain
    // SetChimei(japanese); any SetChimei ends the alternation.
    void SetChimeiWithEnglish(const std::string& japanese, const std::string& english);
    std::int32_t EnglishSwitchMs() const { return englishSwitchMs_; }
    void setEnglishSwitchMs(std::int32_t ms);
    bool alternating() const { return alt_.has_value(); }
    bool showingEnglish() const { return shown_ && shown_->english; }
    // Switches the language when its time has come; the switch timer calls
    // it, tests call it after moving the clock.
    void advanceAlternation();

    // Repaints the dot surface from its image.
    void Refresh();
    // Draws one piece into the cell whose top-left corner is (X, Y) on the
    // dot surface; a substituted glyph is written back into strText.
    void DrawDot54(std::int32_t& X, std::int32_t& Y, std::string& strText);
    // Draws 「次」 and 「は」 into the first two cells in TsugiwaColor.
    void DrawTsugiwa();

    QWidget* Picture2() const { return bezel_; }
    chimei::DotSurface* Picture1() const { return surface_; }
    const chimei::GlyphRaster& Picture3() const { return raster_; }

    // True while a text scrolls.
    bool isScrolling() const { return !stopScroll_; }
    const chimei::ScrollModel& scrollModel() const { return scroll_; }
    // Tests drive the scroll from a clock of their own.
    void setScrollClock(chimei::ScrollModel::Clock clock);
    // Moves the surface to where the scroll is now; the frame timer calls it.
    void advanceScroll();
    // The time between frames of the scroll (kFrameIntervalMs unless set): a
    // host that shows the strip at a lower rate asks for fewer frames.
    int frameIntervalMs() const { return frameIntervalMs_; }
    void setFrameIntervalMs(int ms);

signals:
    // A property was set (for the host's persistence).
    void propertyChanged(const QString& name);
    // A frame of the scroll moved the surface.
    void scrolled();
    // The strip went over from Japanese to English or back (showingEnglish()).
    void englishShownChanged(bool english);

private:
    void changed(const char* name);
    void applyBezelBackground();
    // The properties that drawing a cell reads.
    struct Look {
        std::int32_t foreColor;
        std::int16_t fontMode;
        bool fontBold;
        std::int16_t tsugiwaMode;
        std::int32_t tsugiwaColor;
        std::int16_t tsugiwaFontMode;
        bool tsugiwaBold;
    };
    Look look() const;
    void setLook(const Look& l);
    // A laid-out text with the look it was drawn in, for the cells drawn later.
    struct Shown {
        chimei::CutText text;
        Look look;
        bool prefix = false;
        bool prefixRasterBold = false;  // the raster's weight when the prefix was drawn
        bool english = false;           // half-width cells after "Next"
    };
    // The two texts of SetChimeiWithEnglish, with the look of that call.
    struct Alternation {
        Shown japanese, english;
        std::int64_t since = 0;  // when the text shown now was laid out
    };
    // SetChimei; false when a handler let run meanwhile laid out a newer
    // text (or removed the control).
    bool layOut(const std::string& text);
    // Shows the other language, without letting events run.
    void switchLanguage();
    void scheduleSwitch();
    void endAlternation();
    // "Next" in the cells of the prefix.
    void drawNext();
    // Draws what of the shown text falls into the surface's image from
    // x = left on (the image is erased first).
    void drawFrom(std::int32_t left);
    // Moves the surface's left edge to x, drawing what comes into view.
    void placeSurface(std::int32_t x);
    void startScroll();
    void stopScroll();
    void syncScroll();
    void scheduleFrame();

    QWidget* bezel_;
    chimei::DotSurface* surface_;
    chimei::GlyphRaster raster_;
    chimei::ScrollModel scroll_;
    QTimer* frameTimer_;   // "scrollFrameTimer": runs only while a text scrolls
    QTimer* switchTimer_;  // "languageSwitchTimer": the end of a fitting text's turn

    std::int32_t foreColor_ = kDefaultForeColor;
    std::int16_t speed_ = kDefaultSpeed;
    std::int32_t scrollStartWait_ = kDefaultScrollStartWait;
    std::int16_t mode_ = 0;
    std::int16_t appearance_ = kDefaultAppearance;
    std::int16_t fontMode_ = 0;
    bool fontBold_ = false;
    std::int16_t tsugiwaMode_ = 0;
    std::int32_t tsugiwaColor_ = kDefaultTsugiwaColor;
    std::int16_t tsugiwaFontMode_ = 0;
    bool tsugiwaBold_ = false;

    std::optional<Shown> shown_;  // nothing: the strip is blank
    void setShown(std::optional<Shown> shown);
    std::optional<Alternation> alt_;
    std::int32_t englishSwitchMs_ = kDefaultEnglishSwitchMs;
    bool stopScroll_ = true;
    int frameIntervalMs_ = kFrameIntervalMs;
    // Counts layouts, so that a call can tell when a handler it let run has
    // laid out a newer text.
    std::uint64_t generation_ = 0;
};

}  // namespace controls
