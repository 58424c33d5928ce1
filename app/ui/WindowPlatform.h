#pragma once
// Which window platform the program runs on. Both windows are placed by the
// program (the display in one corner, the console in the other, each where
// the user left it), and Wayland lets no program place its own windows. In
// a Wayland session the program therefore runs on X11 through XWayland. A
// platform the user chose with QT_QPA_PLATFORM is always kept.
#include <string>

class QWidget;

namespace app {

struct WindowSession {
    std::string qtPlatform;      // QT_QPA_PLATFORM
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string x11Display;      // DISPLAY
};

// The session as the environment describes it.
WindowSession currentWindowSession();

// The platform to ask Qt for, or empty to leave the choice to Qt: "xcb" in
// a Wayland session that has an X server (XWayland), nothing when the user
// chose a platform or when there is no X server to use.
std::string chooseWindowPlatform(const WindowSession& session);

// Makes `window` a transient of `owner`. Window managers keep a transient
// above its owner, also above an owner in full screen, and minimise the two
// together. `window` must be of a transient kind (Qt::Tool or Qt::Dialog).
// Qt tells the X server a window's owner only when it shows the window; a
// window shown already is told here (and raised) once the owner is mapped,
// so that the owner can change while both are shown.
void setTransientOwner(QWidget& window, QWidget& owner);

// Makes `window` a transient of `owner` whenever `owner` is shown, and
// tells the window manager before it maps `owner`, so that `window` stays
// above whichever of several owners is shown.
void followOwner(QWidget& window, QWidget& owner);

}  // namespace app
