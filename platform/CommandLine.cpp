/*
 * Decides from the arguments whether a program should start, and words the error when its display
 * cannot be reached. handle() walks the arguments once and returns an exit code or nothing.
 * NoDisplayGuard then puts guardHandler in place of Qt's message handler for its lifetime. That
 * handler is a plain function without an object, so both work through file-level variables, and
 * two guards must not overlap.
 */
#include "platform/CommandLine.h"

#include "platform/ProjectInfo.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace platform::commandline {

namespace {

// Options Qt reads itself and that take a value.
bool isQtOptionWithValue(std::string_view a) {
    for (std::string_view o : {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qmljsdebugger",
                               "-display", "-geometry", "-title", "-style", "-stylesheet", "-session", "-name",
                               "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-screen"}) {
        if (a == o) return true;
    }
    return false;
}

}  // namespace

std::string versionText(const std::string& program) {
    using namespace platform::project;
    return program + " " + kVersion + "\n" + "Copyright (C) " + std::to_string(kFirstYear) + "-" +
           std::to_string(kBuildYear) + " " + kAuthors + "\n" + "License " + kLicence +
           ": GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<int> handle(const Program& program, int argc, const char* const* argv, std::ostream& out,
                          std::ostream& err) {
    int files = 0;
    auto refuse = [&](std::string_view what) {
        err << program.name << ": " << what << "\nTry '" << program.name << " --help'.\n";
        return 2;
    };
    // Arguments are settled from left to right, so an unknown option before --help is refused with
    // 2 and the help is not printed.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            out << program.usage;
            return 0;
        }
        if (a == "--version") {
            out << versionText(program.name);
            return 0;
        }
        bool ownWithValue = false;
        for (const auto& o : program.optionsWithValue) ownWithValue = ownWithValue || a == o;
        // Qt's options also match with two dashes: "--style" loses one and is found as "-style".
        // The value is skipped unread, so in "-title --help" the second word is a title.
        if (ownWithValue || isQtOptionWithValue(a) ||
            (a.size() > 2 && a.substr(0, 2) == "--" && isQtOptionWithValue(a.substr(1)))) {
            if (i + 1 >= argc) return refuse("option \"" + std::string(a) + "\" needs a value");
            ++i;
            continue;
        }
        // A lone "-" is too short for both tests and counts as a file, while "--" is refused as an
        // unknown option.
        if (a.size() > 1 && a[0] == '-' && a.substr(0, 2) != "--") continue;  // Qt's flags (-reverse, -sync)
        if (a.size() > 1 && a[0] == '-') return refuse("unknown option \"" + std::string(a) + "\"");
        // With maxFiles 1 the second file raises the count to 2 and is refused.
        if (++files > program.maxFiles) return refuse("unknown argument \"" + std::string(a) + "\"");
    }
    return std::nullopt;
}

std::string noDisplayMessage(const std::string& program, const std::string& display) {
    if (display.empty()) {
        return program + ": no display to open the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    return program + ": cannot open the windows: the display \"" + display + "\" cannot be reached";
}

namespace {

std::string guardedProgram;
QtMessageHandler previousHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> heldMessages;

std::string displayName() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        // A variable that is set but empty counts as unset, so the next name is tried.
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

void guardHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string line = noDisplayMessage(guardedProgram, displayName()) + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Ends the process here, because Qt aborts once a handler returns from a fatal message. No
        // destructors run, so the held messages are dropped.
        std::_Exit(1);
    }
    heldMessages.emplace_back(type, text);
}

}  // namespace

NoDisplayGuard::NoDisplayGuard(std::string program) {
    guardedProgram = std::move(program);
    heldMessages.clear();
    previousHandler = qInstallMessageHandler(guardHandler);
}

NoDisplayGuard::~NoDisplayGuard() {
    // Put back before the replay, so a message raised meanwhile does not join the list being
    // walked.
    qInstallMessageHandler(previousHandler);
    // Only type and text were kept, so replayed messages carry an empty context.
    const QMessageLogContext context;
    for (const auto& [type, text] : heldMessages) {
        if (previousHandler) {
            previousHandler(type, context, text);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(text));
        }
    }
    heldMessages.clear();
}

}  // namespace platform::commandline
