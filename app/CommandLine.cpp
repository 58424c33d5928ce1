/*
 * Walks the arguments once from left to right and stops at the first that ends the program: 0
 * after printing help or the version, 2 for an unknown argument. Options meant for Qt are stepped
 * over, and an empty result lets the program start.
 */
#include "app/CommandLine.h"

#include <string_view>

#ifndef ZUV_VERSION
#define ZUV_VERSION "4.0.0"
#endif

namespace app {

namespace {
constexpr std::string_view kUsage =
    "Usage: Zuv4 [--help] [--version] [Qt options]\n"
    "\n"
    "Zuv4 simulates the fare display unit and the operator console of a Japanese\n"
    "route bus. It starts with the settings saved at the last exit (Zuv4.in4 and\n"
    "Zuv4.conf beside the program, or in ~/.config/Zuv4 for an installed one).\n"
    "\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform xcb, are passed to Qt. The user's guide\n"
    "is in /usr/share/doc/zuv4 for an installed program.\n";

// Options Qt reads itself and that take a value.
bool isQtOptionWithValue(std::string_view a) {
    for (std::string_view o : {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qmljsdebugger",
                               "-display", "-geometry", "-title", "-style", "-stylesheet", "-session",
                               "-name", "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-screen"}) {
        if (a == o) return true;
    }
    return false;
}
}  // namespace

std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        if (a == "--version") {
            out << "Zuv4 " ZUV_VERSION "\n";
            return 0;
        }
        // Both spellings are accepted: "--platform" loses one dash and is looked up as
        // "-platform".
        if (isQtOptionWithValue(a) || (a.size() > 2 && a.substr(0, 2) == "--" && isQtOptionWithValue(a.substr(1)))) {
            // Skips the value too, so the xcb in "-platform xcb" is not reported as unknown. If
            // the value is missing, the loop simply ends.
            ++i;
            continue;
        }
        if (a.size() > 1 && a[0] == '-' && a.substr(0, 2) != "--") continue;  // Qt's flags (-reverse, -sync)
        // Reached by plain words, a lone "-" and unlisted "--" options.
        err << "Zuv4: unknown argument \"" << a << "\"\n" << "Try 'Zuv4 --help'.\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace app
