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

// Moves a top-level window so that its outer corner is at `corner`. A
// window shown but not yet mapped by the window system is moved again once
// it is: a move before that would place the inside of the window rather than
// its frame, and a move to 0,0 would be left to the window manager.
void moveOuterCorner(QWidget& w, const QPoint& corner);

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

// A window moved by dragging its own surface: `from` holds where the left
// button went down. The window manager is handed the move only once the
// pointer has moved past the drag distance with the button held (a move
// started on the press itself could keep the pointer and the keyboard after
// a plain click, and the double-click that follows would be lost). True when
// the move was started; `from` is then cleared.
bool moveOnceDragged(QWidget& w, std::optional<QPoint>& from, const QMouseEvent& event);

// The work area of the screen the window is on (the primary screen when
// it is on none).
QRect workArea(const QWidget& w);

}  // namespace app::placement
