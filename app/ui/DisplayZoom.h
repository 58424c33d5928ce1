#pragma once
// The display window for a room: the unit magnified by a whole number (2x,
// 3x, 4x) or as large as it fits on a chosen screen. The unit itself (Form1)
// stays the one that holds every control and state; this window shows its
// picture with each pixel made an n x n block (no smoothing, so dots and
// segments stay crisp) and hands the mouse on to the control under it, so
// dragging, the per-cell dialog and the backlight work at every size. It
// carries the unit's title, so that task bars and window lists name it as
// they name the unit.
#include "app/ui/WindowPlacement.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QScreen;

namespace app {

class Form1;

// The smallest rectangle of `now` whose pixels differ from the part of
// `before` it lies on when its top-left is put at `at`, in the coordinates
// of `before`; empty when none does, all of `now` when it does not lie
// inside `before` or the formats differ.
QRect changedRect(const QImage& before, const QImage& now, const QPoint& at = {});

// `part` of `from` with each pixel made an n x n block, into the top-left
// of `into` (whose memory is used again when it is large enough). False for
// a picture of other than 32 bits a pixel.
bool repeatPixels(const QImage& from, const QRect& part, int n, QImage& into);

// The largest whole magnification (1..max) at which a window of `unit`
// fits into `area`.
int largestFitting(const QSize& unit, const QSize& area, int max);

class DisplayZoom : public QWidget {
    Q_OBJECT
public:
    explicit DisplayZoom(Form1* unit);

    // Whole-number magnification of a window that is not full screen.
    static constexpr int kMaxScale = 4;
    // Shows the unit magnified `scale` times (1..4), or full screen on
    // `screen` (null: the screen the display is on). Scale 1 without full
    // screen hides this window: the unit is shown as it is. A magnified
    // window comes back to where it was before full screen.
    void setView(int scale, bool fullScreen, QScreen* screen = nullptr);
    int scale() const { return scale_; }
    bool isFullScreenView() const { return fullScreen_; }
    // The magnification in use (full screen: the largest that fits).
    int effectiveScale() const;
    // The screen the display is shown on: this window's while it is shown,
    // the unit's otherwise.
    QScreen* displayScreen() const;
    // The largest magnification whose window fits the work area of the
    // display's screen.
    int largestScale() const;
    // The unit's picture as last drawn here, unmagnified (in the unit's
    // device pixels).
    QImage unitPicture() const { return picture_; }
    // Where a rectangle of the unit is seen on screen while this window
    // stands in for it (global coordinates): what the unit's dialogs open
    // beside.
    Q_INVOKABLE QRect seenRect(const QRect& unitRect) const;

    // The outer corner of the magnified window when it is not full screen:
    // where it is, or where it was before full screen (none before the
    // window was first shown magnified).
    std::optional<QPoint> normalCorner() const;
    void setNormalCorner(const QPoint& corner) { normalCorner_ = corner; }

    // A close request (Alt+F4, the window manager) goes where the unit's goes.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Top-left of the picture in this window and the unit point under `p`.
    QPoint origin() const;
    bool toUnit(const QPointF& p, QPointF& unitPoint) const;
    void forward(QMouseEvent* event);
    void applyShape();
    // Takes again the parts of the unit's picture that may have changed and
    // redraws what did.
    void refresh();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watch(QObject* object);
    // After a frame of the scrolling name.
    void stripMoved();
    // The keys of the strip and of the rest of the unit.
    void lookKeys(std::size_t& strip, std::size_t& rest);
    // Takes `part` of the unit into the picture; the part that changed, in
    // the picture's pixels.
    QRect take(const QRect& part);
    // The size of the picture of the whole unit, in device pixels.
    QSize wholePixels() const;
    bool shownMagnified() const { return isVisible() && !isFullScreen() && !fullScreen_; }

    Form1* unit_;
    int scale_ = 1;
    bool fullScreen_ = false;
    bool madeFullScreen_ = false;  // the state the native window was made for
    // The magnified picture follows the scrolling name at a frame every
    // kFrameMs; while nothing scrolls the unit is looked at every
    // kIdleRefreshMs.
    static constexpr int kFrameMs = 32;
    static constexpr int kIdleRefreshMs = 40;
    QTimer refresh_;
    QImage picture_;  // the unit as last shown here
    QImage block_;    // the part being drawn, magnified
    // What the unit's look depends on, apart from the paint itself: the
    // stop-name strip's and the rest's (see lookKeys()). A part is taken
    // again only when its key changed, or when an event told of a change.
    std::size_t stripKey_ = 0;
    std::size_t restKey_ = 0;
    bool restChanged_ = true;
    // The unit's widgets, strip's first, read again when children come or go.
    std::vector<QWidget*> widgets_;
    std::size_t stripWidgets_ = 0;
    bool widgetsChanged_ = true;
    // Every kWholeEvery-th tick the whole unit is taken all the same.
    static constexpr int kWholeEvery = 64;
    int tick_ = 0;
    QPointer<QWidget> pressTarget_;
    placement::SurfaceDrag drag_;
    std::optional<QPoint> normalCorner_;
    std::function<void()> closeHandler_;
};

}  // namespace app
