#include "app/ui/WindowPlatform.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace app {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void tellOwner(QWidget& window, QWindow& owner) {
    // The offscreen platform answers for X11 too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 && QGuiApplication::platformName() == "xcb" ? x11->connection() : nullptr;
    if (!c || !window.isVisible()) return;
    const auto parent = static_cast<xcb_window_t>(owner.winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parent);
    xcb_flush(c);
    // A window manager that keeps the order it had when the owner was
    // mapped anew puts the transient on top only when asked.
    window.raise();
}

// Watches an owner while the transient is its own: tells the window manager
// of the owner once it has mapped the owner, and raises the transient again
// whenever the owner takes the keyboard, for window managers that then
// raise the owner alone (icewm in full screen). It lives as long as the
// owner's window.
class OwnerWatch : public QObject {
public:
    // One watch for each owner, made or found.
    static void watch(QWidget& window, QWindow& owner) {
        auto* found = owner.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        auto* w = found ? static_cast<OwnerWatch*>(found) : new OwnerWatch(owner);
        w->window_ = &window;
        w->told_ = owner.isExposed();
    }

private:
    static constexpr const char* kName = "zuv-transient-owner";

    explicit OwnerWatch(QWindow& owner) : QObject(&owner) {
        setObjectName(kName);
        owner.installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this, &owner](QWindow* focus) {
            if (focus == &owner && owns(owner) && window_->isVisible()) window_->raise();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* owner = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && owner->isExposed() && !told_ && owns(*owner)) {
            told_ = true;
            tellOwner(*window_, *owner);
        }
        return false;
    }

    bool owns(QWindow& owner) const {
        return window_ && window_->windowHandle() && window_->windowHandle()->transientParent() == &owner;
    }

    QPointer<QWidget> window_;
    bool told_ = false;
};

// Makes a window the transient of an owner each time the owner is shown,
// and tells the window manager before it maps the owner (Qt sends the show
// event first). icewm keeps a transient above an owner only when the owner
// was mapped after the transient named it: a later change of the owner it
// notes without restacking, and it ignores a program's own raise requests
// (its FocusOnAppRaise=0). Other window managers take the owner again once
// it is mapped (OwnerWatch).
class ShowWatch : public QObject {
public:
    ShowWatch(QWidget& window, QWidget& owner) : QObject(&owner), window_(&window) { owner.installEventFilter(this); }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* owner = static_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !window_) return false;
        setTransientOwner(*window_, *owner);
        tellOwner(*window_, *owner->windowHandle());
        return false;
    }

    QPointer<QWidget> window_;
};

}  // namespace

WindowSession currentWindowSession() {
    return {env("QT_QPA_PLATFORM"), env("WAYLAND_DISPLAY"), env("XDG_SESSION_TYPE"), env("DISPLAY")};
}

std::string chooseWindowPlatform(const WindowSession& s) {
    if (!s.qtPlatform.empty()) return {};
    const bool wayland = !s.waylandDisplay.empty() || s.sessionType == "wayland";
    if (wayland && !s.x11Display.empty()) return "xcb";
    return {};
}

void setTransientOwner(QWidget& window, QWidget& owner) {
    if (!owner.windowHandle()) owner.winId();
    QWindow& own = *owner.windowHandle();
    if (!window.windowHandle()) window.winId();
    window.windowHandle()->setTransientParent(&own);
    // Qt writes the owner when it shows a window; a window shown already is
    // told here, once the owner is mapped (told of an owner it does not
    // manage yet, openbox takes it for none).
    if (own.isExposed()) tellOwner(window, own);
    OwnerWatch::watch(window, own);
}

void followOwner(QWidget& window, QWidget& owner) { new ShowWatch(window, owner); }

}  // namespace app
