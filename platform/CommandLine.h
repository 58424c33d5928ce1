#pragma once
// What the programs do with their command lines before any window opens:
// --help and --version print and end the program, Qt's own options are left
// to Qt, and a program that cannot reach a display says so in one line and
// exits 1 instead of aborting with Qt's message.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform::commandline {

struct Program {
    std::string name;   // "Zuv4Editor"
    std::string usage;  // the text --help prints
    // Options of the program's own that take a value ("--broadcast-folder").
    std::vector<std::string> optionsWithValue;
    // How many arguments that are not options the program takes.
    int maxFiles = 0;
};

// The text --version prints: the version, the copyright and the licence.
std::string versionText(const std::string& program);

// The exit code when the command line ends the program, nothing when the
// program should start. Unknown options and surplus arguments print an error
// to `err` and end with 2.
std::optional<int> handle(const Program& program, int argc, const char* const* argv, std::ostream& out,
                          std::ostream& err);

// The one line a program prints when no display can be reached: what it
// needed and which display it tried (empty when none was set).
std::string noDisplayMessage(const std::string& program, const std::string& display);

// While one lives, a Qt fatal error (what Qt raises when the window system
// cannot be reached while the QApplication is made) prints
// noDisplayMessage() to standard error and exits 1; Qt's own warnings of
// that moment are held back and passed on when no fatal error came.
class NoDisplayGuard {
public:
    explicit NoDisplayGuard(std::string program);
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};

}  // namespace platform::commandline
