/*
 * Checks the error numbers the program raises: their texts, the exception that carries them, and
 * the numbers that system file errors turn into. The description of a number is the common
 * reference, as the exception must repeat it exactly.
 */
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;

TEST(Errors, EveryRaisedNumberHasAJapaneseTextOfItsOwn) {
    for (int n : {5, 6, 7, 9, 13, 28, 51, 52, 53, 54, 57, 61, 62, 68, 70, 75, 76, 380, 453, 481}) {
        std::string d = errorDescription(n);
        EXPECT_FALSE(d.empty()) << n;
        // An unknown number is named in its own description, as 12345 shows below, so finding the
        // number in the text means that no entry exists for it.
        EXPECT_EQ(d.find(std::to_string(n)), std::string::npos) << "generic text for " << n;
    }
    EXPECT_NE(errorDescription(12345).find("12345"), std::string::npos);
}

TEST(Errors, RaiseCarriesNumberAndDescription) {
    try {
        raiseError(err::kOverflow);
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 6);
        EXPECT_EQ(e.description(), errorDescription(6));
        EXPECT_STREQ(e.what(), errorDescription(6).c_str());
    }
}

TEST(Errors, FileErrorsMapToTheirNumbers) {
    EXPECT_EQ(errorFromErrno(ENOENT), 53);
    EXPECT_EQ(errorFromErrno(ENOTDIR), 76);
    EXPECT_EQ(errorFromErrno(EACCES), 70);
    EXPECT_EQ(errorFromErrno(ENOSPC), 61);
    EXPECT_EQ(errorFromErrno(EIO), 57);
}
