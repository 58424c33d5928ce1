/*
 * Positions top-level windows by the corner of their frame. The moving functions hand a callback
 * that computes the corner to the shared placement helper, so screen, work area and frame size are
 * read when the callback runs, not when the move is requested. Dragging bypasses that helper: a
 * press records the start, and later pointer moves shift the window from there or pass the move to
 * the window system.
 */
#include "app/ui/WindowPlacement.h"

#include "platform/Placement.h"
#include "platform/ui/WindowPlace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace app::placement {
namespace {

void place(QWidget& w, const std::function<QPoint()>& corner) { platform::ui::placeOuterCorner(w, corner); }

}  // namespace

QPoint reachable(const QRect& outer, const QList<QRect>& screens, const QList<QRect>& workAreas) {
    if (screens.isEmpty()) return outer.topLeft();
    for (const QRect& s : screens)
        if (s.intersects(outer)) return outer.topLeft();
    // On none: onto the nearest.
    const qsizetype nearest = platform::placement::screenOf(outer, screens);
    // The list of work areas may be shorter than that of screens; the whole screen then stands in.
    const QRect area = nearest < workAreas.size() ? workAreas[nearest] : screens[nearest];
    return platform::placement::fitInto(outer, area);
}

QPoint bottomRight(const QRect& area, const QSize& outer) {
    // QRect::right() is left + width - 1, hence the + 1: in a 1024 wide area at 0, a 200 wide
    // window gets x = 1023 + 1 - 200 = 824.
    return {area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height()};
}

QPoint outerCorner(const QWidget& w) { return platform::ui::outerCorner(w); }

QSize outerSize(const QWidget& w) { return platform::ui::outerSize(w); }

bool placing(const QWidget& w) { return platform::ui::placing(w); }

void moveOuterCorner(QWidget& w, const QPoint& corner) {
    place(w, [corner] { return corner; });
}

void moveToBottomRight(QWidget& w) {
    place(w, [&w] { return bottomRight(workArea(w), outerSize(w)); });
}

void restoreOuterCorner(QWidget& w, const QPoint& corner) {
    place(w, [&w, corner] {
        QList<QRect> screens, areas;
        for (const QScreen* s : QGuiApplication::screens()) {
            screens.append(s->geometry());
            areas.append(s->availableGeometry());
        }
        return reachable(QRect(corner, outerSize(w)), screens, areas);
    });
}

void keepInsideWorkArea(QWidget& w) {
    // Of the place still waiting to be made, if there is one.
    std::function<QPoint()> target = platform::ui::pendingCorner(w);
    if (!target) target = [&w] { return outerCorner(w); };
    place(w, [&w, target] {
        const QRect r(target(), outerSize(w));
        const QRect area = workArea(w);
        const int dx = std::min(0, area.right() - r.right());
        const int dy = std::min(0, area.bottom() - r.bottom());
        // The shift is never positive, and the left and top edges win, so a window larger than the
        // area keeps its top-left corner visible.
        return QPoint(std::max(area.left(), r.x() + dx), std::max(area.top(), r.y() + dy));
    });
}

QRect workArea(const QWidget& w) {
    const QScreen* s = w.screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SurfaceDrag::press(const QWidget& w, const QMouseEvent& event) {
    from_ = event.globalPosition().toPoint();
    corner_ = outerCorner(w);
    moving_ = false;
}

bool SurfaceDrag::move(QWidget& w, const QMouseEvent& event) {
    if (!from_ || !(event.buttons() & Qt::LeftButton)) return false;
    const QPoint by = event.globalPosition().toPoint() - *from_;
    // Once moving_ is set the threshold no longer applies, so the window also follows the pointer
    // back to the press point.
    if (!moving_ && by.manhattanLength() < QApplication::startDragDistance()) return false;
    moving_ = true;
    static const bool x11 = QGuiApplication::platformName() == "xcb";
    if (!x11) {
        // Forgetting the press makes later pointer moves return false, so the system move is
        // requested once per press.
        from_.reset();
        return w.windowHandle() && w.windowHandle()->startSystemMove();
    }
    w.move(corner_ + by);
    return true;
}

}  // namespace app::placement
