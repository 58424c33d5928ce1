// The programs' command lines: --help and --version print and end the
// program, Qt's options and the program's own pass, anything else is refused.
#include "platform/CommandLine.h"
#include "platform/ProjectInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

namespace cl = platform::commandline;

// An empty code means that the command line lets the program start. A value is the exit code to
// end with, 0 after help or version and 2 after a refusal.
struct Run {
    std::optional<int> code;
    std::string out, err;
};

const cl::Program kEditor{"Zuv4Editor", "Usage: Zuv4Editor [FILE]\n", {"--broadcast-folder"}, 1};

// The arguments are taken by value, so putting the program name in front as argv[0] leaves the
// caller's list alone. The name's pointer stays valid because program outlives the call.
Run run(const cl::Program& program, std::vector<const char*> args) {
    args.insert(args.begin(), program.name.c_str());
    std::ostringstream out, err;
    Run r;
    r.code = cl::handle(program, static_cast<int>(args.size()), args.data(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(CommandLine, HelpAndVersionPrintAndEndWhereverTheyStand) {
    for (auto args : {std::vector<const char*>{"--help"}, {"-h"}, {"route.hy3", "--help"}}) {
        auto help = run(kEditor, args);
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.out, kEditor.usage);
    }
    auto version = run(kEditor, {"--version"});
    EXPECT_EQ(version.code, 0);
    const std::string first = std::string("Zuv4Editor ") + platform::project::kVersion + "\n";
    // Only the first line is compared exactly. The licence and the years are searched for anywhere
    // in the output.
    EXPECT_EQ(version.out.substr(0, first.size()), first);
    EXPECT_NE(version.out.find("GPL-3.0-or-later"), std::string::npos);
    EXPECT_NE(version.out.find("2009-" + std::to_string(platform::project::kBuildYear)), std::string::npos);
}

TEST(CommandLine, WhatStartsTheProgramAndWhatIsRefused) {
    struct Case {
        std::vector<const char*> args;
        std::optional<int> code;
        const char* errorNames;
    };
    // An option that takes a value consumes the next argument whatever it looks like, so
    // "--broadcast-folder --version" starts the program and prints no version. With nothing after
    // it, the option is refused.
    const Case cases[] = {
        {{}, std::nullopt, nullptr},
        {{"-platform", "xcb"}, std::nullopt, nullptr},
        {{"-platform", "--help"}, std::nullopt, nullptr},  // a value, not an option
        {{"-reverse"}, std::nullopt, nullptr},
        {{"route.hy3"}, std::nullopt, nullptr},
        {{"--broadcast-folder", "/tmp", "route.hy3"}, std::nullopt, nullptr},
        {{"--broadcast-folder", "--version"}, std::nullopt, nullptr},
        {{"a.hy3", "b.hy3"}, 2, "\"b.hy3\""},
        {{"--frobnicate"}, 2, "\"--frobnicate\""},
        {{"--broadcast-folder"}, 2, "needs a value"},
    };
    for (const auto& c : cases) {
        auto r = run(kEditor, c.args);
        // The list may be empty, and args[0] must not be read then.
        EXPECT_EQ(r.code, c.code) << (c.args.empty() ? "(none)" : c.args[0]);
        // Null marks the cases that start the program, for which the error output is not checked.
        if (c.errorNames) {
            EXPECT_NE(r.err.find(c.errorNames), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Try 'Zuv4Editor --help'"), std::string::npos);
        }
    }
}

TEST(CommandLine, TheNoDisplayMessageNamesTheDisplayTried) {
    EXPECT_NE(cl::noDisplayMessage("hy3x", "").find("DISPLAY"), std::string::npos);
    EXPECT_NE(cl::noDisplayMessage("hy3x", ":42").find("\":42\""), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix.
    EXPECT_EQ(cl::noDisplayMessage("Zuv4", "").rfind("Zuv4: ", 0), 0u);
}

}  // namespace
