#pragma once
// Dialogs open on the monitor of the window they belong to, near what they
// are about, and fully on that monitor's work area.
//
// What the user sees of a window is not always the window itself: the
// magnified display shows the unit's picture while the unit is hidden. Such
// a window names itself on the one it shows (setStandIn) and answers where
// a rectangle of that window is seen, through an invokable
//     QRect seenRect(const QRect& rectInShownWindow)
// in global coordinates. Code that knows only a window handle (the
// companion library's dialogs) so finds the place the user looks at.
class QObject;
class QRect;
class QWidget;

namespace platform::ui {

// `standIn` shows `shown` in its place while it is visible and `shown` is
// not.
void setStandIn(QWidget& shown, QObject* standIn);

// The window the user sees `w` on: its own, or the one that stands in for
// it; what a dialog about `w` belongs to.
QWidget* seenWindow(const QWidget& w);

// The widget's rectangle as the user sees it, in global coordinates: on its
// window, or on the window that stands in for it. A window's own is its
// outer rectangle, frame included.
QRect seenRect(const QWidget& w);

// Places a dialog that is about to be shown beside `about` (a control), or
// centred over `owner`'s window, both as seen, fully inside the work area of
// the screen they are seen on. The dialog's frame is not known before it is
// mapped; it is placed again, frame included, once it is.
void placeBeside(QWidget& dialog, const QWidget& about);
void placeOver(QWidget& dialog, const QWidget& owner);

}  // namespace platform::ui
