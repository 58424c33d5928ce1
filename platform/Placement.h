#pragma once
// Where a window goes on the desktop, as plain rectangles: every rectangle
// here is a window's outer one (frame included) or a screen's, in the
// desktop's coordinates.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform::placement {

// Squared distance between two rectangles (0 when they touch or overlap).
long long distance2(const QRect& a, const QRect& b);

// The top-left corner that moves `r` fully into `area`; a rectangle larger
// than the area keeps its top-left corner inside it.
QPoint fitInto(const QRect& r, const QRect& area);

// The screen a rectangle is on: the one it overlaps most, or the nearest
// when it overlaps none; -1 when there is no screen.
qsizetype screenOf(const QRect& r, const QList<QRect>& screens);

// The outer rectangle of a dialog of outer size `size` about `anchor` (a
// control as the user sees it): to its right with the top edges level;
// where that would reach past `area`, to its left; then below it, then
// above it; and moved fully into `area` in any case.
QRect beside(const QSize& size, const QRect& anchor, const QRect& area);

// The outer rectangle of a dialog of outer size `size` centred over
// `owner` (the window it belongs to), moved fully into `area`.
QRect over(const QSize& size, const QRect& owner, const QRect& area);

}  // namespace platform::placement
