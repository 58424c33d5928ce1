// The command line of Zuv4: --help and --version end the program before any
// window opens; Qt's options pass; anything else is refused.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

struct Run {
    std::optional<int> code;
    std::string out, err;
};

Run run(std::vector<const char*> args) {
    args.insert(args.begin(), "Zuv4");
    std::ostringstream out, err;
    Run r;
    r.code = app::handleCommandLine(static_cast<int>(args.size()), args.data(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
    auto help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: Zuv4"), std::string::npos);
    auto version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "Zuv4 " ZUV_VERSION "\n");
}

TEST(CommandLine, QtOptionsStartTheProgramOthersAreRefused) {
    EXPECT_FALSE(run({}).code);
    EXPECT_FALSE(run({"-platform", "xcb"}).code);
    EXPECT_FALSE(run({"-platform", "--help"}).code);  // a value, not an option
    EXPECT_FALSE(run({"-reverse"}).code);
    auto bad = run({"--frobnicate"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("\"--frobnicate\""), std::string::npos);
    EXPECT_EQ(run({"route.hy3"}).code, 2);
}

}  // namespace
