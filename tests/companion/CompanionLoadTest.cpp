#include "companion/ByteString.h"
#include "companion/Companion.h"
#include "platform/AppPaths.h"
#include "platform/Errors.h"

#include "tests/support/Seams.h"
#include <gtest/gtest.h>

TEST(CompanionStrings, LengthIsCountedInCodePage932Bytes) {
    EXPECT_EQ(companion::LenB_ASCII("系統設定"), 8);
    EXPECT_EQ(companion::LenB_ASCII("ｱA駅"), 4);
    EXPECT_EQ(companion::LenB_ASCII(""), 0);
}

TEST(CompanionStrings, SlicesAreTakenByBytes) {
    EXPECT_EQ(companion::MidB_ASCII("市役所前", 3, 2), "役");
    EXPECT_EQ(companion::MidB_ASCII("市役所前", 7, 2), "前");
    EXPECT_EQ(companion::MidB_ASCII("市役所前", 9, 2), "");        // past the end
    EXPECT_EQ(companion::MidB_ASCII("AB駅", 1, 2), "AB");          // two half-width share a piece
    EXPECT_EQ(companion::MidB_ASCII("A駅", 3, 2), "w");            // the trail byte 0x77 alone
    EXPECT_EQ(companion::MidB_ASCII_Bytes("A駅", 1, 2), "A\x89");  // split character
    EXPECT_EQ(companion::midB("abc", 0, 2), "ab");
    EXPECT_EQ(companion::midB("abc", 2, -1), "");
    EXPECT_EQ(companion::midB("abc", 3, 100), "c");
}

TEST(CompanionStrings, OsNameIsNeverTheOneThatDisablesSpeech) {
    std::string os = companion::GetOsInfo();
    EXPECT_FALSE(os.empty());
    EXPECT_NE(os, "Windows Vista");
}

TEST(CompanionLoading, MissingLibraryAndMissingFunctionRaiseNumberedErrors) {
    companion::setLibraryPathForTesting("/nonexistent/libZeR4Iri.so");
    try {
        companion::LenB_ASCII("a");
        FAIL();
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), 53);
    }
    // A library that lacks the function: the C library has no LenB_ASCII.
    companion::setLibraryPathForTesting("libc.so.6");
    try {
        companion::LenB_ASCII("a");
        FAIL();
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), 453);
    }
    companion::setLibraryPathForTesting("");
    EXPECT_EQ(companion::LenB_ASCII("a"), 1);
}

// The library is looked for beside the platform library, not beside the
// executable: an installed program lives in bin/ and its libraries in
// lib/zuv4/.
TEST(CompanionLoading, LibraryIsFoundBesideThePlatformLibraryWhereverTheProgramIs) {
    testsupport::ScopedExecutablePath exe("/nonexistent/bin/Zuv4");
    companion::setLibraryPathForTesting("");
    EXPECT_EQ(companion::LenB_ASCII("駅"), 2);
    companion::setLibraryPathForTesting("");
}
