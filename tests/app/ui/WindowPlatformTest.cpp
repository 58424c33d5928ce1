// The window platform chosen for a session: X11 through XWayland on Wayland,
// the user's own choice always kept.
#include "app/ui/WindowPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>

using app::chooseWindowPlatform;
using app::WindowSession;

// An empty result means that no platform is forced; "xcb" is returned when the session looks like
// Wayland, an X display is there too and the user has set no platform.
TEST(WindowPlatformTest, WaylandSessionsRunOnXWaylandUnlessTheUserChose) {
    struct Case {
        const char* what;
        WindowSession session;
        const char* chosen;
    };
    // Each session lists the user's platform, the Wayland display, the session type and the X11
    // display. In the second row "wayland-1" alone marks Wayland, in the third the session type
    // alone does, and ":0" or ":1" supplies the X server.
    const Case cases[] = {
        {"Wayland with XWayland", {"", "wayland-0", "wayland", ":0"}, "xcb"},
        {"Wayland socket only", {"", "wayland-1", "", ":1"}, "xcb"},
        {"session type only", {"", "", "wayland", ":0"}, "xcb"},
        {"the user's wayland", {"wayland", "wayland-0", "wayland", ":0"}, ""},
        {"the user's offscreen", {"offscreen", "wayland-0", "wayland", ":0"}, ""},
        {"Wayland without an X server", {"", "wayland-0", "wayland", ""}, ""},
        {"an X11 session", {"", "", "x11", ":0"}, ""},
        {"no session at all", {"", "", "", ""}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseWindowPlatform(c.session), c.chosen) << c.what;
}

TEST(WindowPlatformTest, TheSessionIsReadFromTheEnvironment) {
    setenv("WAYLAND_DISPLAY", "wayland-7", 1);
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    setenv("DISPLAY", ":7", 1);
    const WindowSession s = app::currentWindowSession();
    EXPECT_EQ(s.qtPlatform, "offscreen");  // the tests' own choice
    EXPECT_EQ(s.waylandDisplay, "wayland-7");
    EXPECT_EQ(s.sessionType, "wayland");
    EXPECT_EQ(s.x11Display, ":7");
    EXPECT_EQ(chooseWindowPlatform(s), "");
    // With the tests' own choice removed, the same Wayland and X11 values now give "xcb". The
    // checks are EXPECT, so a failure still reaches the line that puts "offscreen" back for later
    // tests.
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(chooseWindowPlatform(app::currentWindowSession()), "xcb");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
