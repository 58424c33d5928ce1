#pragma once
// A top-level window's outer corner and size, frame included, as the window
// system has them, and moving a window so that its outer corner lands where
// asked on every window manager.
#include <QPoint>
#include <QSize>

#include <functional>

class QWidget;

namespace platform::ui {

// The window's outer corner and outer size. On X11 the frame is read from
// the window manager's own record (some set it only after the mapping, and
// Qt keeps the one it saw last).
QPoint outerCorner(const QWidget& w);
QSize outerSize(const QWidget& w);

// Moves a top-level window so that its outer corner is at `corner()`, now
// and, for a shown window on X11, again once it is mapped and its frame is
// known: the corner the window manager then reports is compared with the
// one asked for and the window moved by what is missing, a few times at
// most. `corner` is asked again at each try (the frame may change what it
// gives). A later place replaces one still waiting.
void placeOuterCorner(QWidget& w, const std::function<QPoint()>& corner);

// True while a place is still being made.
bool placing(const QWidget& w);

// The corner a place still being made aims at; empty when none is.
std::function<QPoint()> pendingCorner(const QWidget& w);

}  // namespace platform::ui
