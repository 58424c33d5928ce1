#include "app/ui/WindowPlatform.h"

#include <cstdlib>

namespace app {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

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

}  // namespace app
