#include "platform/ui/WindowPlace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace platform::ui {
namespace {

// The window system's own view of a top-level window, on X11: where its
// client area is on the root window and the frame extents that the window
// manager says its frame adds. Qt caches the extents when a window is
// configured, and some window managers set them later (fluxbox, after the
// window is mapped), so they are read from the server whenever needed.
xcb_connection_t* x11() {
    static const bool xcb = QGuiApplication::platformName() == "xcb";
    if (!xcb) return nullptr;
    const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_window_t nativeWindow(const QWidget& w) {
    const QWindow* h = w.windowHandle();
    if (!h || !h->handle()) return XCB_WINDOW_NONE;
    return static_cast<xcb_window_t>(h->winId());
}

bool mapped(const QWidget& w) { return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed(); }

// _NET_FRAME_EXTENTS of a mapped window, once the window manager has set it.
std::optional<QMargins> frameExtents(const QWidget& w) {
    xcb_connection_t* c = x11();
    const xcb_window_t id = nativeWindow(w);
    if (!c || id == XCB_WINDOW_NONE || !mapped(w)) return std::nullopt;
    static const xcb_atom_t atom = [c] {
        constexpr char kName[] = "_NET_FRAME_EXTENTS";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr), &std::free);
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }();
    if (atom == XCB_ATOM_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr), &std::free);
    if (!r || r->type != XCB_ATOM_CARDINAL || r->format != 32 || xcb_get_property_value_length(r.get()) != 16)
        return std::nullopt;
    const auto* v = static_cast<const quint32*>(xcb_get_property_value(r.get()));
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// Where the client area of a mapped window is on the root window now.
std::optional<QPoint> clientCorner(const QWidget& w) {
    xcb_connection_t* c = x11();
    const xcb_window_t id = nativeWindow(w);
    if (!c || id == XCB_WINDOW_NONE || !mapped(w)) return std::nullopt;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    if (!g) return std::nullopt;
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, g->root, 0, 0), nullptr), &std::free);
    if (!t) return std::nullopt;
    return QPoint(t->dst_x, t->dst_y);
}

}  // namespace

QPoint outerCorner(const QWidget& w) {
    if (const auto frame = frameExtents(w))
        if (const auto client = clientCorner(w)) return *client - QPoint(frame->left(), frame->top());
    return w.frameGeometry().topLeft();
}

QSize outerSize(const QWidget& w) {
    // A fixed-size window is as large as it is fixed, also while the window
    // system still reports the size it was mapped with.
    const QSize inside = w.minimumSize() == w.maximumSize() ? w.minimumSize() : w.size();
    if (const auto frame = frameExtents(w))
        return inside + QSize(frame->left() + frame->right(), frame->top() + frame->bottom());
    return w.frameGeometry().size() - w.size() + inside;
}

namespace {

// A place asked for, made again until the window manager shows the window
// there. Before a window is mapped a move places the inside of the window
// rather than its frame (and a move to 0,0 is left to the window manager);
// the frame extents may come only after the mapping; and window managers
// read a move of their frame each in their own way (fluxbox puts a mapped
// window one pixel higher than asked). So once the window is mapped and its
// frame known, the outer corner the server reports is compared with the
// place asked for, and the window moved by what is missing, until they
// agree or a few tries have not made them.
class PendingPlace : public QObject {
public:
    PendingPlace(QWidget& w, std::function<QPoint()> corner) : QObject(&w), w_(w), corner_(std::move(corner)) {
        setObjectName(kName);
        w.windowHandle()->installEventFilter(this);
        tick_.setInterval(kTickMs);
        connect(&tick_, &QTimer::timeout, this, &PendingPlace::check);
        tick_.start();
        age_.start();
        sinceMove_.start();
    }
    static constexpr const char* kName = "zuv-pending-place";
    void setCorner(std::function<QPoint()> corner) {
        corner_ = std::move(corner);
        tries_ = 0;
        age_.restart();
        sinceMove_.restart();
    }
    const std::function<QPoint()>& corner() const { return corner_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move) sinceMove_.restart();
        return false;
    }

private:
    static constexpr int kTickMs = 50;
    static constexpr int kMaxTries = 4;
    // How long a window manager may take to set the frame extents before
    // the place is made without them, and how long a window has not moved
    // when the window manager has answered the last move.
    static constexpr int kExtentsMs = 1000;
    static constexpr int kSettledMs = 100;
    static constexpr int kGiveUpMs = 3000;

    void check() {
        if (!mapped(w_)) {
            if (!w_.isVisible()) finish();
            return;
        }
        // A window without a frame needs no extents (mutter sets none).
        const bool known = frameExtents(w_).has_value() || w_.windowFlags().testFlag(Qt::FramelessWindowHint);
        if (!known && age_.elapsed() < kExtentsMs) return;
        const QPoint target = corner_(), at = outerCorner(w_);
        if (at == target || tries_ >= kMaxTries || age_.elapsed() > kGiveUpMs) {
            finish();
            return;
        }
        // Not there (yet): the window manager may still be answering the
        // last move.
        if (sinceMove_.elapsed() < kSettledMs) return;
        ++tries_;
        sinceMove_.restart();
        // Qt's frame may differ from the window manager's: the window moves
        // by what is missing from where Qt believes it is.
        w_.move(w_.frameGeometry().topLeft() + target - at);
    }
    void finish() {
        setObjectName({});
        tick_.stop();
        w_.windowHandle()->removeEventFilter(this);
        deleteLater();
    }

    QWidget& w_;
    std::function<QPoint()> corner_;
    QTimer tick_;
    QElapsedTimer age_;
    QElapsedTimer sinceMove_;  // since the last move asked for or made
    int tries_ = 0;
};

}  // namespace

void placeOuterCorner(QWidget& w, const std::function<QPoint()>& corner) {
    auto* pending = w.findChild<PendingPlace*>(PendingPlace::kName, Qt::FindDirectChildrenOnly);
    w.move(corner());
    if (!x11() || !w.isVisible() || !w.windowHandle()) {
        delete pending;  // this place replaces the one still waiting
        return;
    }
    if (pending)
        pending->setCorner(corner);
    else
        new PendingPlace(w, corner);
}

bool placing(const QWidget& w) {
    return w.findChild<PendingPlace*>(PendingPlace::kName, Qt::FindDirectChildrenOnly) != nullptr;
}

std::function<QPoint()> pendingCorner(const QWidget& w) {
    const auto* pending = w.findChild<PendingPlace*>(PendingPlace::kName, Qt::FindDirectChildrenOnly);
    return pending ? pending->corner() : std::function<QPoint()>{};
}

}  // namespace platform::ui
