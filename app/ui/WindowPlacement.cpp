#include "app/ui/WindowPlacement.h"

#include "platform/Placement.h"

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

// On X11 a move between showing a window and its mapping by the window
// manager places the inside of the window, not its frame (and a move to 0,0
// is left to the window manager); other platforms place it as asked.
bool shownButNotYetMapped(const QWidget& w) {
    static const bool x11 = QGuiApplication::platformName() == "xcb";
    const QWindow* h = w.windowHandle();
    return x11 && w.isVisible() && h && !h->isExposed();
}

}  // namespace

QPoint reachable(const QRect& outer, const QList<QRect>& screens, const QList<QRect>& workAreas) {
    if (screens.isEmpty()) return outer.topLeft();
    for (const QRect& s : screens)
        if (s.intersects(outer)) return outer.topLeft();
    // On none: onto the nearest.
    const qsizetype nearest = platform::placement::screenOf(outer, screens);
    const QRect area = nearest < workAreas.size() ? workAreas[nearest] : screens[nearest];
    return platform::placement::fitInto(outer, area);
}

QPoint bottomRight(const QRect& area, const QSize& outer) {
    return {area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height()};
}

QPoint outerCorner(const QWidget& w) { return w.frameGeometry().topLeft(); }

QSize outerSize(const QWidget& w) {
    // A fixed-size window is as large as it is fixed, also while the window
    // system still reports the size it was mapped with.
    const QSize inside = w.minimumSize() == w.maximumSize() ? w.minimumSize() : w.size();
    return w.frameGeometry().size() - w.size() + inside;
}

namespace {

// A place asked for while the window system had not yet shown the window,
// made again as soon as it does, when the frame is known.
class PendingPlace : public QObject {
public:
    PendingPlace(QWidget& w, std::function<QPoint()> corner) : QObject(&w), w_(w), corner_(std::move(corner)) {
        setObjectName(kName);
        w.windowHandle()->installEventFilter(this);
    }
    static constexpr const char* kName = "zuv-pending-place";
    void setCorner(std::function<QPoint()> corner) { corner_ = std::move(corner); }
    const std::function<QPoint()>& corner() const { return corner_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && w_.windowHandle() && w_.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            w_.move(corner_());
            deleteLater();
        }
        return false;
    }

private:
    QWidget& w_;
    std::function<QPoint()> corner_;
};

void place(QWidget& w, const std::function<QPoint()>& corner) {
    auto* pending = w.findChild<PendingPlace*>(PendingPlace::kName, Qt::FindDirectChildrenOnly);
    w.move(corner());
    if (!shownButNotYetMapped(w)) {
        delete pending;  // this place replaces the one still waiting
        return;
    }
    if (pending)
        pending->setCorner(corner);
    else
        new PendingPlace(w, corner);
}

}  // namespace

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
    const auto* pending = w.findChild<PendingPlace*>(PendingPlace::kName, Qt::FindDirectChildrenOnly);
    std::function<QPoint()> target = pending ? pending->corner() : [&w] { return outerCorner(w); };
    place(w, [&w, target] {
        const QRect r(target(), outerSize(w));
        const QRect area = workArea(w);
        const int dx = std::min(0, area.right() - r.right());
        const int dy = std::min(0, area.bottom() - r.bottom());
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
    if (!moving_ && by.manhattanLength() < QApplication::startDragDistance()) return false;
    moving_ = true;
    static const bool x11 = QGuiApplication::platformName() == "xcb";
    if (!x11) {
        from_.reset();
        return w.windowHandle() && w.windowHandle()->startSystemMove();
    }
    w.move(corner_ + by);
    return true;
}

}  // namespace app::placement
