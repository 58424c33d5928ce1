/*
 * Draws a stop name as dots on a clipped strip, scrolls it when its layout asks for that, and can
 * let it take turns with an English name. layOut cuts the text into shown_, and drawFrom renders
 * it piece by piece through the one-cell raster onto the dot surface. After that, two single-shot
 * timers carry it on: each scroll frame arms the next, while a text that fits waits for the switch
 * timer. Setting a text colour or font does not redraw, because shown_ carries the look it was
 * laid out with. Code that lets events run has to check afterwards that its text still stands.
 */
#include "controls/ChimeiCtl_C2.h"

#include "platform/Wait.h"

#include <QPalette>
#include <QPointer>

#include <algorithm>
#include <tuple>

namespace controls {

using chimei::kStripWidth;

namespace {
constexpr int kBezelHeight = 58;
constexpr int kSurfaceTop = -1;
constexpr const char* kPrefixFirst = "次";
constexpr const char* kPrefixSecond = "は";
// "Next" in the prefix's two cells, two half-width letters to a cell.
constexpr const char* kNextFirst = "Ne";
constexpr const char* kNextSecond = "xt";
constexpr std::int64_t kNsPerMs = 1'000'000;
}  // namespace

ChimeiCtl_C2::ChimeiCtl_C2(QWidget* parent)
    : QWidget(parent),
      bezel_(new QWidget(this)),
      surface_(new chimei::DotSurface(bezel_)),
      frameTimer_(new QTimer(this)),
      switchTimer_(new QTimer(this)) {
    resize(kStripWidth, chimei::kStripHeight);
    bezel_->setGeometry(0, 0, kStripWidth, kBezelHeight);
    bezel_->setAutoFillBackground(true);
    surface_->move(0, kSurfaceTop);
    surface_->setBackColor(kDefaultBackColor);
    applyBezelBackground();

    frameTimer_->setObjectName(QStringLiteral("scrollFrameTimer"));
    // Single shot, because the wait differs from frame to frame: scheduleFrame picks the frame
    // interval or the time left of a rest.
    frameTimer_->setSingleShot(true);
    frameTimer_->setTimerType(Qt::PreciseTimer);
    connect(frameTimer_, &QTimer::timeout, this, &ChimeiCtl_C2::advanceScroll);
    switchTimer_->setObjectName(QStringLiteral("languageSwitchTimer"));
    switchTimer_->setSingleShot(true);
    connect(switchTimer_, &QTimer::timeout, this, &ChimeiCtl_C2::advanceAlternation);
}

// The bezel, the surface inside it and both timers are deleted through their Qt parents.
ChimeiCtl_C2::~ChimeiCtl_C2() = default;

void ChimeiCtl_C2::changed(const char* name) { emit propertyChanged(QString::fromLatin1(name)); }

void ChimeiCtl_C2::applyBezelBackground() {
    QPalette pal = bezel_->palette();
    // The palette holds a copy of the colour, so this has to run again after every change of the
    // surface's back colour.
    pal.setColor(QPalette::Window, QColor::fromRgb(chimei::rgbOf(surface_->backColor())));
    bezel_->setPalette(pal);
}

void ChimeiCtl_C2::setShown(std::optional<Shown> shown) {
    // The old state is read before shown_ changes and the signal goes out after it, so a handler
    // that asks showingEnglish() gets the new answer. Replacing a text by one in the same language
    // emits nothing.
    const bool wasEnglish = showingEnglish();
    shown_ = std::move(shown);
    if (showingEnglish() != wasEnglish) emit englishShownChanged(showingEnglish());
}

// ---- properties ----

std::int32_t ChimeiCtl_C2::BackColor() const { return surface_->backColor(); }

void ChimeiCtl_C2::setBackColor(std::int32_t New_BackColor) {
    // The alternation ends first, since its timer would otherwise put a text back on the blanked
    // strip. A running scroll is left alone and goes on moving the blank surface.
    endAlternation();
    setShown(std::nullopt);
    surface_->setBackColor(New_BackColor);  // erases the dots
    applyBezelBackground();
    changed("BackColor");
}

void ChimeiCtl_C2::setForeColor(std::int32_t New_ForeColor) {
    foreColor_ = New_ForeColor;
    changed("ForeColor");
}

void ChimeiCtl_C2::setSpeed(std::int16_t New_Speed) {
    syncScroll();  // steps up to now go at the old speed
    speed_ = New_Speed;
    changed("Speed");
}

void ChimeiCtl_C2::setScrollStartWait(std::int32_t New_ScrollStartWait) {
    syncScroll();  // rests begun up to now keep the old length
    scrollStartWait_ = New_ScrollStartWait;
    changed("ScrollStartWait");
}

void ChimeiCtl_C2::setMode(std::int16_t New_Mode) {
    mode_ = New_Mode;
    changed("Mode");
}

void ChimeiCtl_C2::setAppearance(std::int16_t New_Appearance) {
    // The bezel has no border, so the style has nothing to show.
    appearance_ = New_Appearance;
    changed("Appearance");
}

void ChimeiCtl_C2::setFontMode(std::int16_t New_FontMode) {
    fontMode_ = New_FontMode;
    changed("FontMode");
}

void ChimeiCtl_C2::setFontBold(bool New_FontBold) {
    fontBold_ = New_FontBold;
    // The raster takes the weight at once, because a prefix without TsugiwaBold is drawn in the
    // weight the raster has when the text is laid out.
    raster_.setBold(New_FontBold);
    changed("FontBold");
}

void ChimeiCtl_C2::setTsugiwaMode(std::int16_t New_TsugiwaMode) {
    // A value outside 0 to 2 becomes 0, which turns the prefix off: 3 is stored as 0.
    tsugiwaMode_ = (New_TsugiwaMode < 0 || New_TsugiwaMode > 2) ? std::int16_t{0} : New_TsugiwaMode;
    changed("TsugiwaMode");
}

void ChimeiCtl_C2::setTsugiwaColor(std::int32_t New_TsugiwaColor) {
    tsugiwaColor_ = New_TsugiwaColor;
    changed("TsugiwaColor");
}

void ChimeiCtl_C2::setTsugiwaFontMode(std::int16_t New_TsugiwaFontMode) {
    tsugiwaFontMode_ = New_TsugiwaFontMode;
    changed("TsugiwaFontMode");
}

void ChimeiCtl_C2::setTsugiwaBold(bool New_TsugiwaBold) {
    tsugiwaBold_ = New_TsugiwaBold;
    changed("TsugiwaBold");
}

// ---- persistence ----

void ChimeiCtl_C2::readProperties(const PropertyBag& bag) {
    endAlternation();
    setShown(std::nullopt);
    surface_->setBackColor(static_cast<std::int32_t>(bag.readInt("BackColor", kDefaultBackColor)));
    applyBezelBackground();
    // The fallback is the stored key's own default, 48895, not the 8438015 a new control starts
    // with.
    foreColor_ = static_cast<std::int32_t>(bag.readInt("ForeColor", kStoredForeColor));
    speed_ = static_cast<std::int16_t>(bag.readInt("Speed", kDefaultSpeed));
    scrollStartWait_ = static_cast<std::int32_t>(bag.readInt("ScrollStartWait", kDefaultScrollStartWait));
    mode_ = static_cast<std::int16_t>(bag.readInt("Mode", 0));
    appearance_ = static_cast<std::int16_t>(bag.readInt("Appearance", kDefaultAppearance));
    fontMode_ = static_cast<std::int16_t>(bag.readInt("FontMode", 0));
    fontBold_ = bag.readInt("FontBold", 0) != 0;  // the raster's weight follows at the next cell
    tsugiwaMode_ = static_cast<std::int16_t>(bag.readInt("TsugiwaMode", 0));
    tsugiwaColor_ = static_cast<std::int32_t>(bag.readInt("TsugiwaColor", kDefaultTsugiwaColor));
    tsugiwaFontMode_ = static_cast<std::int16_t>(bag.readInt("TsugiwaFontMode", 0));
    tsugiwaBold_ = bag.readInt("TsugiwaBold", 0) != 0;
}

void ChimeiCtl_C2::writeProperties(PropertyBag& bag) const {
    using V = long long;
    // The last argument of each write repeats the fallback readProperties uses for that key, so
    // the two have to change together.
    bag.write("BackColor", V{BackColor()}, V{kDefaultBackColor});
    bag.write("ForeColor", V{foreColor_}, V{kStoredForeColor});
    bag.write("Speed", V{speed_}, V{kDefaultSpeed});
    bag.write("ScrollStartWait", V{scrollStartWait_}, V{kDefaultScrollStartWait});
    bag.write("Mode", V{mode_}, V{0});
    bag.write("Appearance", V{appearance_}, V{kDefaultAppearance});
    bag.write("FontMode", V{fontMode_}, V{0});
    // True is written as -1; reading accepts any non-zero value as true.
    bag.write("FontBold", V{fontBold_ ? -1 : 0}, V{0});
    bag.write("TsugiwaMode", V{tsugiwaMode_}, V{0});
    bag.write("TsugiwaColor", V{tsugiwaColor_}, V{kDefaultTsugiwaColor});
    bag.write("TsugiwaFontMode", V{tsugiwaFontMode_}, V{0});
    bag.write("TsugiwaBold", V{tsugiwaBold_ ? -1 : 0}, V{0});
}

// ---- drawing ----

void ChimeiCtl_C2::SetChimei(const std::string& strText) { layOut(strText); }

bool ChimeiCtl_C2::layOut(const std::string& strText) {
    // Handlers that run during doEvents may delete this control, so self is tested before a member
    // is touched again.
    QPointer<ChimeiCtl_C2> self(this);
    platform::wait::doEvents();
    if (!self) return false;
    // Taken after the events have run: a layout made by a handler just now counts as older, and
    // this call replaces it.
    const std::uint64_t mine = ++generation_;
    endAlternation();

    setShown(std::nullopt);
    surface_->clear();
    applyBezelBackground();
    // The empty text only blanks the surface: a running scroll goes on
    // moving it.
    if (strText.empty()) return true;

    stopScroll();
    surface_->setSurfaceWidth(kStripWidth);

    const bool prefix = tsugiwaMode_ != 0;
    // The cut can throw. The old text, scroll and alternation are already gone by then, so the
    // strip stays blank. The last value records the weight the prefix gets, so that it can be
    // drawn the same way again later.
    setShown(Shown{chimei::cutText(strText, prefix), look(), prefix, tsugiwaBold_ || raster_.bold()});
    // A copy, because a handler run by the doEvents below may replace shown_.
    const chimei::Layout layout = shown_->text.layout;
    surface_->setSurfaceWidth(layout.surfaceWidth);
    surface_->move(0, kSurfaceTop);
    drawFrom(0);

    platform::wait::doEvents();
    // A handler that ran just now may have laid out a newer text; that one
    // stands, with its own scroll or none.
    if (!self || generation_ != mine) return false;
    stopScroll_ = true;
    if (layout.scrolls) startScroll();
    return true;
}

// ---- the English name by turns ----

void ChimeiCtl_C2::SetChimeiWithEnglish(const std::string& japanese, const std::string& english) {
    // layOut also succeeds for an empty Japanese text, but leaves shown_ empty; there is then
    // nothing to alternate with.
    if (!layOut(japanese) || english.empty() || !shown_) return;
    // The English text in the look the Japanese one was laid out with.
    const Shown& ja = *shown_;
    const Look now = look();
    setLook(ja.look);
    Shown en{chimei::cutEnglishText(english, ja.prefix), ja.look, ja.prefix, ja.prefixRasterBold, true};
    setLook(now);
    // Both texts are kept as copies, because each switch overwrites shown_ and the other text is
    // needed again for the next turn.
    alt_ = Alternation{ja, std::move(en), scroll_.now()};
    scheduleSwitch();
}

void ChimeiCtl_C2::setEnglishSwitchMs(std::int32_t ms) {
    englishSwitchMs_ = std::max<std::int32_t>(ms, 0);
    // The turn under way is measured again from its start: 1500 ms into it, a new value of 4000
    // leaves 2500 ms, and a value of 1000 ends it at the next timer event.
    scheduleSwitch();
}

void ChimeiCtl_C2::endAlternation() {
    alt_.reset();
    switchTimer_->stop();
}

// Needs alt_ to be set. The old scroll is stopped before shown_ changes, so that no frame of it
// moves the new text.
void ChimeiCtl_C2::switchLanguage() {
    switchTimer_->stop();
    stopScroll();
    setShown(showingEnglish() ? alt_->japanese : alt_->english);
    const chimei::Layout& layout = shown_->text.layout;
    surface_->clear();
    surface_->setSurfaceWidth(layout.surfaceWidth);
    surface_->move(0, kSurfaceTop);
    drawFrom(0);
    surface_->update();
    // The new text's turn counts from here, so time spent on the previous one is not taken off it.
    alt_->since = scroll_.now();
    if (layout.scrolls)
        startScroll();
    else
        scheduleSwitch();
}

void ChimeiCtl_C2::scheduleSwitch() {
    switchTimer_->stop();
    // A scrolling text switches at the end of its pass (advanceScroll).
    if (!alt_ || !shown_ || shown_->text.layout.scrolls) return;
    const std::int64_t left = alt_->since + std::int64_t{englishSwitchMs_} * kNsPerMs - scroll_.now();
    const std::int64_t ms = (std::max<std::int64_t>(left, 0) + kNsPerMs - 1) / kNsPerMs;
    // The wait is rounded up to whole milliseconds and kept between 1 ms and one day. A timer that
    // fires before a longer turn is over does no harm, since advanceAlternation looks at the clock
    // and schedules the remainder.
    switchTimer_->start(static_cast<int>(std::clamp<std::int64_t>(ms, 1, 24 * 3600 * 1000)));
}

void ChimeiCtl_C2::advanceAlternation() {
    if (!alt_ || !shown_) return;
    if (shown_->text.layout.scrolls) {
        // The clock alone does not end a scrolling text's turn; advanceScroll switches once a pass
        // is complete.
        advanceScroll();
    } else if (scroll_.now() - alt_->since >= std::int64_t{englishSwitchMs_} * kNsPerMs) {
        switchLanguage();
    } else {
        scheduleSwitch();
    }
}

void ChimeiCtl_C2::Refresh() { surface_->repaint(); }

void ChimeiCtl_C2::drawFrom(std::int32_t left) {
    surface_->setImageLeft(left);
    if (!shown_) return;
    const Shown& s = *shown_;
    // The image is a window onto the surface, covering its pixels [from, to); only what falls into
    // it is drawn.
    const std::int32_t from = surface_->imageLeft(), to = from + surface_->image().width();

    // The cells are drawn in the look the text was laid out with; the
    // properties as they are now come back afterwards.
    const Look now = look();
    setLook(s.look);

    if (s.prefix && from < chimei::kPrefixCells * chimei::kCellWidth) {
        // Drawing a prefix leaves the raster at normal weight, so the weight noted at layout is
        // set again each time the prefix comes back into view.
        raster_.setBold(s.prefixRasterBold);
        if (s.english)
            drawNext();
        else
            DrawTsugiwa();
    }
    const auto [first, last] = s.text.piecesIn(from, to);
    std::int32_t y = 0;
    for (std::int32_t i = first; i < last; ++i) {
        // DrawDot54 takes references and may write a substitute into the piece; locals keep the
        // stored text unchanged.
        std::int32_t x = s.text.layout.pieceX(i);
        std::string piece = s.text.piece(i);
        DrawDot54(x, y, piece);
    }

    setLook(now);
}

ChimeiCtl_C2::Look ChimeiCtl_C2::look() const {
    // The values are matched by position, so their order has to follow the members of Look.
    return {foreColor_, fontMode_, fontBold_, tsugiwaMode_, tsugiwaColor_, tsugiwaFontMode_, tsugiwaBold_};
}

void ChimeiCtl_C2::setLook(const Look& l) {
    // Assigns the members directly: no signal goes out and the raster is not touched. Both lists
    // must keep the same order.
    std::tie(foreColor_, fontMode_, fontBold_, tsugiwaMode_, tsugiwaColor_, tsugiwaFontMode_, tsugiwaBold_) =
        std::tie(l.foreColor, l.fontMode, l.fontBold, l.tsugiwaMode, l.tsugiwaColor, l.tsugiwaFontMode, l.tsugiwaBold);
}

void ChimeiCtl_C2::placeSurface(std::int32_t x) {
    // The strip shows the surface's pixels [-x, -x + strip width).
    const std::int32_t from = std::max(-x, 0);
    // With a surface 1200 wide, x = -1000 gives the range 1000 to 1200. At x = -1200 the range is
    // empty, so the surface is moved without drawing.
    const std::int32_t to = std::min(from + kStripWidth, surface_->width());
    if (from < to && !surface_->holds(from, to)) drawFrom(from);
    surface_->move(x, kSurfaceTop);
}

void ChimeiCtl_C2::DrawDot54(std::int32_t& X, std::int32_t& Y, std::string& strText) {
    raster_.clear();
    if (strText.empty()) return;
    // Substituted before the face is chosen, so the face follows the character really drawn.
    strText = chimei::substituteGlyph(strText);
    raster_.setFace(chimei::faceForFontMode(fontMode_, chimei::firstCharCode(strText)));
    raster_.setBold(fontBold_);
    raster_.draw(strText);
    surface_->plotRaster(raster_, X, Y, foreColor_);
}

void ChimeiCtl_C2::DrawTsugiwa() {
    // Without TsugiwaBold the weight is left as the raster has it.
    const auto faces = chimei::prefixFaces(tsugiwaFontMode_);
    raster_.clear();
    raster_.setPoints(chimei::kNamePoints);
    raster_.setTextY(0);
    if (tsugiwaBold_) raster_.setBold(true);
    // For a font mode outside 0 to 3 there are no faces, and the raster keeps the one it used
    // last.
    if (faces) raster_.setFace(faces->first);
    raster_.draw(kPrefixFirst);
    surface_->plotRaster(raster_, 0, 0, tsugiwaColor_);

    raster_.clear();
    if (tsugiwaMode_ == 1) {  // the smaller 「は」 sits four rows lower
        raster_.setPoints(chimei::kSmallPoints);
        raster_.setTextY(4);
    } else {
        raster_.setPoints(chimei::kNamePoints);
        raster_.setTextY(0);
    }
    if (faces) raster_.setFace(faces->second);
    if (tsugiwaBold_) raster_.setBold(true);
    raster_.draw(kPrefixSecond);
    surface_->plotRaster(raster_, chimei::kCellWidth, 0, tsugiwaColor_);

    // DrawDot54 does not set the size itself, so the name size has to be restored after a small
    // 「は」.
    raster_.setPoints(chimei::kNamePoints);
    raster_.setTextY(0);
    raster_.setBold(false);
}

void ChimeiCtl_C2::drawNext() {
    // As 「次は」, in full size, each cell in the face of its prefix cell.
    const auto faces = chimei::prefixFaces(tsugiwaFontMode_);
    const char* halves[2] = {kNextFirst, kNextSecond};
    for (int cell = 0; cell < chimei::kPrefixCells; ++cell) {
        raster_.clear();
        raster_.setPoints(chimei::kNamePoints);
        raster_.setTextY(0);
        if (tsugiwaBold_) raster_.setBold(true);
        if (faces) raster_.setFace(cell == 0 ? faces->first : faces->second);
        raster_.draw(halves[cell]);
        surface_->plotRaster(raster_, cell * chimei::kCellWidth, 0, tsugiwaColor_);
    }
    raster_.setBold(false);
}

// ---- scroll ----

void ChimeiCtl_C2::setScrollClock(chimei::ScrollModel::Clock clock) { scroll_.setClock(std::move(clock)); }

void ChimeiCtl_C2::startScroll() {
    stopScroll_ = false;
    // Goes through the setter, so the host is told that a speed of 0 has become 1.
    if (speed_ == 0) setSpeed(1);
    scroll_.start(scrollStartWait_);
    placeSurface(0);
    surface_->update();
    bezel_->update();
    scheduleFrame();
}

void ChimeiCtl_C2::stopScroll() {
    // The flag also makes advanceScroll and scheduleFrame return at once, so a late call cannot
    // restart the frames.
    stopScroll_ = true;
    frameTimer_->stop();
    scroll_.stop();
    placeSurface(0);
}

void ChimeiCtl_C2::syncScroll() {
    if (!stopScroll_) scroll_.update(speed_, scrollStartWait_, surface_->width(), bezel_->width());
}

void ChimeiCtl_C2::advanceScroll() {
    if (stopScroll_) return;
    syncScroll();
    // With the English name, each pass ends the turn of its language.
    if (alt_ && scroll_.passes() > 0) {
        // switchLanguage has already armed the timer the new text needs, so no frame is scheduled
        // here.
        switchLanguage();
        return;
    }
    placeSurface(scroll_.shownLeft());
    scheduleFrame();
    emit scrolled();
}

void ChimeiCtl_C2::setFrameIntervalMs(int ms) {
    frameIntervalMs_ = std::max(ms, 1);
    // During a rest the timer is set to the end of the rest, so it is left alone; the new interval
    // applies from the first moving frame.
    if (frameTimer_->isActive() && !scroll_.resting()) frameTimer_->start(frameIntervalMs_);
}

void ChimeiCtl_C2::scheduleFrame() {
    if (stopScroll_) return;
    if (scroll_.resting()) {
        // Nothing moves during a rest: wake when it ends.
        const std::int64_t ms = (scroll_.restRemainingNs() + 999'999) / 1'000'000;
        // Rounded up so as not to wake before the rest is over: 1,500,000 ns left gives 2 ms.
        frameTimer_->start(static_cast<int>(std::max<std::int64_t>(ms, 1)));
    } else {
        frameTimer_->start(frameIntervalMs_);
    }
}

}  // namespace controls
