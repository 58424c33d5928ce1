/*
 * Works out where top-level windows go and moves them there, frame included. reachable and
 * bottomRight calculate on plain rectangles, while the functions that take a widget supply the
 * frame and screen geometry. Both moving functions wait for the window to be mapped first.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace app::placement {
namespace {

// Squared distance between two rectangles (0 when they touch or overlap).
long long distance2(const QRect& a, const QRect& b) {
    // With a ending at x 99 and b starting at 150, dx is 51. The type is long long so that the
    // squares do not overflow.
    const long long dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const long long dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

// Moves a rectangle into an area; a rectangle larger than the area keeps
// its top-left corner inside it.
QPoint fitInto(const QRect& r, const QRect& area) {
    // The +1 is there because right() is the last pixel inside. In an area from 0 to 1919, a
    // window 300 wide at 1900 moves to 1620; one 2500 wide would get -580, which the outer max
    // raises to 0.
    const int x = std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width()));
    const int y = std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height()));
    return {x, y};
}

bool shownButNotYetMapped(const QWidget& w) {
    const QWindow* h = w.windowHandle();
    return w.isVisible() && h && !h->isExposed();
}

}  // namespace

QPoint reachable(const QRect& outer, const QList<QRect>& screens, const QList<QRect>& workAreas) {
    if (screens.isEmpty()) return outer.topLeft();
    for (const QRect& s : screens)
        if (s.intersects(outer)) return outer.topLeft();
    qsizetype nearest = 0;
    long long best = LLONG_MAX;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const long long d = distance2(outer, screens[i]);
        // Strictly less, so the first of two equally near screens wins.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    const QRect area = nearest < workAreas.size() ? workAreas[nearest] : screens[nearest];
    return fitInto(outer, area);
}

QPoint bottomRight(const QRect& area, const QSize& outer) {
    return {area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height()};
}

QPoint outerCorner(const QWidget& w) { return w.frameGeometry().topLeft(); }

QSize outerSize(const QWidget& w) { return w.frameGeometry().size(); }

void waitUntilShown(QWidget& w) {
    if (!shownButNotYetMapped(w)) return;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The deadline also wakes the loop below, which would otherwise sleep for as long as no event
    // arrives.
    deadline.start(3000);
    while (deadline.isActive() && shownButNotYetMapped(w))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

void moveOuterCorner(QWidget& w, const QPoint& corner) {
    // Before the window is shown, and once the window system shows it, a
    // move places the outer corner; in between it would not.
    waitUntilShown(w);
    w.move(corner);
}

void restoreOuterCorner(QWidget& w, const QPoint& corner) {
    waitUntilShown(w);
    QList<QRect> screens, areas;
    for (const QScreen* s : QGuiApplication::screens()) {
        screens.append(s->geometry());
        areas.append(s->availableGeometry());
    }
    // The outer size is read after the wait, when the frame can be part of it.
    w.move(reachable(QRect(corner, outerSize(w)), screens, areas));
}

QRect workArea(const QWidget& w) {
    const QScreen* s = w.screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace app::placement
