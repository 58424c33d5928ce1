// Zuv4: the fare display unit and operator console of a Japanese route bus.
#include "app/ui/CommandLine.h"
#include "app/ui/EditorLink.h"
#include "app/ui/QtMessageBox.h"
#include "app/ui/Simulator.h"
#include "app/ui/Startup.h"
#include "app/ui/WindowPlatform.h"
#include "platform/CommandLine.h"

#include <QApplication>

#include <iostream>
#include <optional>
#include <vector>

int main(int argc, char** argv) {
    // --help and --version answer without a window system.
    if (auto code = app::handleCommandLine(argc, argv, std::cout, std::cerr)) return *code;
    // On Wayland the windows could not be placed: run on X11 (XWayland)
    // unless the user chose a platform. Given as an argument rather than in
    // the environment, so that programs started from here are not affected.
    const std::string platform = app::chooseWindowPlatform(app::currentWindowSession());
    std::vector<char*> args(argv, argv + argc);
    std::string platformOption = "-platform", platformName = platform;
    if (!platform.empty()) {
        args.insert(args.begin() + (args.empty() ? 0 : 1), {platformOption.data(), platformName.data()});
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    std::optional<platform::commandline::NoDisplayGuard> noDisplay(std::in_place, "Zuv4");
    QApplication app(count, args.data());
    noDisplay.reset();
    app::setUpApplication();
    app::installQtMessageBoxes();
    app::Simulator simulator;
    simulator.start();
    app::startEditorLink(simulator);
    return app.exec();
}
