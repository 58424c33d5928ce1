#pragma once
// Placing the program's top-level windows by their outer corner: the corner
// of the window as the user sees it, with the frame that a window manager
// adds. The settings file keeps that corner, so a position saved and
// restored is the same place whatever frame the desktop draws.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QMouseEvent;
class QWidget;

namespace app::placement {

// Where a window whose outer rectangle would be `outer` goes: where it is
// when any part of it lies on one of the screens; otherwise fully onto the
// work area of the nearest screen (workAreas[i] belongs to screens[i]).
QPoint reachable(const QRect& outer, const QList<QRect>& screens, const QList<QRect>& workAreas);

// The outer corner that puts a window of that outer size into the
// bottom-right corner of an area.
QPoint bottomRight(const QRect& area, const QSize& outer);

// A window's outer corner and outer size.
QPoint outerCorner(const QWidget& w);
QSize outerSize(const QWidget& w);

// Moves a top-level window so that its outer corner is at `corner`. On X11
// a shown window is moved again once it is mapped and the window manager
// has told its frame, and again if the window manager put it elsewhere: a
// move before the mapping would place the inside of the window rather than
// its frame, and window managers read moves of their frames differently.
void moveOuterCorner(QWidget& w, const QPoint& corner);

// True while a place asked for is still being made (for a few hundred
// milliseconds after the window is mapped, at most a few seconds).
bool placing(const QWidget& w);

// Moves a top-level window into the bottom-right corner of its screen's
// work area, frame included (again once mapped, when the frame is known).
void moveToBottomRight(QWidget& w);

// Restores a saved outer corner: exactly, unless the window would then be
// entirely off every screen; it then comes back onto the nearest one.
void restoreOuterCorner(QWidget& w, const QPoint& corner);

// Moves a window that reaches past the right or bottom edge of its screen's
// work area back inside it (a place still waiting for the window's mapping
// included).
void keepInsideWorkArea(QWidget& w);

// A window moved by dragging its own surface with the left button. Once
// the pointer has moved past the drag distance from the press, the window
// follows it so that the spot pressed stays under the pointer from then on,
// however fast it moves. Until then nothing moves and nothing is grabbed, so
// a plain click or a double-click on the surface stays a click. On X11 the
// program moves the window itself (what a window manager does with a move
// it is handed varies, and some lose the pointer's first stretch); where
// programs cannot place their windows (Wayland) the window system is asked
// to take over the move.
class SurfaceDrag {
public:
    // A left press on the window's surface.
    void press(const QWidget& w, const QMouseEvent& event);
    // A move of the pointer; true when the window moved (or was handed over).
    bool move(QWidget& w, const QMouseEvent& event);
    void release() { from_.reset(); }
    bool pressed() const { return from_.has_value(); }

private:
    std::optional<QPoint> from_;  // the pointer's global position at the press
    QPoint corner_;               // the window's outer corner at the press
    bool moving_ = false;
};

// The work area of the screen the window is on (the primary screen when
// it is on none).
QRect workArea(const QWidget& w);

}  // namespace app::placement
