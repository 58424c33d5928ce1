/*
 * Describes the program to the shared command-line handler and passes its verdict back; no
 * argument is examined here.
 */
#include "app/ui/CommandLine.h"

#include "platform/CommandLine.h"

namespace app {

std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Built once, on the first call. The values go in by position, so their order must follow
    // Program's.
    static const platform::commandline::Program zuv4{
        "Zuv4",
        "Usage: Zuv4 [--help] [--version] [Qt options]\n"
        "\n"
        "Zuv4 simulates the fare display unit and the operator console of a Japanese\n"
        "route bus. It starts with the settings saved at the last exit (Zuv4.in4 and\n"
        "Zuv4.conf beside the program, or in ~/.config/Zuv4 for an installed one).\n"
        "Routes are made and checked with Zuv4Editor and hy3.\n"
        "\n"
        "  --help       show this text and exit\n"
        "  --version    show the version and exit\n"
        "\n"
        "Qt's own options, such as -platform xcb, are passed to Qt. The user's guide\n"
        "is in /usr/share/doc/zuv4 for an installed program, and F1 opens it.\n",
        {},
        0};
    // An exit code of 0 still fills the optional: callers must test for a value, not for nonzero.
    return platform::commandline::handle(zuv4, argc, argv, out, err);
}

}  // namespace app
